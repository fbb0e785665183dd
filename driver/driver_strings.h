// The driver's user texts: its string table in English, Japanese and Simplified Chinese.
#pragma once

#include <string>

#include "win/strings.h"

namespace printbridge {

enum DriverStringId : unsigned {
  kStringEmbeddingForbidden = 1,  // a font that cannot be embedded stops the document; %s is its name
  kStringCaption = 5,             // caption of the driver's message boxes
  kStringFallbackFace = 6,        // the face used when a font cannot be selected
};

extern const win::StringResource kDriverStrings[3];

// The text of id in the user-interface language, at most capacity - 1 units.
std::u16string DriverString(DriverStringId id, size_t capacity = 256);

}  // namespace printbridge
