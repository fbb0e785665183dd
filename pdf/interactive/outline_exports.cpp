// The outline calls: each queues one command for the document's close.
#include <cstring>

#include "core/handle.h"
#include "core/u16_string.h"
#include "interactive/destination.h"
#include "interactive/interactive_document.h"

namespace docforge {
namespace {

// Byte limit for destination names and for other-file paths or URIs.
inline constexpr size_t kOutlineByteTextMax = 255;

// The first 255 bytes, never ending inside a UTF-8 sequence.
std::string OutlineByteText(std::string_view text) {
  // If byte 255 is a UTF-8 continuation byte (10xxxxxx), the cut moves back to the lead byte of
  // that character. For example, a three-byte character at bytes 254 to 256 leaves 254 bytes.
  if (text.size() <= kOutlineByteTextMax) return std::string(text);
  size_t n = kOutlineByteTextMax;
  while (n > 0 && (uint8_t(text[n]) & 0xC0) == 0x80) --n;
  return std::string(text.substr(0, n));
}

// The colour and style arguments of the _Local and _Remote calls, in one value.
struct OutlineStyle {
  uint32_t color_space;
  float color[4];
  uint32_t flags;
};

// Page 0 is the page being drawn; without an open page, and for a negative number, the
// call is refused with 3030.
ErrorCode SetLocalDestination(DocumentContext& ctx, OutlineCommand& c, const DestParams& dest) {
  if (ErrorCode rc = CheckDestination(ctx, dest)) return rc;
  MakeDestination(ctx, &c.dest, dest);
  // Page 0 becomes the open page in 1-based form, so page index 2 gives page 3. With no page open
  // it stays 0 and is refused below.
  if (c.dest.page_number == 0 && ctx.page_open) c.dest.page_number = ctx.page_index + 1;
  if (c.dest.page_number <= 0) {
    return RecordError(ctx, kInvalidOutlinePageNo,
                       c.dest.page_number == 0
                           ? u"%ls\nthe entry leads to page 0, the page being drawn, and no page is open: give its page "
                             u"number from 1"
                           : u"%ls\nthe entry leads to page %d: give a page number from 1, or 0 for the page open",
                       {ErrorMessage(MessageEntryForCode(kInvalidOutlinePageNo)), c.dest.page_number});
  }
  // Set only after the checks pass; a refused call queues nothing.
  c.has_dest = true;
  return kOk;
}

void SetStyle(const DocumentContext& ctx, OutlineCommand& c, const OutlineStyle& style) {
  // PDF 1.3 has neither colours nor styles of items.
  if (ctx.version_level <= kPdf13) return;
  // All four colour components are stored whatever the colour space, but the close writes only the
  // first three as /C.
  c.color_space = style.color_space;
  for (int i = 0; i < 4; ++i) c.color[i] = style.color[i];
  c.style = style.flags;
}

ErrorCode Queue(DocumentContext& ctx, OutlineCommand&& c, const char16_t* title) {
  // A null title leaves the title empty. Longer titles keep their first 501 UTF-16 units.
  if (title) c.title.assign(U16View(title).substr(0, kOutlineTitleMax));
  // Nothing is checked about nesting here. The tree built at the close ignores a level close that
  // has no open level.
  Interactive(ctx).outline.commands.push_back(std::move(c));
  return kOk;
}

// With a null destination the item has no destination and no action.
ErrorCode AddPlain(DocumentContext& ctx, uint32_t kind, const DestParams* dest, const char16_t* title,
                   int32_t open) {
  OutlineCommand c;
  c.kind = kind;
  c.open = open != 0;
  if (dest) {
    if (ErrorCode rc = SetLocalDestination(ctx, c, *dest)) return rc;
  }
  return Queue(ctx, std::move(c), title);
}

ErrorCode AddLocal(DocumentContext& ctx, uint32_t kind, const char16_t* title, const OutlineStyle& style,
                   const char* name, const DestParams* dest, int32_t open) {
  OutlineCommand c;
  c.kind = kind;
  c.open = open != 0;
  // A non-empty name takes priority over dest, and an empty string counts as no name. The name is
  // checked against pl_SetNames only at the close.
  if (name && *name) {
    c.name = OutlineByteText(name);
  } else if (dest) {
    if (ErrorCode rc = SetLocalDestination(ctx, c, *dest)) return rc;
  }
  // The style is applied after the destination, so it is skipped when a bad page refuses the call.
  SetStyle(ctx, c, style);
  return Queue(ctx, std::move(c), title);
}

ErrorCode AddRemote(DocumentContext& ctx, uint32_t kind, const char16_t* title, const OutlineStyle& style,
                    uint32_t action, const char16_t* file, const char* name, const DestParams* dest,
                    int32_t open, int32_t new_window) {
  OutlineCommand c;
  c.kind = kind;
  c.open = open != 0;
  c.action = action;
  c.new_window = new_window;
  // Without a file, both name and dest are ignored; the close then writes no action for this item.
  if (file && *file) {
    // The UTF-16 path is converted to 8-bit and then trimmed to 255 bytes on a character boundary.
    c.remote_file = OutlineByteText(U16ToMbs(U16View(file)));
    if (name && *name) {
      c.name = OutlineByteText(name);
    } else if (dest) {
      if (ErrorCode rc = CheckDestination(ctx, *dest)) return rc;
      MakeDestination(ctx, &c.dest, *dest);
      // A page of the other file is not checked against this document, so page 0 or a negative
      // page becomes page 1 instead of being refused. Marking it remote makes the close skip the
      // page check.
      if (c.dest.page_number < 1) c.dest.page_number = 1;
      c.dest.remote = true;
      c.has_dest = true;
    }
  }
  SetStyle(ctx, c, style);
  return Queue(ctx, std::move(c), title);
}

}  // namespace
}  // namespace docforge

using namespace docforge;

extern "C" {

// Queues an item that opens a new level: the items after it become its children until
// pl_CloseOutlineLevel.
DOCFORGE_API int pl_AddOutlineLevel(PL_HANDLE handle, const DestParams* dest, const char16_t* title,
                                    int32_t open) {
  if (int refused = Admit(handle, CallClass::kAnywhere)) return refused;
  DocumentContext& ctx = Context(handle);
  return RunExport(ctx, [&] { return AddPlain(ctx, kOutlineOpenLevel, dest, title, open); });
}

// Queues an item at the current level, the next sibling of the last item.
DOCFORGE_API int pl_AddOutline(PL_HANDLE handle, const DestParams* dest, const char16_t* title, int32_t open) {
  if (int refused = Admit(handle, CallClass::kAnywhere)) return refused;
  DocumentContext& ctx = Context(handle);
  return RunExport(ctx, [&] { return AddPlain(ctx, kOutlineItem, dest, title, open); });
}

// Like pl_AddOutlineLevel, with a colour, a style and an optional destination name. The style is
// kept only above PDF 1.3.
DOCFORGE_API int pl_AddOutlineLevel_Local(PL_HANDLE handle, const char16_t* title, uint32_t colorSpace,
                                          float c0, float c1, float c2, float c3, uint32_t style,
                                          const char* name, const DestParams* dest, int32_t open) {
  if (int refused = Admit(handle, CallClass::kAnywhere)) return refused;
  DocumentContext& ctx = Context(handle);
  OutlineStyle s{colorSpace, {c0, c1, c2, c3}, style};
  return RunExport(ctx, [&] { return AddLocal(ctx, kOutlineOpenLevelLocal, title, s, name, dest, open); });
}

DOCFORGE_API int pl_AddOutline_Local(PL_HANDLE handle, const char16_t* title, uint32_t colorSpace, float c0,
                                     float c1, float c2, float c3, uint32_t style, const char* name,
                                     const DestParams* dest, int32_t open) {
  if (int refused = Admit(handle, CallClass::kAnywhere)) return refused;
  DocumentContext& ctx = Context(handle);
  OutlineStyle s{colorSpace, {c0, c1, c2, c3}, style};
  return RunExport(ctx, [&] { return AddLocal(ctx, kOutlineItemLocal, title, s, name, dest, open); });
}

// An item that opens a level and acts on another file: launch, URI or go to, depending on action.
DOCFORGE_API int pl_AddOutlineLevel_Remote(PL_HANDLE handle, const char16_t* title, uint32_t colorSpace,
                                           float c0, float c1, float c2, float c3, uint32_t style,
                                           uint32_t action, const char16_t* file, const char* name,
                                           const DestParams* dest, int32_t open, int32_t newWindow) {
  if (int refused = Admit(handle, CallClass::kAnywhere)) return refused;
  DocumentContext& ctx = Context(handle);
  OutlineStyle s{colorSpace, {c0, c1, c2, c3}, style};
  return RunExport(ctx, [&] {
    return AddRemote(ctx, kOutlineOpenLevelRemote, title, s, action, file, name, dest, open, newWindow);
  });
}

DOCFORGE_API int pl_AddOutline_Remote(PL_HANDLE handle, const char16_t* title, uint32_t colorSpace, float c0,
                                      float c1, float c2, float c3, uint32_t style, uint32_t action,
                                      const char16_t* file, const char* name, const DestParams* dest,
                                      int32_t open, int32_t newWindow) {
  if (int refused = Admit(handle, CallClass::kAnywhere)) return refused;
  DocumentContext& ctx = Context(handle);
  OutlineStyle s{colorSpace, {c0, c1, c2, c3}, style};
  return RunExport(ctx, [&] {
    return AddRemote(ctx, kOutlineItemRemote, title, s, action, file, name, dest, open, newWindow);
  });
}

// Queues a level close, with no title or destination. The item queued next becomes a sibling of
// the level's parent item.
DOCFORGE_API int pl_CloseOutlineLevel(PL_HANDLE handle) {
  if (int refused = Admit(handle, CallClass::kAnywhere)) return refused;
  DocumentContext& ctx = Context(handle);
  return RunExport(ctx, [&] {
    OutlineCommand c;
    c.kind = kOutlineCloseLevel;
    return Queue(ctx, std::move(c), nullptr);
  });
}

}  // extern "C"
