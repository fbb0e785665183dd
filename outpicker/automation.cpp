// The automated run's environment and INI file, and the two exports that only report.
#include "automation.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "outpicker.h"
#include "win/environment.h"
#include "win/profile.h"
#include "win/shell.h"
#include "win/text.h"

namespace outpicker {

std::optional<std::string> EnvText(const char* name) {
  size_t needed = win::GetEnvironmentVariable(name, nullptr, 0);
  if (needed == 0) return std::nullopt;
  std::vector<char> buffer(needed);
  size_t n = win::GetEnvironmentVariable(name, buffer.data(), buffer.size());
  return std::string(buffer.data(), n);
}

std::optional<long long> EnvNumber(const char* name) {
  auto text = EnvText(name);
  if (!text) return std::nullopt;
  return std::strtoll(text->c_str(), nullptr, 10);
}

bool AutomationOn() { return EnvNumber("PDF_AUTO").value_or(0) == 1; }

bool SaveAsRequested() { return EnvNumber("PDF_SAVEAS").value_or(0) != 0; }

namespace {

// Each thread's note of its last GetFile (GetFileNote), held for the process: a
// thread-local in a library loaded by name allocates at a thread's first use, and the
// loader ends the process when that fails. A thread's entry goes with an empty note.
struct FileNotes {
  std::mutex mutex;
  std::map<std::thread::id, std::string> by_thread;
};

FileNotes& TheFileNotes() {
  static FileNotes notes;
  return notes;
}

// Why a report of this process did not reach the automation file: the first such failure.
struct AutomationFileNote {
  std::mutex mutex;
  std::string text;
};

AutomationFileNote& FileNote() {
  static AutomationFileNote note;
  return note;
}

}  // namespace

namespace {

void WriteAutomationEntries(const std::vector<std::pair<const char*, const char*>>& entries) {
  const auto ini = EnvText("PDF_INI");
  if (!ini) return;
  std::string why;
  if (win::WriteProfileStrings("Driver", entries, ini->c_str(), &why)) return;
  // A run whose reports are lost is told so, once, as a run's other notes are; the host
  // learns it too (GetAutomationNote).
  AutomationFileNote& note = FileNote();
  std::lock_guard<std::mutex> guard(note.mutex);
  if (!note.text.empty()) return;
  note.text = "no report is written to PDF_INI: " + (why.empty() ? *ini + " cannot be written" : why);
  std::fprintf(stderr, "outpicker: %s\n", note.text.c_str());
}

}  // namespace

void WriteAutomationValue(const char* key, const std::string& value) { WriteAutomationEntries({{key, value.c_str()}}); }

void WriteAutomationReport(int code, const std::string& info) {
  // The code and its text in one replacement of the file, so a reader never finds one
  // report's code beside another's text.
  const std::string number = std::to_string(code);
  WriteAutomationEntries({{"ErrCode", number.c_str()}, {"ErrInfo", info.c_str()}});
}

namespace {

// Whether the text is a decimal number as a person writes one: an optional sign and digits.
bool PlainNumber(const std::string& text) {
  const size_t digits = text.find_first_not_of("+-") == 1 ? 1 : 0;
  return text.size() > digits && text.find_first_not_of("0123456789", digits) == std::string::npos;
}

void NoteNumber(std::vector<AutomationNote>& notes, const char* name) {
  const auto text = EnvText(name);
  if (!text || PlainNumber(*text)) return;
  notes.push_back({OUTPICKER_NOTE_NOT_A_NUMBER, std::string(name) + "=\"" + *text + "\" is not a number: taken as " +
                                                    std::to_string(EnvNumber(name).value_or(0))});
}

void NoteUnused(std::vector<AutomationNote>& notes, const char* name, const std::string& because) {
  if (EnvText(name)) notes.push_back({OUTPICKER_NOTE_NOT_USED, std::string(name) + " is set but not used: " + because});
}

}  // namespace

std::vector<AutomationNote> AutomationNotes() {
  std::vector<AutomationNote> notes;
  NoteNumber(notes, "PDF_AUTO");
  if (!AutomationOn()) {
    if (!EnvText("PDF_AUTO")) return notes;
    for (const char* name : {"PDF_FOLDER", "PDF_COUNT", "PDF_SAVEAS", "PDF_INI"})
      NoteUnused(notes, name, "PDF_AUTO is not 1, so the run is not automated");
    return notes;
  }
  NoteNumber(notes, "PDF_SAVEAS");
  if (SaveAsRequested()) {
    for (const char* name : {"PDF_FOLDER", "PDF_COUNT"})
      NoteUnused(notes, name, "PDF_SAVEAS asks for the save dialog");
    return notes;
  }
  const bool folder = EnvText("PDF_FOLDER").has_value(), count = EnvText("PDF_COUNT").has_value();
  if (folder && !count) NoteUnused(notes, "PDF_FOLDER", "PDF_COUNT is not set, so the save dialog chooses the file");
  if (count && !folder) NoteUnused(notes, "PDF_COUNT", "PDF_FOLDER is not set, so the save dialog chooses the file");
  if (folder && count) NoteNumber(notes, "PDF_COUNT");
  return notes;
}

void TellNotes(const std::vector<AutomationNote>& notes) {
  for (const AutomationNote& note : notes) {
    std::fprintf(stderr, "outpicker: %s\n", note.text.c_str());
    if (AutomationOn()) {
      WriteAutomationReport(note.code, note.text);
    }
  }
}

void SetFileNote(const std::string& text) {
  FileNotes& notes = TheFileNotes();
  std::lock_guard<std::mutex> guard(notes.mutex);
  if (text.empty()) notes.by_thread.erase(std::this_thread::get_id());
  else notes.by_thread[std::this_thread::get_id()] = text;
}

}  // namespace outpicker

using namespace outpicker;

namespace {

// A note handed to the caller: cut to `capacity` with the terminator; the capacity it needs.
size_t CopyNote(const std::string& note, char* text, size_t capacity) {
  if (text && capacity) {
    const size_t count = std::min(note.size(), capacity - 1);
    std::memcpy(text, note.data(), count);
    text[count] = '\0';
  }
  return note.size() + 1;
}

}  // namespace

extern "C" size_t GetFileNote(char* text, size_t capacity) {
  FileNotes& notes = TheFileNotes();
  std::lock_guard<std::mutex> guard(notes.mutex);
  const auto found = notes.by_thread.find(std::this_thread::get_id());
  return CopyNote(found == notes.by_thread.end() ? std::string() : found->second, text, capacity);
}

extern "C" size_t GetAutomationNote(char* text, size_t capacity) {
  AutomationFileNote& note = FileNote();
  std::lock_guard<std::mutex> guard(note.mutex);
  return CopyNote(note.text, text, capacity);
}

extern "C" int SetDriverErrInfo(int code, const char16_t* text) {
  try {
    if (AutomationOn()) {
      WriteAutomationReport(code, win::ToUtf8(text ? text : u""));
    }
  } catch (...) {
  }
  return code;
}

extern "C" int OpenPDFfile(const char* path) {
  try {
    if (AutomationOn()) {
      WriteAutomationValue("OpenPDF", "0");
      if (!SaveAsRequested()) return 0;
    }
    return win::ShellOpen(path) <= 32 ? 1 : 0;
  } catch (...) {
    return 1;
  }
}
