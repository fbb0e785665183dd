#include "job_script.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "win/gate.h"

namespace printjob {

namespace {

// The characters that part words: the C locale's white space (space, \t, \n, \v, \f, \r).
bool IsGap(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// One word from `at` into `word`, `at` left behind it. A word that begins with a double
// quote runs to the next double quote not escaped by a backslash (\" and \\ inside stand
// for " and \, any other backslash for itself), and on to the next white space; without
// its closing quote it runs to the end of `text` and false is given.
bool NextWord(std::string_view text, size_t& at, std::string& word) {
  word.clear();
  bool closed = true;
  if (text[at] == '"') {
    closed = false;
    for (++at; at < text.size(); ++at) {
      const char c = text[at];
      if (c == '\\' && at + 1 < text.size() && (text[at + 1] == '"' || text[at + 1] == '\\')) {
        word += text[++at];
      } else if (c == '"') {
        closed = true;
        ++at;
        break;
      } else {
        word += c;
      }
    }
  }
  const size_t start = at;
  while (at < text.size() && !IsGap(text[at])) ++at;
  word.append(text.substr(start, at - start));
  return closed;
}

// The first word of `text` into `first` and the words after it into `words`, in order,
// parted by runs of white space; the strings keep their storage from the statement
// before, as most statements have a like number of words. The index among `words` of a
// quoted word left open, or -1.
int SplitWords(std::string_view text, std::string& first, std::vector<std::string>& words) {
  size_t count = 0;
  size_t at = 0;
  int unclosed = -1;
  first.clear();
  for (bool is_first = true;; is_first = false) {
    while (at < text.size() && IsGap(text[at])) ++at;
    if (at == text.size()) break;
    if (is_first) {
      // The verb is never quoted.
      const size_t start = at;
      while (at < text.size() && !IsGap(text[at])) ++at;
      first.assign(text.substr(start, at - start));
      continue;
    }
    if (count == words.size()) words.emplace_back();
    if (!NextWord(text, at, words[count])) unclosed = int(count);
    ++count;
  }
  words.resize(count);
  return unclosed;
}

// The job file at `path`, opened for reading as JobScriptReader says; -1 with why in `why`
// (the system's text, or the refusal naming the entry, whose it is and its mode).
int OpenJobFile(const std::string& path, std::string* why) {
  win::WalkedPath at;
  if (std::string refused = win::WalkToLastEntry(path, &at); !refused.empty()) {
    *why = errno == EACCES ? refused : std::strerror(errno);
    return -1;
  }
  // A link of /proc to a descriptor of this process: the user's own input, as a shell hands it.
  if (at.magic) {
    const int fd = openat(at.folder.fd(), at.name.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) *why = std::strerror(errno);
    return fd;
  }
  struct stat named {}, folder {}, held {};
  if (fstatat(at.folder.fd(), at.name.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0 || fstat(at.folder.fd(), &folder) != 0) {
    *why = std::strerror(errno);
    return -1;
  }
  if (std::string refused = win::WhyEntryRefused(at.shown, folder, named, win::EntryUse::kRead); !refused.empty()) {
    *why = refused;
    return -1;
  }
  // Waited on when it is a FIFO, as a pipe is; taken only while it is the entry judged.
  const int fd = openat(at.folder.fd(), at.name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    *why = std::strerror(errno);
    return -1;
  }
  if (fstat(fd, &held) != 0 || held.st_dev != named.st_dev || held.st_ino != named.st_ino) {
    *why = at.shown + " was replaced by another entry as it was opened";
    close(fd);
    return -1;
  }
  return fd;
}

// The next line of `in` into `line`, its newline left out; false at the end or on an error.
bool ReadLine(std::FILE* in, std::string& line) {
  char* text = nullptr;
  size_t capacity = 0;
  const ssize_t n = getline(&text, &capacity, in);
  if (n >= 0) {
    line.assign(text, size_t(n));
    if (!line.empty() && line.back() == '\n') line.pop_back();
  }
  std::free(text);
  return n >= 0;
}

}  // namespace

JobScriptReader::JobScriptReader(const std::string& path) : path_(path) {
  const int fd = OpenJobFile(path, &open_error_);
  in_ = fd < 0 ? nullptr : fdopen(fd, "r");
  if (fd >= 0 && !in_) {
    open_error_ = std::strerror(errno);
    close(fd);
  }
}

JobScriptReader::~JobScriptReader() {
  if (in_) std::fclose(in_);
}

bool JobScriptReader::Open(std::string& error) const {
  if (in_) return true;
  error = "cannot open " + path_ + (open_error_.empty() ? std::string() : ": " + open_error_);
  return false;
}

bool JobScriptReader::Next(Statement& out, std::string& error) {
  error.clear();
  std::string& line = line_;
  errno = 0;
  while (in_ && ReadLine(in_, line)) {
    ++number_;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const size_t start = line.find_first_not_of(" \t");
    if (start == std::string::npos || line[start] == '#') continue;
    out.line = number_;
    // The verb is the first word, found as the words are: past any white space.
    out.unclosed = SplitWords(std::string_view(line).substr(start), out.verb, out.words);
    const size_t after = line.find_first_not_of(" \t", start + out.verb.size());
    if (after != std::string::npos) out.rest.assign(line, after);
    else out.rest.clear();
    return true;
  }
  if (in_ && std::ferror(in_))
    error = "cannot read " + path_ + " after line " + std::to_string(number_) +
            (errno ? std::string(": ") + std::strerror(errno) : std::string());
  return false;
}

}  // namespace printjob
