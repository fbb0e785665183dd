// outpicker's user texts: its string table in English, Japanese and Simplified Chinese.
#pragma once

#include <string>

#include "win/strings.h"

namespace outpicker {

enum MessageId : unsigned {
  kSaveAsPdfFile = 1,     // caption of the "cannot create" message
  kFileInUse = 2,         // the chosen file cannot be created
  kNameUsedInSettings = 3,
  kSaveAs = 4,            // caption of the overwrite questions
  kCoverIt = 5,
  kHasBeenUsedCoverIt = 6,
};

extern const win::StringResource kMessages[6];

// The text of `id` in the user-interface language.
std::u16string Message(MessageId id);

}  // namespace outpicker
