// The words of the pixel-arithmetic operations in code order, shared by the
// command that parses them and the dialog that lists them.
#pragma once

#include <array>
#include <string>

inline constexpr std::array<const char*, 8> PixelOperationWords = {"set", "add", "substract", "multiply",
                                                                   "divide", "min", "max", "difference"};

// The second operand's kinds.
enum PixelOperandKind { PixelOperandScalar = 0, PixelOperandImage = 1, PixelOperandRandom = 2 };

// The code (0 to 7) of the word compared without regard to case, -1 for none.
int PixelOperationCode(const std::string& word);
