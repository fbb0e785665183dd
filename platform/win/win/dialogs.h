// The common save and open dialogs with their hook, and the colour chooser.
//
// Headless: a dialog takes the next dialog answer from the queue of win/ui.h (a path or
// Cancel). With no dialog answer queued, the save dialog accepts its proposed name
// in its initial folder and the open and colour dialogs are cancelled. When the hook
// keeps a dialog open, the next queued answer is taken; with none left the dialog is
// cancelled, since nobody is there to choose another name.
#pragma once

#include <cstddef>
#include <cstdint>

#include "win/api.h"

namespace win {

// Flags of FileDialog::flags, as the system's.
enum FileDialogFlags : uint32_t {
  kOfnOverwritePrompt = 0x2,
  kOfnEnableHook = 0x20,
  kOfnFileMustExist = 0x1000,
  kOfnExplorer = 0x80000,
};

// Notifications a dialog hook receives.
enum class DialogNotification { kInit, kFileOk };

struct FileDialog;

// Called for each notification; `path` is the chosen file at kFileOk. A non-zero
// result at kFileOk keeps the dialog open (the system's "message result" answer).
using FileDialogHook = int (*)(FileDialog* dialog, DialogNotification notification,
                               const char* path);

struct FileDialog {
  void* owner = nullptr;                 // the owner window; unused headless
  char* file = nullptr;                  // in: proposed path or name; out: the chosen path
  size_t fileCapacity = 0;               // bytes of `file`, terminator included
  const char* initialFolder = nullptr;   // folder of a proposed name without one
  const char16_t* title = nullptr;
  const char* filterName = nullptr;      // "PDF Files (*.pdf)"
  const char* filterPattern = nullptr;   // "*.pdf"
  const char* defaultExtension = nullptr;  // appended to a name without an extension
  uint32_t flags = 0;
  FileDialogHook hook = nullptr;         // called when kOfnEnableHook is set
  void* hookData = nullptr;              // for the hook's own use
  bool unattended = false;               // out: answered by the default, not the queue
};

// True when a file was chosen (written to dialog->file); false on cancel or failure,
// with the reason in CommDlgExtendedError.
WINSVC_API bool GetSaveFileName(FileDialog* dialog) noexcept;
WINSVC_API bool GetOpenFileName(FileDialog* dialog) noexcept;

enum ColorDialogFlags : uint32_t { kCcRgbInit = 0x1, kCcFullOpen = 0x2 };

struct ColorDialog {
  void* owner = nullptr;
  uint32_t rgbResult = 0;  // in with kCcRgbInit: the initial colour; out: the chosen one
  uint32_t* customColors = nullptr;  // 16 entries, may be null
  uint32_t flags = 0;
};

// True when a colour was chosen.
WINSVC_API bool ChooseColor(ColorDialog* dialog) noexcept;

// The reason the last dialog of this thread failed: 0 after a cancel or success,
// kCdErrBufferTooSmall when the chosen path did not fit, kCdErrInitialization for a bad
// record.
enum CommonDialogError : uint32_t {
  kCdErrInitialization = 0x0002,
  kCdErrBufferTooSmall = 0x3003,
};
WINSVC_API uint32_t CommDlgExtendedError() noexcept;

}  // namespace win
