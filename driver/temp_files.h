// Temporary files of a job (bitmaps written for the PDF library, their recoloured copies
// and pattern cells): named "PD<hex>.tmp" in the process's own private folder
// "printbridge-XXXXXX" inside the temporary folder, and removed by their owner on every
// path that ends it.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace printbridge {

// A set of temporary files that removes them when it is cleared or destroyed.
class TempFileSet {
 public:
  TempFileSet() = default;
  TempFileSet(TempFileSet&& other) noexcept : paths_(std::move(other.paths_)) { other.paths_.clear(); }
  TempFileSet& operator=(TempFileSet&& other) noexcept {
    if (this != &other) {
      RemoveAll();
      paths_ = std::move(other.paths_);
      other.paths_.clear();
    }
    return *this;
  }
  TempFileSet(const TempFileSet&) = delete;
  TempFileSet& operator=(const TempFileSet&) = delete;
  ~TempFileSet() { RemoveAll(); }

  void Add(std::string path) { paths_.push_back(std::move(path)); }
  // Removes one file now (and forgets it).
  void Remove(const std::string& path);
  void RemoveAll();
  size_t size() const { return paths_.size(); }

 private:
  std::vector<std::string> paths_;
};

// A new file "PD<hex>.tmp" in the process's private folder (made with mkdtemp and locked
// for as long as the process lives), made exclusively in the folder held (mode 600) and
// open for writing, its path in `path`; null, with errno saying why and `path` empty, when
// none can be made.
std::FILE* MakeTempFile(std::string& path);
// A file MakeTempFile made, opened for reading through the folder held; null, with errno
// saying why, when it cannot be opened.
std::FILE* OpenTempFile(const std::string& path);
// Why a temporary file failed: the step, the file (empty before one was named) and the
// system's error; TempFileFailed (pdf_calls.h) decides what it costs.
enum class TempFileStep { kMake, kWrite, kRead };
struct TempFileFault {
  TempFileStep step = TempFileStep::kMake;
  std::string path;
  int error = 0;
};

// A temporary file's path as the user can find it: the private folder's path now in place
// of the descriptor it is reached through.
std::string ShownTempFile(const std::string& path);
// The system's reason for `error` and the temporary folder it happened in, as a failure of
// a temporary file names them: "No space left on device (in the temporary folder /tmp/,
// TMPDIR)".
std::string TempFileReason(int error);
// Removes a file made by MakeTempFile.
void RemoveTempFile(const std::string& path);
// Removes what killed jobs left in the temporary folder: the private folders no live
// process holds, with their "PD<hex>.tmp" files, and loose "PD<hex>.tmp" files no job
// holds. Only regular files and folders of this user go, never a link.
void RemoveAbandonedTempFiles();

// FNV-1a over the bytes of a file, going on from `hash`, so that a file handed over in
// pieces hashes as one: tells which earlier temporary file may hold the same bytes.
constexpr uint64_t kFileHashBasis = 1469598103934665603ull;
inline uint64_t FileHash(const uint8_t* data, size_t n, uint64_t hash = kFileHashBasis) {
  for (size_t i = 0; i < n; ++i) hash = (hash ^ data[i]) * 1099511628211ull;
  return hash;
}

}  // namespace printbridge
