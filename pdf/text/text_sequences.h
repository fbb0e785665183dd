// Characters that take more than one UTF-16 unit to write: a character beyond the Basic
// Multilingual Plane (a surrogate pair), and a character followed by a variation
// selector, which chooses the face's glyph for the pair.
#pragma once

#include <string_view>

#include "core/error_codes.h"
#include "docforge.h"

namespace docforge {

struct DocumentContext;

// Whether the text holds such a sequence.
bool HasSequences(std::u16string_view text);

// Shows Unicode text (mode 0) or a display string with its clusters (mode 1) that holds
// sequences: the text between them as always, each sequence as the one glyph the face
// gives it, which stands for the sequence (or, in mode 1, its cluster's text; in either,
// a selector of U+E0100-U+E01EF is left out when more goes with it). Where the
// pair shows the character's own glyph and the font writes characters, the selector is
// left out. A character the face lacks is missing as any other: a glyph font still keeps
// the character as the text of its glyph 0; other fonts show a character beyond the
// Basic Multilingual Plane as U+FFFD.
ErrorCode ShowSequencedText(DocumentContext& ctx, std::u16string_view source, std::u16string_view shown,
                            int32_t text_mode, const ClusterRecord* clusters, int32_t cluster_count);

// Width in text space of Unicode text or a display string that holds sequences, each
// sequence as it is shown.
ErrorCode MeasureSequencedText(DocumentContext& ctx, std::u16string_view text, int32_t text_mode, float* width);

}  // namespace docforge
