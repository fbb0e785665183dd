/* winfonts: stands in for the Windows services through which the font service finds
 * fonts: the shell's Fonts folder, the registry's font lists and end-user-defined
 * character (EUDC) keys, the run time's wildcard file search and file-status test, and
 * the module's own file name.
 *
 * On Linux the Fonts folder is the directory that FONTWELL_FONTS_FOLDER names (default
 * /usr/share/fonts); the registry's list of installed fonts is the list of font files
 * that fontconfig knows; the Type 1 font list is empty; every other registry key is an
 * in-process store, empty unless a caller (a test) puts values into it. The per-user
 * folder for the font service's caches (Windows' local application data) is the one
 * FONTWELL_CACHE_FOLDER names, else $XDG_CACHE_HOME/fontwell, else ~/.cache/fontwell.
 * Paths are UTF-8 and may use '\' or '/'. */
#ifndef WINFONTS_H
#define WINFONTS_H

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#if defined(WINFONTS_BUILD)
#define WINFONTS_API __attribute__((visibility("default")))
#else
#define WINFONTS_API
#endif

namespace winfonts {

// Windows character sets whose faces the font mapper finds by language.
inline constexpr int kShiftJisCharset = 128, kGb2312Charset = 134, kBig5Charset = 136;

// The family the system's font mapper chooses for a requested face name (the face
// itself when nothing better is known), as a font created by that name would report.
// With the Japanese, GB 2312 or Big5 character set an installed face of that language
// serves when no face of the name is installed.
WINFONTS_API std::string MatchFaceName(const std::string& face, int charset = 0);
// The family of an installed face that holds a glyph of `character`, as the system's
// font fallback finds one for text the chosen face cannot show: of the faces fontconfig
// sorts for the face `MatchFaceName` gives (`face`, `charset`), the first whose
// character set holds the character; that face itself when none does.
WINFONTS_API std::string MatchFaceForCharacter(const std::string& face, int charset, char32_t character);
// The nth (from 0) of the family names of the installed faces, in that order, that hold
// `character` (every name of a face, each name counted once); empty past the last. A
// face or name the caller cannot use is passed over this way.
WINFONTS_API std::string FaceForCharacter(const std::string& face, int charset, char32_t character, size_t nth);
// True when the installed face fontconfig finds for the family name `face` bears that
// name (any of its names) and holds `character`.
WINFONTS_API bool FaceHoldsCharacter(const std::string& face, char32_t character);
// The path with every '\' turned into '/'.
WINFONTS_API std::string NativePath(std::string_view path);
// True when a file or directory exists at the path.
WINFONTS_API bool FileExists(const char* path);
// The Fonts folder, ending in a separator; false when it does not exist.
WINFONTS_API bool GetFontsFolder(std::string& folder);
// Names of the regular files directly in `folder` that match `pattern` ('*' and '?'),
// letters compared without regard to case as on Windows; sorted by name.
WINFONTS_API std::vector<std::string> FindFiles(const std::string& folder, const std::string& pattern);
// What tells one version of a file or folder from another: its size and its last
// modification and status-change times, in nanoseconds.
struct FileStamp {
  uint64_t size = 0;
  int64_t modified = 0;
  int64_t changed = 0;
  bool operator==(const FileStamp&) const = default;
};
// The stamp of the file or folder at `path`; false when it does not exist.
WINFONTS_API bool GetFileStamp(const std::string& path, FileStamp& stamp);
// The per-user folder for the font service's caches, ending in '/'; false when no
// location is known. The folder need not exist yet.
WINFONTS_API bool GetCacheFolder(std::string& folder);
// The folder of the font service's caches, held: opened (made, mode 700, where missing)
// through the gate every named file passes, and used only when it and every folder above
// it belong to this user or root and no other user may write it. Its files are made, read,
// renamed and removed through the held descriptor, never by a name that passes a link.
class WINFONTS_API CacheFolder {
 public:
  explicit CacheFolder(const std::string& folder);
  ~CacheFolder();
  CacheFolder(const CacheFolder&) = delete;
  CacheFolder& operator=(const CacheFolder&) = delete;
  bool held() const { return fd_ >= 0; }
  // Why the folder is not held, naming it, its owner and mode where those are at fault.
  const std::string& why() const { return why_; }
  // The whole file `name` when it is a regular file of this user of at most `max_bytes`;
  // false otherwise. The open never waits, so a FIFO at the name is refused at once.
  bool Read(const std::string& name, size_t max_bytes, std::string& bytes) const;
  // Writes `bytes` to a new file in the folder and renames it over `name`, so that a reader
  // sees the old or the new file whole. False when any step fails, with nothing left behind.
  bool Replace(const std::string& name, std::string_view bytes) const;
  // Names of the regular files in the folder that match `pattern` ('*' and '?'), sorted.
  std::vector<std::string> Find(const std::string& pattern) const;
  // Removes the entry `name` itself (a link is removed, never followed); false when it could not.
  bool Remove(const std::string& name) const;

 private:
  int fd_ = -1;
  std::string why_;
};
// Directory (ending in '/') of the shared object or program that holds `address`;
// false when it cannot be found.
WINFONTS_API bool ModuleDirectory(const void* address, std::string& directory);

// Registry keys, named as on Windows (case does not matter).
inline constexpr const char* kFontsKey = "software\\microsoft\\windows nt\\currentversion\\fonts";
inline constexpr const char* kType1FontsKey =
    "software\\microsoft\\windows nt\\currentversion\\type 1 installer\\type 1 fonts";
inline constexpr const char* kEudcCodeRangeKey = "System\\CurrentControlSet\\Control\\NLS\\CodePage\\EUDCCodeRange";
inline constexpr const char* kUserEudcKey = "EUDC\\";  // followed by a code page

using RegistryValue = std::pair<std::string, std::string>;  // value name, data
// The values of a key in index order; nullopt when the key does not exist.
WINFONTS_API std::optional<std::vector<RegistryValue>> RegistryValues(const std::string& key);
// One value's data; nullopt when the key or value does not exist.
WINFONTS_API std::optional<std::string> RegistryQuery(const std::string& key, const std::string& name);
// Sets a value of the in-process store (creating the key); for tests.
WINFONTS_API void RegistrySetValue(const std::string& key, const std::string& name, const std::string& data);
// Empties the in-process store; for tests.
WINFONTS_API void RegistryClear();

}  // namespace winfonts

#endif
