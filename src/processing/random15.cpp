/*
 * Advances one process-wide linear congruential state; from state 1 the first draw is 22695478 >>
 * 16 = 346.
 */
#include "processing/random15.h"

namespace {
std::uint32_t random15_state = 1;
}  // namespace

unsigned Random15() {
    random15_state = random15_state * 22695477u + 1u;  // unsigned: wraps modulo 2^32
    return (random15_state >> 16) & 0x7FFFu;
}

std::uint32_t Random15State() { return random15_state; }

void SetRandom15State(std::uint32_t state) { random15_state = state; }
