// The code words of the ITU-T T.4 Modified Huffman code and of the T.6 two-dimensional
// modes.
#pragma once

#include <cstdint>

namespace docforge {

// A code word: its `length` low bits of `bits`, sent most significant first.
struct CcittCode {
  std::uint16_t bits;
  std::uint8_t length;
};

// Terminating codes for runs 0..63, indexed by the run.
extern const CcittCode kWhiteTerminatingCodes[64];
extern const CcittCode kBlackTerminatingCodes[64];
// Make-up codes for runs 64..1728, indexed by run / 64 - 1.
extern const CcittCode kWhiteMakeUpCodes[27];
extern const CcittCode kBlackMakeUpCodes[27];
// Make-up codes shared by both colours for runs 1792..2560, indexed by run / 64 - 28.
extern const CcittCode kCommonMakeUpCodes[13];

// Two-dimensional mode codes.
inline constexpr CcittCode kPassCode{0b0001, 4};
inline constexpr CcittCode kHorizontalCode{0b001, 3};
// Vertical modes VL3, VL2, VL1, V0, VR1, VR2, VR3, indexed by a1 - b1 + 3.
inline constexpr CcittCode kVerticalCodes[7] = {
    {0b0000010, 7}, {0b000010, 6}, {0b010, 3}, {0b1, 1}, {0b011, 3}, {0b000011, 6}, {0b0000011, 7}};
// The end-of-line code; two of them end a Group 4 block (EOFB).
inline constexpr CcittCode kEndOfLineCode{0b000000000001, 12};

}  // namespace docforge
