#include "verdict/Evidence.h"

#include <math.h>  // lgamma_r: std::lgamma writes the global signgam, a race between threads
#include <cmath>
#include <limits>

namespace verdict {

namespace {

constexpr double kLn2 = 0.69314718055994530942;

// log of the regularised upper incomplete gamma function Q(a, x), accurate in the far tail.
double LogUpperGamma(double a, double x) {
    if (x <= 0)
        return 0;
    int sign = 0;
    const double logPrefix = -x + a * std::log(x) - lgamma_r(a, &sign);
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
    int sign = 0;
    return lgamma_r(x, &sign) / kLn2;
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
    fLog2Sum += Log2Gamma(Count + a) - Log2Gamma(a);
}

double TPolyaScore::Log2Probability(uint64_t Total) const {
    if (fImpossible)
        return -std::numeric_limits<double>::infinity();
    return fLog2Sum + Log2Gamma(fAlpha) - Log2Gamma(static_cast<double>(Total) + fAlpha);
}

}  // namespace verdict
