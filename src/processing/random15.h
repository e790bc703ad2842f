// The program's one generator of 15-bit pseudo-random values (0 to 32767):
// the noise of bad-pixel replacement and the random operand of pixel arithmetic.
#pragma once

#include <cstdint>

inline constexpr unsigned kRandom15Max = 32767;

// The next value: state = state x 22695477 + 1 (32 bits), value = bits 16 to 30
// of the new state. The state is 1 when the program starts.
unsigned Random15();

// The generator's state, to replay a sequence (tests, reproducible runs).
std::uint32_t Random15State();
void SetRandom15State(std::uint32_t state);
