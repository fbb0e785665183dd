// The shared name table: one identifier per distinct text for the whole process.
#include <mutex>
#include <unordered_map>
#include <vector>

#include "zylbase.h"

namespace {

// texts[id] is the text of id. Both members start with the empty string at 0, so empty text always
// maps to 0.
struct NameTable {
  std::mutex lock;
  std::unordered_map<ZLString, ZLNameEnum> ids{{ZLString(), 0}};
  std::vector<ZLString> texts{ZLString()};
};

NameTable& Table() {
  static NameTable table;
  return table;
}

}  // namespace

ZLNameEnum ZLNameTable::getSharedNameEnum(std::u16string_view text) {
  NameTable& t = Table();
  std::lock_guard<std::mutex> guard(t.lock);
  // try_emplace proposes the next index: the first new text gets 1, the next 2. A text already
  // present keeps its id and the vector is left unchanged.
  auto [it, added] = t.ids.try_emplace(ZLString(text), static_cast<ZLNameEnum>(t.texts.size()));
  if (added) t.texts.emplace_back(text);
  return it->second;
}

ZLNameEnum ZLNameTable::getSharedNameEnum(std::string_view utf8) {
  return getSharedNameEnum(ZLFromUtf8(utf8));
}

ZLString ZLNameTable::getSharedNameString(ZLNameEnum id) {
  NameTable& t = Table();
  std::lock_guard<std::mutex> guard(t.lock);
  // Id 0 and ids never handed out give the empty string.
  if (id <= 0 || static_cast<size_t>(id) >= t.texts.size()) return {};
  return t.texts[static_cast<size_t>(id)];
}
