// The outline (bookmarks): the calls queue commands while pages are drawn; the document's
// close turns the queue into the tree and writes every item.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "core/document_options.h"
#include "core/error_codes.h"
#include "interactive/named_destinations.h"

namespace docforge {

struct DocumentContext;

enum OutlineCommandKind : uint32_t {
  kOutlineOpenLevel = 1,
  kOutlineItem = 2,
  kOutlineCloseLevel = 3,
  kOutlineOpenLevelLocal = 4,
  kOutlineItemLocal = 5,
  kOutlineOpenLevelRemote = 6,
  kOutlineItemRemote = 7,
};

// What an item of another file does: launch the file, open it as a URI, else go to a
// destination in it.
enum OutlineAction : uint32_t { kOutlineGoToR = 1, kOutlineLaunch = 2, kOutlineUri = 3 };

inline constexpr size_t kOutlineTitleMax = 501;

struct OutlineCommand {
  uint32_t kind = kOutlineItem;
  bool has_dest = false;
  Destination dest;
  std::string remote_file;  // 8-bit path or URI
  int32_t new_window = 0;   // 0 not written, 1 false, other values true
  std::u16string title;
  std::array<float, 4> color{};
  uint32_t color_space = 0;
  uint32_t style = 0;  // /F
  std::string name;    // named destination
  bool open = false;
  uint32_t action = kOutlineGoToR;

  bool OpensLevel() const {
    return kind == kOutlineOpenLevel || kind == kOutlineOpenLevelLocal || kind == kOutlineOpenLevelRemote;
  }
  bool IsRemote() const { return kind == kOutlineOpenLevelRemote || kind == kOutlineItemRemote; }
  bool IsStyled() const { return kind >= kOutlineOpenLevelLocal; }
};

struct OutlineState {
  std::vector<OutlineCommand> commands;
  ObjectRef root;  // written by the close; number 0 while there is no tree
};

// The close: checks every local destination against the pages written and every local
// name against `names` (3030 for a page that does not exist or a name never defined),
// builds the tree and writes its items.
ErrorCode ReplayOutlines(DocumentContext& ctx, OutlineState& state, const NamedDestinationMap& names);

}  // namespace docforge
