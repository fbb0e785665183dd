// The job log: one file per user in a shared log folder, never another user's, never
// followed as a link, never truncated while a live job writes it.
#include "job_log.h"

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <mutex>

#include "driver_exports.h"

namespace printbridge {

namespace {

constexpr char kBase[] = "ZOZUVODedaved";

struct LogNote {
  std::mutex mutex;
  std::string text;
};

LogNote& Note() {
  static LogNote note;
  return note;
}

void SetNote(const std::string& text) {
  LogNote& n = Note();
  std::lock_guard<std::mutex> guard(n.mutex);
  n.text = text;
}

// Opens `name` in the folder held by `folder` as this job's log: only a file of this user
// with no other name, that no live job is writing (its lock goes with its process), is
// truncated and taken. Null, with why, for anything else, left as it is.
LogFile OpenOwnLog(int folder, const std::string& name, std::string* why) {
  // Readable by this user alone: it names the user's documents and where they go.
  const int fd = openat(folder, name.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
  if (fd < 0) {
    *why = errno == ELOOP ? "it is a link" : std::strerror(errno);
    return LogFile();
  }
  struct stat st {};
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) *why = "it is no file";
  else if (st.st_uid != geteuid()) *why = "it is another user's file";
  else if (st.st_nlink != 1) *why = "it has a second name";
  else if (flock(fd, LOCK_EX | LOCK_NB) != 0) *why = "a live job is writing it";
  else if (ftruncate(fd, 0) != 0 || fchmod(fd, 0600) != 0) *why = std::strerror(errno);
  else if (LogFile log{fdopen(fd, "w")}) return log;
  else *why = std::strerror(errno);
  close(fd);
  return LogFile();
}

bool Digits(const std::string& text) {
  return !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
}

// Whether `name` is one of this user's log names: the folder's one log, or the user's
// log, each also with a process id.
bool OwnLogName(const std::string& name, const std::string& user) {
  const std::string base = std::string(kBase) + ".";
  if (name.rfind(base, 0) != 0 || name.size() < base.size() + 3 || name.compare(name.size() - 4, 4, ".log") != 0)
    return false;
  std::string middle = name.substr(base.size(), name.size() - base.size() - 4);
  if (middle.empty() || Digits(middle)) return true;
  if (middle.rfind(user, 0) != 0) return false;
  middle.erase(0, user.size());
  return middle.empty() || (middle[0] == '.' && Digits(middle.substr(1)));
}

// Removes this user's earlier logs but `kept`, when they are plain files of one name that
// no live job holds. In a sticky folder nobody but the user and the folder's owner may
// rename them, so the name still leads to the file checked.
void SweepOwnLogs(int folder, const std::string& kept, const std::string& user) {
  const int listing = openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  DIR* dir = listing >= 0 ? fdopendir(listing) : nullptr;
  if (!dir) {
    if (listing >= 0) close(listing);
    return;
  }
  while (const dirent* entry = readdir(dir)) {
    const std::string name = entry->d_name;
    if (name == kept || !OwnLogName(name, user)) continue;
    const int fd = openat(folder, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) continue;
    struct stat held {}, named {};
    if (fstat(fd, &held) == 0 && S_ISREG(held.st_mode) && held.st_uid == geteuid() && held.st_nlink == 1 &&
        flock(fd, LOCK_EX | LOCK_NB) == 0 && fstatat(folder, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
        named.st_dev == held.st_dev && named.st_ino == held.st_ino)
      unlinkat(folder, name.c_str(), 0);
    close(fd);
  }
  closedir(dir);
}

// Why the folder takes no new file of this user, said so the user knows what to change.
std::string WhyNoFile(const std::string& folder, const std::string& why) {
  if (faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) != 0)
    return "the folder " + folder + " cannot be written by this user (a shared installation makes it mode 1777)";
  return why;
}

}  // namespace

std::string UserLogName() {
  const passwd* entry = getpwuid(geteuid());
  const std::string name = entry && entry->pw_name ? entry->pw_name : "";
  if (!name.empty() && name[0] != '.' && !Digits(name) &&
      name.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789._-") ==
          std::string::npos)
    return name;
  return std::to_string(geteuid());
}

LogFile OpenJobLog(const std::string& product_folder) {
  std::string folder = product_folder + "log";
  for (char& c : folder)
    if (c == '\\') c = '/';
  const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  struct stat st {};
  if (fd < 0 || fstat(fd, &st) != 0) {
    const std::string why = errno == ENOENT ? "the folder " + folder + " does not exist" : std::strerror(errno);
    if (fd >= 0) close(fd);
    SetNote(folder + "/" + kBase + ".log cannot be written: " + why);
    return LogFile();
  }
  // Where other users may write too, each user keeps a log of their own.
  const bool shared = (st.st_mode & (S_IWGRP | S_IWOTH)) != 0;
  const std::string user = UserLogName();
  const std::string name = std::string(kBase) + (shared ? "." + user : "");
  std::string why;
  std::string taken = name + ".log";
  LogFile log = OpenOwnLog(fd, taken, &why);
  if (!log) {
    // The user's own name held by a live job of theirs, or (in a folder of one log) the
    // log of another run: a name of this process's own.
    std::string why_too;
    taken = name + "." + std::to_string(getpid()) + ".log";
    log = OpenOwnLog(fd, taken, &why_too);
  }
  if (log) {
    SweepOwnLogs(fd, taken, user);
    SetNote("");
  } else {
    SetNote(folder + "/" + name + ".log cannot be written: " + WhyNoFile(folder, why));
  }
  close(fd);
  return log;
}

}  // namespace printbridge

extern "C" size_t PbGetLogNote(char* text, size_t capacity) {
  using namespace printbridge;
  LogNote& n = Note();
  std::lock_guard<std::mutex> guard(n.mutex);
  if (text && capacity) {
    const size_t count = std::min(n.text.size(), capacity - 1);
    std::memcpy(text, n.text.data(), count);
    text[count] = '\0';
  }
  return n.text.size() + 1;
}
