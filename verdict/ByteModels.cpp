// SPDX-License-Identifier: GPL-3.0-or-later
#include "verdict/ByteModels.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "verdict/Evidence.h"
#include "verdict/TextPriors.h"

namespace verdict {

namespace {

// Weight of the text prior against the counts: after this many bytes the bytes seen count as
// much as the prior.
constexpr double kText8Alpha = 64;
// Total weight of the uniform prior of the two binary models (per byte value: 1/64 and 1/2).
constexpr double kSparseAlpha = 4;
constexpr double kDenseAlpha = 128;

// A Polya model with the uniform prior over byte values. Every count gets the same term
// log2 Gamma(count + a) - log2 Gamma(a) with a = Alpha / 256, so the terms of the small counts
// are a table, each entry the one before plus log2(count - 1 + a).
class TUniformPolya {
public:
    explicit TUniformPolya(double alpha) : fAlpha(alpha), fA(alpha / 256) {
        fTerm[0] = 0;
        for (uint32_t c = 1; c < fTerm.size(); ++c)
            fTerm[c] = fTerm[c - 1] + std::log2(c - 1 + fA);
    }

    double Bits(const TByteHistogram& h) const {
        double log2Probability = -Log2RisingFactorial(fAlpha, h.Total);
        for (uint32_t c : h.Count)
            log2Probability += c < fTerm.size() ? fTerm[c] : Log2RisingFactorial(fA, c);
        return 8.0 * h.Total + log2Probability;
    }

private:
    double fAlpha, fA;
    std::array<double, 512> fTerm;
};

}  // namespace

TByteHistogram CountBytes(const uint8_t* Data, size_t Size) {
    // Four tables so that runs of one value do not stall on the same counter.
    std::array<std::array<uint32_t, 256>, 4> part{};
    size_t i = 0;
    for (; i + 4 <= Size; i += 4) {
        ++part[0][Data[i]];
        ++part[1][Data[i + 1]];
        ++part[2][Data[i + 2]];
        ++part[3][Data[i + 3]];
    }
    for (; i < Size; ++i)
        ++part[0][Data[i]];
    TByteHistogram h;
    for (int b = 0; b < 256; ++b)
        h.Count[b] = part[0][b] + part[1][b] + part[2][b] + part[3][b];
    h.Total = static_cast<uint32_t>(Size);
    return h;
}

double Text8Bits(const TByteHistogram& Histogram) {
    auto bits = [&](const std::array<double, 256>& prior) {
        TPolyaScore score(kText8Alpha);
        for (int b = 0; b < 256; ++b)
            score.Add(Histogram.Count[b], prior[b]);
        return 8.0 * Histogram.Total + score.Log2Probability(Histogram.Total);
    };
    return std::max(bits(ProsePrior()), bits(CodePrior())) - 1;
}

double BinaryBits(const TByteHistogram& Histogram) {
    if (Histogram.Total == 0)
        return 0;
    static const TUniformPolya sparse(kSparseAlpha), dense(kDenseAlpha);
    return std::max(sparse.Bits(Histogram), dense.Bits(Histogram)) - 1;
}

double ChiSquareBits(const TByteHistogram& Histogram) {
    if (Histogram.Total < kChiSquareMinBytes)
        return -std::numeric_limits<double>::infinity();
    double sumSquares = 0;
    for (uint32_t c : Histogram.Count)
        sumSquares += static_cast<double>(c) * c;
    const double n = Histogram.Total;
    const double chi2 = 256.0 * sumSquares / n - n;
    return -ChiSquareLog2Tail(chi2, 255) - kChiSquareMarginBits;
}

}  // namespace verdict
