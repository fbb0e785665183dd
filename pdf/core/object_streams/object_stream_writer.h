// Object streams and the cross-reference stream in a document being written: members
// are collected while their objects are written, packed into object streams at each
// flush, and listed by a cross-reference stream at the end.
#pragma once

#include <cstdint>

#include "core/error_codes.h"

namespace docforge {

struct DocumentContext;

// Object streams are written at PDF 1.5 when the caller asked for them.
bool ObjectStreamsActive(const DocumentContext& ctx);

// The object-stream group of an object kind (from 1001): (kind - 1000) / 100 while
// object streams are active, else 0 (written directly).
std::int32_t ObjectStreamGroupOf(const DocumentContext& ctx, std::int32_t kind);

// The current request's object becomes a member of its group; its bytes flow into the
// member's body until EndObjectStreamMember.
void BeginObjectStreamMember(DocumentContext& ctx);
void EndObjectStreamMember(DocumentContext& ctx);

// Packs the collected members into object streams (after each page and Pages node, and
// finally before the cross-reference stream).
ErrorCode FlushObjectStreams(DocumentContext& ctx, bool final);

// The final flush, the cross-reference stream listing itself, and the file's end.
ErrorCode WriteXrefStreamSection(DocumentContext& ctx);

}  // namespace docforge
