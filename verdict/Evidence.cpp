// SPDX-License-Identifier: GPL-3.0-or-later
#include "verdict/Evidence.h"

#include <math.h>  // lgamma_r: std::lgamma writes the global signgam, a race between threads
#include <cmath>
#include <algorithm>
#include <limits>

namespace verdict {

namespace {

constexpr double kLn2 = 0.69314718055994530942;

// ln Gamma(x) for x > 0 without the C library's lgamma, which costs hundreds of instructions
// a call: below 8 the argument is moved up with Gamma(x) = Gamma(x + n) / (x (x+1) ... (x+n-1)),
// from 8 on Stirling's series, whose first omitted term is below 1e-11 there.
double LnGamma(double x) {
    double shift = 1;
    while (x < 8) {
        shift *= x;
        x += 1;
    }
    constexpr double kHalfLn2Pi = 0.91893853320467274178;
    const double r = 1 / x, r2 = r * r;
    const double series = r * (1.0 / 12 - r2 * (1.0 / 360 - r2 * (1.0 / 1260 - r2 * (1.0 / 1680))));
    return (x - 0.5) * std::log(x) - x + kHalfLn2Pi + series - std::log(shift);
}

// log of the regularised upper incomplete gamma function Q(a, x), accurate in the far tail.
double LogUpperGamma(double a, double x) {
    if (x <= 0)
        return 0;
    const double logPrefix = -x + a * std::log(x) - LnGamma(a);
    if (x < a + 1) {
        // Series for the lower function P; Q = 1 - P.
        double term = 1.0 / a, sum = term;
        for (int n = 1; n < 1000; ++n) {
            term *= x / (a + n);
            sum += term;
            if (term < sum * 1e-16)
                break;
        }
        const double p = std::exp(logPrefix) * sum;
        return std::log1p(-std::min(p, 1.0));
    }
    // Continued fraction for Q (modified Lentz).
    const double tiny = 1e-300;
    double b = x + 1 - a, c = 1 / tiny, d = 1 / b, h = d;
    for (int i = 1; i < 1000; ++i) {
        const double an = -i * (i - a);
        b += 2;
        d = an * d + b;
        if (std::fabs(d) < tiny)
            d = tiny;
        c = b + an / c;
        if (std::fabs(c) < tiny)
            c = tiny;
        d = 1 / d;
        const double delta = d * c;
        h *= delta;
        if (std::fabs(delta - 1) < 1e-16)
            break;
    }
    return logPrefix + std::log(h);
}

}  // namespace

double Log2Gamma(double x) {
    if (!(x > 0) || !std::isfinite(x)) {
        int sign = 0;
        return lgamma_r(x, &sign) / kLn2;
    }
    return LnGamma(x) / kLn2;
}

double Log2RisingFactorial(double a, uint32_t count) {
    // Small counts, which are most of them: the product a (a+1) ... (a+count-1) in one logarithm.
    if (count <= 16) {
        double product = 1;
        for (uint32_t k = 0; k < count; ++k)
            product *= a + k;
        return std::log2(product);
    }
    return Log2Gamma(count + a) - Log2Gamma(a);
}

double ChiSquareLog2Tail(double X, double Df) {
    return LogUpperGamma(Df / 2, X / 2) / kLn2;
}

void TPolyaScore::Add(uint32_t Count, double Base) {
    if (Count == 0 || fImpossible)
        return;
    if (Base <= 0) {
        fImpossible = true;
        return;
    }
    const double a = fAlpha * Base;
    fLog2Sum += Log2RisingFactorial(a, Count);
}

double TPolyaScore::Log2Probability(uint64_t Total) const {
    if (fImpossible)
        return -std::numeric_limits<double>::infinity();
    return fLog2Sum - Log2RisingFactorial(fAlpha, static_cast<uint32_t>(std::min<uint64_t>(Total, UINT32_MAX)));
}

}  // namespace verdict
