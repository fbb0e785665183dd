// The job log: one file per user in a shared log folder, each one a new file the job made,
// never another user's, never followed as a link, never a file the job did not make.
#include "job_log.h"

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "document_result.h"
#include "driver_exports.h"

namespace printbridge {

namespace {

constexpr char kBase[] = "ZOZUVODedaved";
// A log not yet in place: "<name>.new-XXXXXX".
constexpr char kNewInfix[] = ".new-";
constexpr size_t kUniqueLength = 6;  // the characters mkostemp puts in

struct LogNote {
  std::mutex mutex;
  std::string text;
  std::string path;  // the log this process writes now
  std::string loss;  // why that log was cut short, once it was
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

// The first line of every log, written when it is made: it names the log's own device and
// inode, which no other file has.
std::string MarkOf(const struct stat& st) {
  return "Job log, file " + std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino) + "\n";
}

// Whether the file held is a log a job of this user made: a regular file of this user with
// one name, readable by this user alone, whose first line is the mark naming this very file.
// Anybody who may rename in a folder holding a file of the user's can move it into the log
// folder, where it is the user's own too; but only a writer of that file could give it the
// mark, and a file others may write is never one the job made (its logs are mode 600).
bool BearsMark(int fd, const struct stat& st) {
  if (!S_ISREG(st.st_mode) || st.st_uid != geteuid() || st.st_nlink != 1 || (st.st_mode & 077) != 0) return false;
  const std::string mark = MarkOf(st);
  std::string text(mark.size(), '\0');
  return pread(fd, text.data(), text.size(), 0) == ssize_t(text.size()) && text == mark;
}

// Removes `name` from the folder held by `folder` when it is an earlier log of this user's
// that no live job holds (its lock goes with its process); anything else stays as it is.
// Nobody but the user and the folder's owner may rename it in a sticky folder, so the name
// still leads to the file checked.
bool RemoveEarlierLog(int folder, const std::string& name) {
  const int fd = openat(folder, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat held {}, named {};
  const bool removed = fstat(fd, &held) == 0 && BearsMark(fd, held) && flock(fd, LOCK_EX | LOCK_NB) == 0 &&
                       fstatat(folder, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
                       named.st_dev == held.st_dev && named.st_ino == held.st_ino &&
                       unlinkat(folder, name.c_str(), 0) == 0;
  close(fd);
  return removed;
}

// Puts the new log `made` in place as `name` without replacing anything but an earlier log
// of this user's own; false when the name holds anything else.
bool PutInPlace(int folder, const std::string& made, const std::string& name) {
  for (int tries = 0; tries < 2; ++tries) {
    if (renameat2(folder, made.c_str(), folder, name.c_str(), RENAME_NOREPLACE) == 0) return true;
    // A file system without the exclusive rename: a second name, which a taken one refuses.
    if (errno == EINVAL && linkat(folder, made.c_str(), folder, name.c_str(), 0) == 0) {
      unlinkat(folder, made.c_str(), 0);
      return true;
    }
    if (errno != EEXIST || !RemoveEarlierLog(folder, name)) return false;
  }
  return false;
}

bool Digits(const std::string& text) {
  return !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
}

// Whether `name` is one of this user's log names: the folder's one log, or the user's
// log, each also with a process id, or a log of `stem` not yet put in place.
bool OwnLogName(const std::string& name, const std::string& user, const std::string& stem) {
  const std::string made = stem + kNewInfix;
  if (name.size() == made.size() + kUniqueLength && name.rfind(made, 0) == 0) return true;
  const std::string base = std::string(kBase) + ".";
  if (name.rfind(base, 0) != 0 || name.size() < base.size() + 3 || name.compare(name.size() - 4, 4, ".log") != 0)
    return false;
  std::string middle = name.substr(base.size(), name.size() - base.size() - 4);
  if (middle.empty() || Digits(middle)) return true;
  if (middle.rfind(user, 0) != 0) return false;
  middle.erase(0, user.size());
  return middle.empty() || (middle[0] == '.' && Digits(middle.substr(1)));
}

// Removes this user's earlier logs but `kept`: only files the user's jobs made, as their
// mark proves, that no live job holds.
void SweepOwnLogs(int folder, const std::string& kept, const std::string& user, const std::string& stem) {
  const int listing = openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  DIR* dir = listing >= 0 ? fdopendir(listing) : nullptr;
  if (!dir) {
    if (listing >= 0) close(listing);
    return;
  }
  while (const dirent* entry = readdir(dir)) {
    const std::string name = entry->d_name;
    if (name != kept && OwnLogName(name, user, stem)) RemoveEarlierLog(folder, name);
  }
  closedir(dir);
}

// Why the folder takes no new file of this user, said so the user knows what to change.
std::string WhyNoFile(const std::string& folder, const std::string& why) {
  if (faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) != 0)
    return "the folder " + folder + " cannot be written by this user (a shared installation makes it mode 1777)";
  return why;
}

// A new log of this job in `folder` (its path and held descriptor): made exclusively under
// a name of its own, readable by this user alone, locked while the job lives and marked at
// its birth. Its name in `made`; -1, with why, when none can be made, and then nothing is left.
int MakeNewLog(const std::string& path, int folder, const std::string& stem, std::string* made, std::string* why) {
  std::string name = path + "/" + stem + kNewInfix + std::string(kUniqueLength, 'X');
  const int fd = mkostemp(name.data(), O_CLOEXEC);
  if (fd < 0) {
    *why = std::strerror(errno);
    return -1;
  }
  *made = name.substr(path.size() + 1);
  struct stat st {};
  errno = 0;
  if (fchmod(fd, 0600) == 0 && flock(fd, LOCK_EX | LOCK_NB) == 0 && fstat(fd, &st) == 0) {
    const std::string mark = MarkOf(st);
    if (write(fd, mark.data(), mark.size()) == ssize_t(mark.size())) return fd;
  }
  // A full file system takes the name but not the mark: no empty log is left behind.
  *why = std::strerror(errno ? errno : ENOSPC);
  unlinkat(folder, made->c_str(), 0);
  close(fd);
  return -1;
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
  const std::string stem = std::string(kBase) + (shared ? "." + user : "");
  std::string why, made;
  const int log_fd = MakeNewLog(folder, fd, stem, &made, &why);
  // The user's own name, or where that holds a live job's log or anything the user's jobs
  // did not make, a name of this process's own.
  std::string taken = stem + ".log";
  if (log_fd >= 0 && !PutInPlace(fd, made, taken)) {
    taken = stem + "." + std::to_string(getpid()) + ".log";
    if (!PutInPlace(fd, made, taken)) why = taken + " is taken";
  }
  LogFile log;
  if (log_fd >= 0 && why.empty()) {
    log.reset(fdopen(log_fd, "w"));
    if (!log) why = std::strerror(errno);
    made = taken;
  }
  if (log) {
    SweepOwnLogs(fd, taken, user, stem);
    SetNote("");
    LogNote& n = Note();
    std::lock_guard<std::mutex> guard(n.mutex);
    n.path = folder + "/" + taken;
    n.loss.clear();
  } else {
    // The file made goes again, wherever it is.
    if (log_fd >= 0) {
      unlinkat(fd, made.c_str(), 0);
      close(log_fd);
    }
    SetNote(folder + "/" + stem + ".log cannot be written: " + WhyNoFile(folder, why));
  }
  close(fd);
  return log;
}

void NoteLogLoss(int error) {
  LogNote& n = Note();
  std::lock_guard<std::mutex> guard(n.mutex);
  if (n.loss.empty() && !n.path.empty())
    n.loss = n.path + ": " + std::strerror(error ? error : EIO);
}

void CloseJobLog(LogFile& log) {
  if (!log) return;
  std::FILE* f = log.release();
  errno = 0;
  bool written = !std::ferror(f) && std::fflush(f) == 0;
  int error = errno;
  if (std::fclose(f) != 0 && written) {
    written = false;
    error = errno;
  }
  if (!written) NoteLogLoss(error);
}

}  // namespace printbridge

namespace {

// One of the note's texts, copied under its lock as the two exports give it.
size_t CopyNoteText(std::string printbridge::LogNote::*field, char* text, size_t capacity) {
  using namespace printbridge;
  LogNote& n = Note();
  std::lock_guard<std::mutex> guard(n.mutex);
  return CopyExportText(n.*field, text, capacity);
}

}  // namespace

extern "C" size_t PbGetLogLoss(char* text, size_t capacity) {
  return CopyNoteText(&printbridge::LogNote::loss, text, capacity);
}

extern "C" size_t PbGetLogNote(char* text, size_t capacity) {
  return CopyNoteText(&printbridge::LogNote::text, text, capacity);
}
