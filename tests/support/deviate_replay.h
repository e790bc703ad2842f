// The 15-bit generator and its normal deviate replayed from their rules,
// apart from the code under test: state x 22695477 + 1 in 32 bits, bits 16
// to 30 the draw; u and v rounded to float, q = u^2 + v^2 from the exact
// squares and their exact sum rounded to float once, t = -2 ln(q) / q rounded
// to float, the deviate u x sqrt(t) in double.
#pragma once

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

namespace testing_support {

class DeviateReplay {
public:
    explicit DeviateReplay(std::uint32_t state) : state_(state) {}

    unsigned Draw() {
        state_ = state_ * 22695477u + 1u;
        return (state_ >> 16) & 0x7FFFu;
    }

    double Deviate() {
        for (;;) {
            const float u = float(2.0 * Draw() / 32767.0 - 1.0);
            const float v = float(2.0 * Draw() / 32767.0 - 1.0);
            const float q = SumOfSquares(u, v);
            if (q > 1.0f) continue;
            const float t = float(-2.0 * std::log(double(q)) / double(q));
            return double(u) * std::sqrt(double(t));
        }
    }

    std::uint32_t state() const { return state_; }

    // u^2 + v^2 rounded to float once, from the exact value. The squares are
    // exact in double; their sum is made exact enough by rounding it to odd
    // (the double's last bit set when the sum was inexact), which keeps the
    // one rounding to float, 29 bits shorter, correct.
    static float SumOfSquares(float u, float v) {
        const double a = double(u) * u, b = double(v) * v;
        double s = a + b;
        const double b_part = s - a;
        const double error = (a - (s - b_part)) + (b - b_part);  // exact: s + error == a + b
        if (error != 0 && (std::bit_cast<std::uint64_t>(s) & 1u) == 0)
            s = std::nextafter(s, error > 0 ? std::numeric_limits<double>::infinity()
                                            : -std::numeric_limits<double>::infinity());
        return float(s);
    }

    // A state whose next two draws are a and b (one exists for any pair in
    // practice: 2^17 states give a, each fixes the next).
    static std::uint32_t StateBefore(unsigned a, unsigned b) {
        constexpr std::uint32_t kMul = 22695477u;
        std::uint32_t inverse = kMul;  // Newton: each step doubles the correct low bits
        for (int i = 0; i < 5; ++i) inverse *= 2u - kMul * inverse;
        for (std::uint32_t high = 0; high < 2; ++high) {
            for (std::uint32_t low = 0; low < 0x10000u; ++low) {
                const std::uint32_t first = (high << 31) | (std::uint32_t(a) << 16) | low;
                const std::uint32_t second = first * kMul + 1u;
                if (((second >> 16) & 0x7FFFu) == b) return (first - 1u) * inverse;
            }
        }
        return 0;
    }

private:
    std::uint32_t state_;
};

}  // namespace testing_support
