// The save and open dialogs and the colour chooser, answered from the queue.
#include "win/dialogs.h"

#include <cstring>
#include <string>

#include "answer_queue.h"
#include "internal.h"
#include "win/files.h"
#include "win/ui.h"

namespace win {
namespace {

using detail::Answer;

// This error is per thread and is read by CommDlgExtendedError. Each dialog resets it, and only
// Fail sets it, so a cancel leaves it at 0.
thread_local uint32_t dialog_error = 0;

// The trailing slash is kept: "/a/b.pdf" gives "/a/", and "b.pdf" gives "".
std::string FolderOf(const std::string& path) {
  size_t slash = path.find_last_of('/');
  return slash == path.npos ? std::string() : path.substr(0, slash + 1);
}

// A queued answer as a path: a bare or relative name lies in the dialog's folder.
std::string Resolve(const std::string& answer, const std::string& folder) {
  std::string path = detail::PosixPath(answer);
  // For example, the answer "out.pdf" with folder "/home/u/" gives "/home/u/out.pdf". An absolute
  // answer, or an empty folder, leaves the path as it is.
  if (!path.empty() && path.front() != '/' && !folder.empty()) {
    path = folder + (folder.back() == '/' ? "" : "/") + path;
  }
  return path;
}

// A name typed without an extension gets the default one.
std::string WithDefaultExtension(std::string path, const char* extension) {
  if (!extension || !*extension) return path;
  size_t slash = path.find_last_of('/');
  std::string name = slash == path.npos ? path : path.substr(slash + 1);
  // Only the last component is looked at. With extension "pdf", "/a.b/report" becomes
  // "/a.b/report.pdf", while "x.tar" is left unchanged.
  if (name.find('.') == name.npos) path += std::string(".") + extension;
  return path;
}

bool Fail(uint32_t code) {
  dialog_error = code;
  return false;
}

enum class DialogKind { kSave, kOpen };

// A check of the chosen file that keeps the dialog open: true accepts it.
bool AcceptsChoice(DialogKind kind, FileDialog* dialog, const std::string& path) {
  // Returning false sends the loop on to the next queued answer rather than ending the dialog.
  if (kind == DialogKind::kOpen && (dialog->flags & kOfnFileMustExist) && !PathExists(path.c_str())) {
    MessageBoxA((path + "\nFile not found.\nCheck the file name and try again.").c_str(), "Open",
                kMbOk | kMbIconWarning);
    return false;
  }
  if (kind == DialogKind::kSave && (dialog->flags & kOfnOverwritePrompt) &&
      PathExists(path.c_str())) {
    int answer = MessageBoxA((path + " already exists.\nDo you want to replace it?").c_str(),
                             "Confirm Save As", kMbYesNo | kMbIconWarning);
    // Any answer but Yes keeps the existing file and rejects this choice.
    if (answer != kIdYes) return false;
  }
  // A hook that returns nonzero for kFileOk rejects the choice.
  if ((dialog->flags & kOfnEnableHook) && dialog->hook &&
      dialog->hook(dialog, DialogNotification::kFileOk, path.c_str()) != 0) {
    return false;
  }
  return true;
}

bool RunFileDialog(DialogKind kind, FileDialog* dialog) {
  dialog_error = 0;
  if (!dialog || !dialog->file || dialog->fileCapacity == 0) return Fail(kCdErrInitialization);
  dialog->unattended = false;
  // strnlen bounds the read by the capacity, because the proposed name need not be terminated.
  std::string proposed = detail::PosixPath(
      std::string(dialog->file, strnlen(dialog->file, dialog->fileCapacity)));
  std::string folder = FolderOf(proposed);
  // initialFolder is used only when the proposed name carries no folder of its own.
  if (folder.empty() && dialog->initialFolder) folder = detail::PosixPath(dialog->initialFolder);
  if (!proposed.empty() && proposed.front() != '/') proposed = Resolve(proposed, folder);
  if ((dialog->flags & kOfnEnableHook) && dialog->hook)
    dialog->hook(dialog, DialogNotification::kInit, nullptr);

  // With nothing queued only the first showing of a save dialog takes its proposal:
  // when a check keeps the dialog open, nobody is there to choose again.
  bool may_default = kind == DialogKind::kSave && !proposed.empty();
  // Each rejected choice uses up one more answer. The loop ends on acceptance, on a dialog-cancel,
  // or when no path answer is left.
  for (;;) {
    std::string chosen;
    // A queued answer of another kind, such as a button, is left at the front and not taken here.
    if (auto answer = detail::TakeAnswer(Answer::Kind::kPath, Answer::Kind::kDialogCancel)) {
      if (answer->kind == Answer::Kind::kDialogCancel) return false;
      chosen = Resolve(answer->path, folder);
      dialog->unattended = false;
    } else if (may_default) {
      chosen = proposed;
      // unattended marks that the proposal was taken with no queued answer.
      dialog->unattended = true;
      may_default = false;
    } else {
      return false;
    }
    if (kind == DialogKind::kSave) chosen = WithDefaultExtension(chosen, dialog->defaultExtension);
    // An empty path, e.g. from "path " with nothing after it, is skipped like a rejected choice.
    if (chosen.empty() || !AcceptsChoice(kind, dialog, chosen)) continue;
    // Room is needed for the terminator as well; if it does not fit, nothing is copied.
    if (chosen.size() + 1 > dialog->fileCapacity) return Fail(kCdErrBufferTooSmall);
    detail::CopyOut<char>(chosen, dialog->file, dialog->fileCapacity);
    return true;
  }
}

}  // namespace

// Exceptions become an initialization failure, because this function is noexcept.
bool GetSaveFileName(FileDialog* dialog) noexcept {
  try {
    return RunFileDialog(DialogKind::kSave, dialog);
  } catch (...) {
    return Fail(kCdErrInitialization);
  }
}

bool GetOpenFileName(FileDialog* dialog) noexcept {
  try {
    return RunFileDialog(DialogKind::kOpen, dialog);
  } catch (...) {
    return Fail(kCdErrInitialization);
  }
}

bool ChooseColor(ColorDialog* dialog) noexcept {
  dialog_error = 0;
  if (!dialog) return Fail(kCdErrInitialization);
  try {
    auto answer = detail::TakeAnswer(Answer::Kind::kColor, Answer::Kind::kDialogCancel);
    if (!answer || answer->kind == Answer::Kind::kDialogCancel) return false;
    // The colour arrives already converted to the system order, with red in the low byte.
    dialog->rgbResult = answer->color;
    return true;
  } catch (...) {
    return Fail(kCdErrInitialization);
  }
}

uint32_t CommDlgExtendedError() noexcept { return dialog_error; }

}  // namespace win
