// GetFile: the output PDF's path, from the automated run's variables or a save dialog.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "automation.h"
#include "messages.h"
#include "outpicker.h"
#include "path_parts.h"
#include "win/dialogs.h"
#include "win/environment.h"
#include "win/errors.h"
#include "win/files.h"
#include "win/private_folder.h"
#include "win/registry.h"
#include "win/text.h"
#include "win/ui.h"

namespace outpicker {
namespace {

constexpr char16_t kProductKey[] = u"SOFTWARE\\NORVANE\\Foliant\\2.0\\";
constexpr char kSavePathValue[] = "PDFSavePath";
constexpr size_t kDialogBufferSize = 512;

// Characters a file name cannot hold become '_'.
std::string DefaultName(std::string_view documentName) {
  std::string name(documentName);
  for (char& c : name)
    if (std::strchr("|?:\\;/,<>*\"", c) && c != '\0') c = '_';
  return name;
}

bool CopyPath(const std::string& path, char* outPath) {
  if (path.size() + 1 > OUTPICKER_PATH_CAPACITY) return false;
  std::memcpy(outPath, path.c_str(), path.size() + 1);
  return true;
}

// The automatic name of an automated run, or nullopt when the run asks for the dialog.
// A count or path that names no file is an empty name, with a note saying why.
std::optional<std::string> AutomaticName(std::vector<AutomationNote>& notes) {
  if (!AutomationOn() || SaveAsRequested()) return std::nullopt;
  auto folder = EnvText("PDF_FOLDER");
  auto count = EnvNumber("PDF_COUNT");
  if (!folder || !count) return std::nullopt;
  // A negative count, or one whose successor does not fit, names no file.
  if (*count < 0 || *count == std::numeric_limits<long long>::max()) {
    notes.push_back({OUTPICKER_NOTE_NO_FILE, "PDF_COUNT=" + std::to_string(*count) +
                                                 (*count < 0 ? " is below 0" : " has no next number") +
                                                 ", so no file is named"});
    return std::string();
  }
  char number[32];
  std::snprintf(number, sizeof number, "_%03lld.pdf", *count);
  // A count of 0 sends every document to one file.
  std::string path = *folder + (*count == 0 ? ".pdf" : number);
  // Every automatic name, numbered or not, fits the path the driver takes, or names no file.
  if (path.size() + 1 > OUTPICKER_PATH_CAPACITY) {
    notes.push_back({OUTPICKER_NOTE_NO_FILE, "the automatic name " + path + " is longer than " +
                                                 std::to_string(OUTPICKER_PATH_CAPACITY - 1) +
                                                 " bytes, so no file is named"});
    return std::string();
  }
  if (*count == 0) return path;
  std::string next = std::to_string(*count + 1);
  win::SetEnvironmentVariable("PDF_COUNT", next.c_str());
  return path;
}

// "PDFSavePath" when it names an existing entry, else the documents folder.
std::string InitialFolder() {
  win::RegKeyHolder key;
  if (win::RegOpenKey(win::Hive::kCurrentUser, kProductKey, key.out()) == win::kErrorSuccess) {
    char folder[kDialogBufferSize];
    if (win::RegQueryStringA(key.get(), kSavePathValue, folder, sizeof folder, nullptr) ==
            win::kErrorSuccess &&
        folder[0] && win::PathExists(folder)) {
      return folder;
    }
  }
  char documents[kDialogBufferSize];
  return win::GetDocumentsFolder(documents, sizeof documents) ? documents : "";
}

// The documents folder lies in HOME unless PP_DOCUMENTS_DIR names another: when `folder`
// is that default and HOME itself is missing, what the user must change is HOME or the
// place the PDF goes, which this says; otherwise nothing.
std::string MissingHome(const std::string& folder) {
  if (!EnvText("PP_DOCUMENTS_DIR").value_or("").empty()) return "";
  const auto home = EnvText("HOME");
  struct stat st {};
  if (!home || home->empty() || stat(home->c_str(), &st) == 0) return "";
  std::string documents = PosixPath(*home + "/Documents");
  if (documents != folder && documents != folder + "/") return "";
  return ": HOME (" + *home + ") does not exist; set PP_DOCUMENTS_DIR to the folder the save dialog should "
         "offer, or name the file with PDF_AUTO=1, PDF_FOLDER and PDF_COUNT";
}

// Why the chosen file cannot be written, tested without making, changing or removing
// anything; empty when it can. An existing file must open for writing, a new one needs a
// folder this user may write in. In a sticky folder the PDF library keeps the rule of such
// folders, and so does the dialog: another user's link there (as in /tmp) is not followed,
// and another user's file is not replaced, whatever its mode.
std::string WhyCannotCreate(const std::string& chosen) {
  const std::string path = PosixPath(chosen);
  std::string folder = FolderOf(path);
  if (folder.empty()) folder = ".";
  if (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  struct stat entry {}, here {};
  if (lstat(path.c_str(), &entry) == 0) {
    if (stat(folder.c_str(), &here) != 0) return "the folder " + folder + " cannot be reached";
    const win::EntryUse use = S_ISLNK(entry.st_mode) ? win::EntryUse::kFollow : win::EntryUse::kReplace;
    if (std::string refused = win::WhyEntryRefused(path, here, entry, use); !refused.empty()) return refused;
  }
  // Looked at, never opened: the PDF library makes the document and opens what is there
  // through the gate.
  struct stat file {};
  if (stat(path.c_str(), &file) == 0) {
    if (!S_ISREG(file.st_mode)) return path + " is " + win::KindOfEntry(file.st_mode) + ", not a file";
    if (faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) == 0) return "";
    const int error = errno;
    if (error == EACCES) return win::WhyFileNotWritable(path, file);
    return path + " cannot be written (" + std::strerror(error) + ")";
  }
  if (errno != ENOENT) return path + " cannot be written (" + std::strerror(errno) + ")";
  if (stat(folder.c_str(), &here) != 0 || !S_ISDIR(here.st_mode))
    return "the folder " + folder + " does not exist and cannot be made" + MissingHome(folder);
  if (faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) != 0)
    return "the folder " + folder + " cannot be written by this user";
  return "";
}

// Looked at, never opened: a FIFO at the name must not hold the dialog.
bool FileExists(const char* path) {
  struct stat st {};
  return stat(PosixPath(path).c_str(), &st) == 0;
}

// Asks before an existing file is chosen, unless the caller asked for no question.
int SaveDialogHookProc(win::FileDialog* dialog, win::DialogNotification notification,
                       const char* path) {
  if (notification != win::DialogNotification::kFileOk || !path) return 0;
  bool noPrompt = *static_cast<const bool*>(dialog->hookData);
  if (noPrompt || !FileExists(path)) return 0;
  std::u16string text = win::ToUtf16(path) + Message(kHasBeenUsedCoverIt);
  int answer = win::MessageBox(text.c_str(), Message(kSaveAs).c_str(),
                               win::kMbYesNo | win::kMbIconWarning);
  return answer == win::kIdYes ? 0 : 1;
}

void RememberFolder(const std::string& path) {
  win::RegKeyHolder key;
  if (win::RegCreateKey(win::Hive::kCurrentUser, kProductKey, key.out()) == win::kErrorSuccess)
    win::RegSetStringA(key.get(), kSavePathValue, FolderOf(path).c_str());
}

int ChooseByDialog(const char* documentName, char* outPath, bool noPrompt) {
  std::string name = DefaultName(documentName ? documentName : "");
  for (;;) {
    char file[kDialogBufferSize] = {};
    std::string proposed = JoinFolder(InitialFolder(), name);
    std::memcpy(file, proposed.data(), std::min(proposed.size(), sizeof file - 1));

    win::FileDialog dialog;
    dialog.file = file;
    dialog.fileCapacity = sizeof file;
    dialog.filterName = "PDF Files (*.pdf)";
    dialog.filterPattern = "*.pdf";
    dialog.defaultExtension = "pdf";
    dialog.flags = win::kOfnExplorer | win::kOfnEnableHook;
    dialog.hook = SaveDialogHookProc;
    dialog.hookData = &noPrompt;
    if (!win::GetSaveFileName(&dialog)) return 1;

    std::string chosen = file;
    const std::string why = chosen.size() + 1 <= OUTPICKER_PATH_CAPACITY
                                ? WhyCannotCreate(chosen)
                                : "the path is longer than " + std::to_string(OUTPICKER_PATH_CAPACITY - 1) + " bytes";
    if (why.empty()) {
      CopyPath(chosen, outPath);
      RememberFolder(chosen);
      return 0;
    }
    // The fixed message first, then what stands in the way, so the user knows what to change.
    std::u16string text = Message(kFileInUse) + win::ToUtf16(chosen) + u"\n" + win::ToUtf16(why);
    win::MessageBox(text.c_str(), Message(kSaveAsPdfFile).c_str(), win::kMbOk | win::kMbIconError);
    // Nobody answered the dialog: showing it again would offer the same file forever.
    if (dialog.unattended) {
      SetFileNote("the PDF cannot be made at " + chosen + ": " + why);
      return 1;
    }
  }
}

}  // namespace
}  // namespace outpicker

using namespace outpicker;

extern "C" int GetFile(const char* documentName, char* outPath, int noOverwritePrompt) {
  try {
    SetFileNote("");
    if (!outPath) return 1;
    std::vector<AutomationNote> notes = AutomationNotes();
    const auto automatic = AutomaticName(notes);
    TellNotes(notes);
    if (automatic) {
      if (automatic->empty() || !CopyPath(*automatic, outPath)) {
        SetFileNote(notes.empty() ? "no file is named" : notes.back().text);
        return 1;
      }
      WriteAutomationValue("GetFile", "0");
      return 0;
    }
    return ChooseByDialog(documentName, outPath, noOverwritePrompt != 0);
  } catch (...) {
    return 1;
  }
}
