/*
 * Builds at compile time the constant code-word tables that the fax run coder reads: terminating
 * codes for runs 0 to 63 of each colour, per-colour make-up codes for multiples of 64 up to 1728,
 * and make-up codes shared by both colours from 1792 to 2560. Each entry is spelled as the string
 * of its bits and turned into a CcittCode by Bits, so an entry's position is its only link to a
 * run. PutRun in the encoder picks a make-up code by run / 64 minus an offset and then a
 * terminating code by the remainder of run / 64, so inserting or dropping an entry would shift
 * every later run onto another code.
 */
#include "core/encoders/ccitt_code_tables.h"

namespace docforge {
namespace {

// A code word written as its bits, as the T.4 tables print them.
consteval CcittCode Bits(const char* text) {
  // Starts with no bits, so an empty string gives a zero-length code, which the bit writer would
  // emit as nothing.
  CcittCode code{0, 0};
  for (; *text != '\0'; ++text) {
    // Each character shifts in one bit, '1' as 1 and any other character as 0. The 16-bit field
    // holds at most 16 characters, more than the 13 of the longest codes here.
    code.bits = static_cast<std::uint16_t>(code.bits << 1 | (*text == '1' ? 1 : 0));
    // Leading zeros count only through the length: "000111" and "111" both give bits 7, but with
    // lengths 6 and 3, and the writer sends exactly length bits starting from the top one.
    ++code.length;
  }
  // consteval forces every call to finish during compilation, so the tables are
  // constant-initialized and need no code at startup.
  return code;
}

}  // namespace

// White terminating codes, runs 0..63.
const CcittCode kWhiteTerminatingCodes[64] = {
    Bits("00110101"), Bits("000111"), Bits("0111"), Bits("1000"), Bits("1011"),
    Bits("1100"), Bits("1110"), Bits("1111"), Bits("10011"), Bits("10100"), Bits("00111"),
    Bits("01000"), Bits("001000"), Bits("000011"), Bits("110100"), Bits("110101"),
    Bits("101010"), Bits("101011"), Bits("0100111"), Bits("0001100"), Bits("0001000"),
    Bits("0010111"), Bits("0000011"), Bits("0000100"), Bits("0101000"), Bits("0101011"),
    Bits("0010011"), Bits("0100100"), Bits("0011000"), Bits("00000010"), Bits("00000011"),
    Bits("00011010"), Bits("00011011"), Bits("00010010"), Bits("00010011"),
    Bits("00010100"), Bits("00010101"), Bits("00010110"), Bits("00010111"),
    Bits("00101000"), Bits("00101001"), Bits("00101010"), Bits("00101011"),
    Bits("00101100"), Bits("00101101"), Bits("00000100"), Bits("00000101"),
    Bits("00001010"), Bits("00001011"), Bits("01010010"), Bits("01010011"),
    Bits("01010100"), Bits("01010101"), Bits("00100100"), Bits("00100101"),
    Bits("01011000"), Bits("01011001"), Bits("01011010"), Bits("01011011"),
    Bits("01001010"), Bits("01001011"), Bits("00110010"), Bits("00110011"),
    Bits("00110100"),
};

// Black terminating codes, runs 0..63.
const CcittCode kBlackTerminatingCodes[64] = {
    Bits("0000110111"), Bits("010"), Bits("11"), Bits("10"), Bits("011"), Bits("0011"),
    Bits("0010"), Bits("00011"), Bits("000101"), Bits("000100"), Bits("0000100"),
    Bits("0000101"), Bits("0000111"), Bits("00000100"), Bits("00000111"), Bits("000011000"),
    Bits("0000010111"), Bits("0000011000"), Bits("0000001000"), Bits("00001100111"),
    Bits("00001101000"), Bits("00001101100"), Bits("00000110111"), Bits("00000101000"),
    Bits("00000010111"), Bits("00000011000"), Bits("000011001010"), Bits("000011001011"),
    Bits("000011001100"), Bits("000011001101"), Bits("000001101000"), Bits("000001101001"),
    Bits("000001101010"), Bits("000001101011"), Bits("000011010010"), Bits("000011010011"),
    Bits("000011010100"), Bits("000011010101"), Bits("000011010110"), Bits("000011010111"),
    Bits("000001101100"), Bits("000001101101"), Bits("000011011010"), Bits("000011011011"),
    Bits("000001010100"), Bits("000001010101"), Bits("000001010110"), Bits("000001010111"),
    Bits("000001100100"), Bits("000001100101"), Bits("000001010010"), Bits("000001010011"),
    Bits("000000100100"), Bits("000000110111"), Bits("000000111000"), Bits("000000100111"),
    Bits("000000101000"), Bits("000001011000"), Bits("000001011001"), Bits("000000101011"),
    Bits("000000101100"), Bits("000001011010"), Bits("000001100110"), Bits("000001100111"),
};

// White make-up codes, runs 64..1728.
const CcittCode kWhiteMakeUpCodes[27] = {
    Bits("11011"), Bits("10010"), Bits("010111"), Bits("0110111"), Bits("00110110"),
    Bits("00110111"), Bits("01100100"), Bits("01100101"), Bits("01101000"),
    Bits("01100111"), Bits("011001100"), Bits("011001101"), Bits("011010010"),
    Bits("011010011"), Bits("011010100"), Bits("011010101"), Bits("011010110"),
    Bits("011010111"), Bits("011011000"), Bits("011011001"), Bits("011011010"),
    Bits("011011011"), Bits("010011000"), Bits("010011001"), Bits("010011010"),
    Bits("011000"), Bits("010011011"),
};

// Black make-up codes, runs 64..1728.
const CcittCode kBlackMakeUpCodes[27] = {
    Bits("0000001111"), Bits("000011001000"), Bits("000011001001"), Bits("000001011011"),
    Bits("000000110011"), Bits("000000110100"), Bits("000000110101"), Bits("0000001101100"),
    Bits("0000001101101"), Bits("0000001001010"), Bits("0000001001011"),
    Bits("0000001001100"), Bits("0000001001101"), Bits("0000001110010"),
    Bits("0000001110011"), Bits("0000001110100"), Bits("0000001110101"),
    Bits("0000001110110"), Bits("0000001110111"), Bits("0000001010010"),
    Bits("0000001010011"), Bits("0000001010100"), Bits("0000001010101"),
    Bits("0000001011010"), Bits("0000001011011"), Bits("0000001100100"),
    Bits("0000001100101"),
};

// Make-up codes of both colours, runs 1792..2560.
const CcittCode kCommonMakeUpCodes[13] = {
    Bits("00000001000"), Bits("00000001100"), Bits("00000001101"), Bits("000000010010"),
    Bits("000000010011"), Bits("000000010100"), Bits("000000010101"), Bits("000000010110"),
    Bits("000000010111"), Bits("000000011100"), Bits("000000011101"), Bits("000000011110"),
    Bits("000000011111"),
};

}  // namespace docforge
