#include "processing/noise.h"

#include <cmath>

#include "processing/random15.h"

float UniformNoise(unsigned n) {
    float sum = 0;
    for (unsigned i = 0; i < n; ++i) sum += static_cast<float>(Random15());
    return static_cast<float>(2.0 * sum / (double(n) * kRandom15Max) - 1.0);
}

double GaussianNoise() {
    float u, v, q;
    do {
        const unsigned r1 = Random15();
        const unsigned r2 = Random15();
        u = static_cast<float>(2.0 * r1 / kRandom15Max - 1.0);
        v = static_cast<float>(2.0 * r2 / kRandom15Max - 1.0);
        // Rounded to float once: a float's square is exact in double, and the
        // double sum of two rounds to the float the exact sum would (checked
        // over all 2^30 pairs of draws).
        q = static_cast<float>(double(u) * u + double(v) * v);
        // q never reaches 0: |u| is at least 1 / 32767.
    } while (q > 1.0f);
    const float factor = static_cast<float>(-2.0 * std::log(double(q)) / q);
    return double(u) * std::sqrt(double(factor));
}
