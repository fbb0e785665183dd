// A print job as a list of statements, one a line (the format is in FORMAT.md).
#pragma once
#include <cstdio>
#include <string>
#include <vector>

namespace printjob {

struct Statement {
  int line = 0;
  std::string verb;
  std::vector<std::string> words;  // the words after the verb, quoted ones unquoted
  std::string rest;                // everything after the verb, as written
  // The word whose opening double quote has no closing one (it runs to the line's end),
  // or -1.
  int unclosed = -1;
};

// Reads a job file one statement at a time, so that a job of any length is played in
// the memory of its longest line.
class JobScriptReader {
 public:
  // Opens the job file as every file a job names is judged (win::WalkToLastEntry, then
  // win::WhyEntryRefused for reading): no folder on the way or link another user may change,
  // and no file of another user's in a folder others may write in. Being the user's own
  // input, a FIFO or pipe of theirs (a shell's /dev/fd/N) is read too, waited on as any.
  explicit JobScriptReader(const std::string& path);
  ~JobScriptReader();
  JobScriptReader(const JobScriptReader&) = delete;
  JobScriptReader& operator=(const JobScriptReader&) = delete;
  // False with a message when the file cannot be opened.
  bool Open(std::string& error) const;
  // The next statement; false at the end of the file, or with a message in `error`
  // when the file cannot be read on.
  bool Next(Statement& out, std::string& error);

 private:
  std::string path_;
  std::FILE* in_ = nullptr;
  std::string open_error_;  // why the job file did not open
  std::string line_;  // the line being read, kept for its storage
  int number_ = 0;
};

}  // namespace printjob
