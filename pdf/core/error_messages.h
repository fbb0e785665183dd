// The message table that error codes point to, and the formats messages are built with.
#pragma once

#include <string_view>

#include "core/error_codes.h"

namespace docforge {

inline constexpr int kMessageEntryCount = 102;

// Prefix entries that start a detail line.
enum MessageEntry : int {
  kMsgParameterType = 0,
  kMsgReturnLocation = 1,
  kMsgFontName = 7,
  kMsgGraphicsName = 8,
  kMsgFunctionName = 9,
  kMsgFileName = 10,
  kMsgFontNameConversion = 18,
  kMsgErrorLocation = 60,
};

// Message layouts: the message alone; with one detail line; the file-open layout whose
// last part is empty (the text ends with a line feed); with three detail lines.
inline constexpr std::u16string_view kFormatMessage = u"%ls";
inline constexpr std::u16string_view kFormatDetail = u"%ls\n%ls%ls";
inline constexpr std::u16string_view kFormatFileOpen = u"%ls\n%ls%ls\n%ls";
inline constexpr std::u16string_view kFormatLibrary = u"%ls\n%ls%ls\n%ls%ls\n%ls%d";

// The text of a table entry; empty for entries that do not exist.
std::u16string_view ErrorMessage(int entry);

// The table entry a code reports, or -1 for a code that has none.
int MessageEntryForCode(ErrorCode code);

}  // namespace docforge
