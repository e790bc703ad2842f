// Random deviates drawn from the program's 15-bit generator (random15.h):
// the grain of replaced bad pixels and the random field of pixel arithmetic.
#pragma once

// The mean of n draws mapped onto [-1, 1]; n = 2 gives a triangular
// distribution. n is at least 1.
float UniformNoise(unsigned n);

// A standard normal deviate by the polar method; the second deviate of each
// accepted pair is dropped. u and v are floats, q = u^2 + v^2 is rounded to
// float once (not square by square) and so is the factor -2 ln(q) / q;
// u x sqrt(factor) is kept in double, so the caller
// rounds the deviate (or what it makes of it) to float only once.
double GaussianNoise();
