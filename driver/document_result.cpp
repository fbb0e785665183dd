// The driver's record of its last document, read by a host in the same process.
#include "document_result.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

#include "driver_exports.h"
#include "win/private_folder.h"

namespace printbridge {

namespace {

struct DocumentRecord {
  std::mutex mutex;
  int state = kDocumentNone;
  std::string path, reason;
  int folder = -1;  // the folder the PDF library placed the document in, held
  std::string name;  // the document's name in that folder
  std::string replaced_faces;  // the log's lines on faces replaced by the fallback face, '\n' after each
  bool replaced = false;  // a file was at the document's name as it was closed: once in place, it took its place
  dev_t placed_device = 0;  // the file put in place, once it is known to be this user's new file
  ino_t placed_inode = 0;
  bool placed_known = false;

  void DropFolder() {
    if (folder >= 0) close(folder);
    folder = -1;
    name.clear();
  }
};

DocumentRecord& Record() {
  static DocumentRecord record;
  return record;
}

bool SameDeviceAndInode(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// Whether another descriptor of this process holds the folder `fd` holds: the PDF library
// holds the folder it writes the document in, and a folder of the same path opened just
// before it is that very folder only when the library holds it too.
bool HeldElsewhere(int fd) {
  struct stat mine {};
  DIR* dir = opendir("/proc/self/fd");
  if (!dir || fstat(fd, &mine) != 0) {
    if (dir) closedir(dir);
    return false;
  }
  bool found = false;
  while (const dirent* entry = readdir(dir)) {
    char* end = nullptr;
    const long other = std::strtol(entry->d_name, &end, 10);
    struct stat st {};
    if (end == entry->d_name || *end || other == fd || other == dirfd(dir)) continue;
    if (fstat(int(other), &st) == 0 && S_ISDIR(st.st_mode) && SameDeviceAndInode(st, mine)) found = true;
  }
  closedir(dir);
  return found;
}

// The path of the held folder as the system names it now, empty when it has none.
std::string HeldFolderPath(int fd) {
  std::string text(4096, '\0');
  const ssize_t n = readlink(("/proc/self/fd/" + std::to_string(fd)).c_str(), text.data(), text.size());
  if (n <= 0 || size_t(n) >= text.size() || text[0] != '/') return "";
  text.resize(size_t(n));
  return text;
}

bool WritableFolder(const std::string& folder) {
  return faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) == 0;
}

}  // namespace

void RecordDocumentOpening(const std::string& path) {
  DocumentRecord& r = Record();
  std::lock_guard<std::mutex> guard(r.mutex);
  r.DropFolder();
  r.state = kDocumentOpen;
  r.path = path;
  r.reason.clear();
  r.replaced_faces.clear();
  r.replaced = false;
  r.placed_known = false;
  const size_t slash = path.find_last_of('/');
  const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  r.folder = open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (r.folder >= 0) r.name = path.substr(slash == std::string::npos ? 0 : slash + 1);
}

void RecordDocumentOpened() {
  DocumentRecord& r = Record();
  std::lock_guard<std::mutex> guard(r.mutex);
  if (r.folder >= 0 && !HeldElsewhere(r.folder)) r.DropFolder();
}

void RecordDocumentFailed(const std::string& reason) {
  DocumentRecord& r = Record();
  std::lock_guard<std::mutex> guard(r.mutex);
  r.DropFolder();
  r.state = kDocumentNotWritten;
  r.reason = reason;
}

void RecordDocumentTrouble(const std::string& reason) {
  DocumentRecord& r = Record();
  std::lock_guard<std::mutex> guard(r.mutex);
  if (r.state == kDocumentOpen && r.reason.empty()) r.reason = reason;
}

void RecordDocumentClosing() {
  DocumentRecord& r = Record();
  std::lock_guard<std::mutex> guard(r.mutex);
  // Looked up as the PDF library puts the document there: in the folder held, through a
  // link at the name.
  struct stat there {};
  const bool found = r.folder >= 0 ? fstatat(r.folder, r.name.c_str(), &there, 0) == 0
                                   : stat(r.path.c_str(), &there) == 0;
  r.replaced = r.state == kDocumentOpen && found && S_ISREG(there.st_mode);
}

void RecordDocumentPlaced(const std::string& path, bool known, uint64_t device, uint64_t inode) {
  DocumentRecord& r = Record();
  std::lock_guard<std::mutex> guard(r.mutex);
  r.state = kDocumentPlaced;
  r.reason.clear();
  // The document is the file the PDF library wrote and held until it took its name; a
  // path is told only when it leads to that very file: the held folder's path now (it may
  // have been moved) and the name in it, else the path the document was opened at. A file
  // renamed over the document at that instant (another of the user's, or one of whoever
  // owns the folder) is never named as the document.
  r.placed_known = known;
  r.placed_device = dev_t(device);
  r.placed_inode = ino_t(inode);
  std::vector<std::string> candidates;
  if (known && r.folder >= 0) {
    const std::string now = HeldFolderPath(r.folder);
    if (!now.empty()) candidates.push_back((now == "/" ? "" : now) + "/" + r.name);
  }
  if (known) candidates.push_back(path);
  r.path.clear();
  for (const std::string& candidate : candidates) {
    struct stat named {};
    if (stat(candidate.c_str(), &named) == 0 && named.st_dev == r.placed_device && named.st_ino == r.placed_inode) {
      r.path = candidate;
      break;
    }
  }
  r.DropFolder();
}

void RecordFaceReplaced(const std::string& line) {
  DocumentRecord& r = Record();
  std::lock_guard<std::mutex> guard(r.mutex);
  r.replaced_faces += line + "\n";
}

std::string WhyOutputRefused(const std::string& path, const std::string& system_reason) {
  if (path.empty()) return "no output path was chosen";
  std::string at = path[0] == '/' ? "" : ".";
  for (size_t pos = 0; pos < path.size();) {
    const size_t slash = std::min(path.find('/', pos), path.size());
    if (slash == pos) {
      pos = slash + 1;
      continue;
    }
    const bool last = slash == path.size();
    const std::string folder = at.empty() ? "/" : at;
    const std::string here = at + "/" + path.substr(pos, slash - pos);
    struct stat entry {}, shared {}, target {};
    if (lstat(here.c_str(), &entry) != 0) {
      if (!last) return "the folder " + here + " does not exist";
      if (!WritableFolder(folder)) return "the folder " + folder + " cannot be written";
      break;
    }
    // The rule the PDF library keeps: another user's link on the way, or another user's
    // entry at the end in a sticky folder, whatever its mode.
    if ((S_ISLNK(entry.st_mode) || last) && stat(folder.c_str(), &shared) == 0) {
      const win::EntryUse use = S_ISLNK(entry.st_mode) ? win::EntryUse::kFollow : win::EntryUse::kReplace;
      if (std::string refused = win::WhyEntryRefused(here, shared, entry, use); !refused.empty()) return refused;
    }
    const bool reached = stat(here.c_str(), &target) == 0;
    if (!last && (!reached || !S_ISDIR(target.st_mode))) return here + " is not a folder";
    // The rule for every folder on the way, as the PDF library's walk keeps it.
    if (std::string refused = last ? "" : win::WhyFolderRefused(here, target); !refused.empty()) return refused;
    if (last && reached && !S_ISREG(target.st_mode)) return here + " is not a file";
    if (last && reached && faccessat(AT_FDCWD, here.c_str(), W_OK, AT_EACCESS) != 0) {
      return win::WhyFileNotWritable(here, target);
    }
    at = here;
    pos = slash + 1;
  }
  // Nothing on the way stands in the way: the system's own error does.
  return system_reason.empty() ? "the folder of " + path + " cannot be held open" : system_reason;
}

size_t CopyExportText(const std::string& text, char* out, size_t capacity) {
  if (out && capacity) {
    const size_t n = std::min(text.size(), capacity - 1);
    std::memcpy(out, text.data(), n);
    out[n] = '\0';
  }
  return text.size() + 1;
}

}  // namespace printbridge

extern "C" int PbGetDocumentResult(char* path, size_t path_capacity, char* reason, size_t reason_capacity) {
  using namespace printbridge;
  DocumentRecord& r = Record();
  std::lock_guard<std::mutex> guard(r.mutex);
  try {
    CopyExportText(r.state == kDocumentNone ? std::string() : r.path, path, path_capacity);
    CopyExportText(r.reason, reason, reason_capacity);
  } catch (...) {
  }
  return r.state;
}

extern "C" int PbDocumentReplacedFile(void) {
  using namespace printbridge;
  DocumentRecord& r = Record();
  std::lock_guard<std::mutex> guard(r.mutex);
  return r.state == kDocumentPlaced && r.replaced ? 1 : 0;
}

extern "C" int PbGetPlacedDocument(uint64_t* device, uint64_t* inode) {
  using namespace printbridge;
  DocumentRecord& r = Record();
  std::lock_guard<std::mutex> guard(r.mutex);
  if (r.state != kDocumentPlaced || !r.placed_known) return 0;
  if (device) *device = uint64_t(r.placed_device);
  if (inode) *inode = uint64_t(r.placed_inode);
  return 1;
}

extern "C" size_t PbGetReplacedFaces(char* text, size_t capacity) {
  using namespace printbridge;
  DocumentRecord& r = Record();
  std::lock_guard<std::mutex> guard(r.mutex);
  return CopyExportText(r.replaced_faces, text, capacity);
}
