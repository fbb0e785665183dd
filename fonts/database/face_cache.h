// CFS_FaceCache: what the font objects said of each face of the font files the database
// registered, kept on disk between processes, one cache file per font folder, so that a
// later start registers unchanged files without opening them. A folder's entries hold
// while the folder's modification time is the one recorded; a file's entry holds while
// the file's size, modification and status-change times are the ones recorded. A cache
// file is outside input: one that is unreadable, damaged or from another format is
// ignored and written anew, and a location that cannot be written only costs the time.
#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "fontwell/face_info.h"
#include "winfonts.h"

namespace zuf {

// One face as its font object described it: the record its GetInfo filled (without the
// file path, which the registering code sets) and the object's symbol flag.
struct DescribedFace {
  FS_FACEINFO face;
  bool symbol = false;
};

// The faces of one file in the order of the file, up to the first one that could not be
// read.
using FileDescription = std::vector<DescribedFace>;

// The cached files of one folder.
struct FaceCacheFolder {
  struct File {
    winfonts::FileStamp stamp;
    FileDescription faces;
  };
  std::string path;                    // native, ending in '/'
  int64_t modified = 0;                // the folder's modification time, in nanoseconds
  std::map<std::string, File> files;  // by file name
};

// The checksum that ends a cache file, over every byte before it.
uint64_t FaceCacheChecksum(std::string_view body);
// The cache file of a folder, written field by field in little-endian order.
std::string EncodeFaceCacheFolder(const FaceCacheFolder& folder);
// False, with `folder` left empty, when `bytes` is not a whole cache file of this
// format.
bool DecodeFaceCacheFolder(std::string_view bytes, FaceCacheFolder& folder);

class CFS_FaceCache {
 public:
  // `location` is the folder of the cache files, ending in '/'; made when missing. A folder
  // another user owns or may write in, or one reached through another user's link, is
  // refused: there is then no cache, and a line on standard error says why.
  explicit CFS_FaceCache(std::string location);

  // The kept description of the file at `nativePath`, whose present stamp is `stamp`,
  // when neither the file nor its folder changed since; null otherwise.
  const FileDescription* Find(const std::string& nativePath, const winfonts::FileStamp& stamp);
  // Keeps the description of a file read now, found with `stamp`.
  void Store(const std::string& nativePath, const winfonts::FileStamp& stamp, FileDescription faces);
  // Writes the cache file of every folder whose entries changed; a failure to write is
  // not an error. After a write, the cache files of folders that are gone, those that
  // cannot be read and left-over temporary files are removed, so that the location does
  // not fill with them.
  void Save();

  // The cache file of a folder: a name made from the folder's path.
  static std::string FileNameFor(const std::string& folderPath);

 private:
  struct Folder {
    FaceCacheFolder data;
    bool known = false;  // the folder exists and its modification time was read
    bool dirty = false;
  };
  Folder& Load(const std::string& folderPath);
  void Prune();

  std::string location_;
  winfonts::CacheFolder folder_;
  std::map<std::string, Folder> folders_;
};

}  // namespace zuf
