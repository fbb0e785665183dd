#include "core/output_file.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "core/document_context.h"
#include "core/error_report.h"
#include "core/u16_string.h"

namespace docforge {

namespace {

// The file layer takes '\' as a separator; the names made here follow it.
std::string NativePath(std::string path) {
  std::replace(path.begin(), path.end(), '\\', '/');
  return path;
}

// Six letters or digits, different for every file made at once.
std::string RandomTag() {
  static const char kChars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  unsigned char bytes[6] = {};
  if (getrandom(bytes, sizeof bytes, 0) != static_cast<ssize_t>(sizeof bytes)) {
    // Without the kernel's randomness the exclusive creation still refuses a taken name.
    static std::atomic<unsigned> counter{0};
    const unsigned seed = static_cast<unsigned>(getpid()) * 2654435761u + counter.fetch_add(1);
    for (size_t i = 0; i < sizeof bytes; ++i) bytes[i] = static_cast<unsigned char>(seed >> (i * 5));
  }
  std::string tag;
  for (unsigned char b : bytes) tag.push_back(kChars[b % (sizeof kChars - 1)]);
  return tag;
}

// The file a document at `native` replaces: an existing path is followed through its links
// (a link keeps pointing at the new document as it did at the old one) and must be a file
// this process may write, as it had to be when documents were written in place.
bool FindTarget(const std::string& native, std::string* target, struct stat* existing, bool* exists) {
  *exists = false;
  if (stat(native.c_str(), existing) != 0) {
    *target = native;
    return errno == ENOENT;
  }
  if (!S_ISREG(existing->st_mode)) return false;
  const int fd = open(native.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  close(fd);
  char* resolved = realpath(native.c_str(), nullptr);
  if (!resolved) return false;
  *target = resolved;
  std::free(resolved);
  *exists = true;
  return true;
}

}  // namespace

ErrorCode OpenOutputFile(DocumentContext& ctx, const std::string& path, FileHandle* out, OutputFile* file) {
  std::string target;
  struct stat existing {};
  bool exists = false;
  if (!FindTarget(NativePath(path), &target, &existing, &exists)) return RecordOpenError(ctx, ctx.output_path);
  const size_t slash = target.rfind('/');
  const std::string folder = slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
  const std::string name = target.substr(folder.size());
  if (name.empty()) return RecordOpenError(ctx, ctx.output_path);
  // A hidden name that says what it is; the final name is cut so that the whole name stays
  // within the 255 bytes a folder entry holds.
  const std::string stem = folder + "." + name.substr(0, 200) + ".";
  for (int attempt = 0; attempt < 32; ++attempt) {
    const std::string written = stem + RandomTag() + ".part";
    // Made exclusively, with the mode a new file gets; never an existing file or link.
    out->reset(rk_open(written.c_str(), "wbx"));
    if (*out) {
      // A replaced file's permissions stay as they were, as when it was written in place.
      if (exists) chmod(written.c_str(), existing.st_mode & 0777);
      file->written = written;
      file->target = target;
      return kOk;
    }
    if (errno != EEXIST) break;
  }
  return RecordOpenError(ctx, ctx.output_path);
}

ErrorCode PlaceOutputFile(DocumentContext& ctx, OutputFile* file) {
  if (file->written.empty()) return kOk;
  if (std::rename(file->written.c_str(), file->target.c_str()) == 0) {
    *file = OutputFile();
    return kOk;
  }
  DiscardOutputFile(file);
  return RecordDetailError(ctx, kFileWriteError, kMsgFileName, MbsToU16(ctx.output_path));
}

void DiscardOutputFile(OutputFile* file) {
  if (!file->written.empty()) std::remove(file->written.c_str());
  *file = OutputFile();
}

}  // namespace docforge
