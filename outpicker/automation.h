// The automated run: its environment variables and its INI file.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace outpicker {

// The value of an environment variable, or nullopt when it is not set.
std::optional<std::string> EnvText(const char* name);
// The variable read as a decimal number (C library rule: leading digits, else 0), or
// nullopt when it is not set.
std::optional<long long> EnvNumber(const char* name);

// PDF_AUTO is 1.
bool AutomationOn();
// PDF_SAVEAS is set to a non-zero number.
bool SaveAsRequested();

// Writes key = value into section "Driver" of the PDF_INI file, when PDF_INI is set. A
// file that is refused (a FIFO, another user's file or link) or cannot be written is said
// on standard error once a process and kept for GetAutomationNote.
void WriteAutomationValue(const char* key, const std::string& value);
// Writes ErrCode = code and ErrInfo = info as WriteAutomationValue writes one key, both in
// one replacement of the file.
void WriteAutomationReport(int code, const std::string& info);

// What the run's automation variables do not do as they say: one set but not used, or a
// number that is none (OUTPICKER_NOTE_* codes).
struct AutomationNote {
  int code;
  std::string text;
};
// The notes on the variables as GetFile reads them now.
std::vector<AutomationNote> AutomationNotes();
// Says each note on standard error and, in an automated run, hands its code and text to
// the automation file as a report ("ErrCode", "ErrInfo").
void TellNotes(const std::vector<AutomationNote>& notes);

// Why the calling thread's last GetFile named no file other than a cancel, for the driver
// (GetFileNote); empty after a cancel or a name.
void SetFileNote(const std::string& text);

}  // namespace outpicker
