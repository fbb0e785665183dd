// The registry keys the font service reads. The installed-fonts key is answered from
// fontconfig's font list; the other keys come from an in-process store.
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <mutex>
#include <set>

#include "winfonts.h"

namespace winfonts {

namespace {

// Works byte by byte, so only single-byte letters change case; bytes of multi-byte UTF-8
// characters are left alone.
std::string Lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// Key names are lower-cased so lookups ignore case; value names keep the caller's spelling and
// order. `lock` guards the map.
struct Store {
  std::mutex lock;
  std::map<std::string, std::vector<RegistryValue>> keys;  // lower-cased key names
};

// A function-local static is built on first use, and its construction is safe when threads race to
// it.
Store& TheStore() {
  static Store store;
  return store;
}

// Every font file fontconfig knows, one value each: the value name is the file's first
// family name, the data its full path.
std::vector<RegistryValue> FontconfigFonts() {
  std::vector<RegistryValue> values;
  FcConfig* config = FcInitLoadConfigAndFonts();
  if (!config) return values;
  FcPattern* pattern = FcPatternCreate();
  FcObjectSet* objects = FcObjectSetBuild(FC_FILE, FC_FAMILY, nullptr);
  FcFontSet* fonts = FcFontList(config, pattern, objects);
  std::set<std::string> seen;
  for (int i = 0; fonts && i < fonts->nfont; ++i) {
    FcChar8* file = nullptr;
    if (FcPatternGetString(fonts->fonts[i], FC_FILE, 0, &file) != FcResultMatch || !file) continue;
    std::string path = reinterpret_cast<const char*>(file);
    if (!seen.insert(path).second) continue;
    FcChar8* family = nullptr;
    std::string name = FcPatternGetString(fonts->fonts[i], FC_FAMILY, 0, &family) == FcResultMatch && family
                           ? reinterpret_cast<const char*>(family)
                           : path;
    values.emplace_back(name.substr(0, 255), path.substr(0, 255));
  }
  std::sort(values.begin(), values.end(),
            [](const RegistryValue& a, const RegistryValue& b) { return a.second < b.second; });
  if (fonts) FcFontSetDestroy(fonts);
  FcObjectSetDestroy(objects);
  FcPatternDestroy(pattern);
  FcConfigDestroy(config);
  return values;
}

}  // namespace

// kFontsKey and kType1FontsKey are lower-case, so comparing them with the lower-cased name ignores
// the caller's case. A copy is returned, so the caller holds no lock.
std::optional<std::vector<RegistryValue>> RegistryValues(const std::string& key) {
  std::string name = Lower(key);
  if (name == kFontsKey) return FontconfigFonts();
  if (name == kType1FontsKey) return std::vector<RegistryValue>{};
  Store& store = TheStore();
  std::lock_guard<std::mutex> guard(store.lock);
  auto it = store.keys.find(name);
  if (it == store.keys.end()) return std::nullopt;
  return it->second;
}

// The first value whose name matches ignoring case wins.
std::optional<std::string> RegistryQuery(const std::string& key, const std::string& name) {
  auto values = RegistryValues(key);
  if (!values) return std::nullopt;
  std::string wanted = Lower(name);
  for (const auto& [valueName, data] : *values)
    if (Lower(valueName) == wanted) return data;
  return std::nullopt;
}

// A value of the same name, ignoring case, is replaced where it stands and keeps its index and
// spelling; otherwise it is appended. A missing key is created.
void RegistrySetValue(const std::string& key, const std::string& name, const std::string& data) {
  Store& store = TheStore();
  std::lock_guard<std::mutex> guard(store.lock);
  auto& values = store.keys[Lower(key)];
  for (auto& value : values)
    if (Lower(value.first) == Lower(name)) {
      value.second = data;
      return;
    }
  values.emplace_back(name, data);
}

// Only the in-process store is emptied; the fonts key still comes from fontconfig.
void RegistryClear() {
  Store& store = TheStore();
  std::lock_guard<std::mutex> guard(store.lock);
  store.keys.clear();
}

}  // namespace winfonts
