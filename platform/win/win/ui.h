// Message boxes and the answer queue of the headless user interface.
//
// Nobody sits in front of this system: a message box writes its caption and text to
// standard error, keeps them in a record, and takes its answer from the queue (the
// default button when the queue holds no button answer). The save, open and colour
// dialogs (win/dialogs.h) take their answers from the same queue. A host program or a
// test fills it; PP_UI_ANSWERS names a file whose lines are queued at first use:
//   ok | cancel | yes | no        a button
//   path <path>                   a file chosen in a dialog (relative to its folder)
//   dialog-cancel                 a dialog closed with Cancel
//   color <RRGGBB>                a colour chosen in the colour dialog (hexadecimal)
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "win/api.h"

namespace win {

// Button sets, icons (or-ed with a button set) and answers, as the system's.
enum MessageBoxType : unsigned {
  kMbOk = 0x0,
  kMbOkCancel = 0x1,
  kMbYesNoCancel = 0x3,
  kMbYesNo = 0x4,
  kMbIconError = 0x10,
  kMbIconQuestion = 0x20,
  kMbIconWarning = 0x30,
  kMbIconInformation = 0x40,
};
enum DialogAnswer : int { kIdOk = 1, kIdCancel = 2, kIdYes = 6, kIdNo = 7 };

// Shows a message box; returns the answer. An answer that its buttons do not offer is
// skipped in favour of the default: OK for kMbOk and kMbOkCancel, Yes for the others.
WINSVC_API int MessageBox(const char16_t* text, const char16_t* caption,
                          unsigned type) noexcept;
// The same with UTF-8 texts.
WINSVC_API int MessageBoxA(const char* text, const char* caption, unsigned type) noexcept;

// One message box shown in this process.
struct MessageBoxRecord {
  std::u16string text;
  std::u16string caption;
  unsigned type = 0;
  int answer = 0;
};
WINSVC_API std::vector<MessageBoxRecord> MessageBoxLog();
WINSVC_API void ClearMessageBoxLog() noexcept;

// The answer queue, first in first out.
WINSVC_API void QueueButton(int answer) noexcept;         // kIdOk, kIdCancel, kIdYes, kIdNo
WINSVC_API void QueuePath(const char* path) noexcept;     // a dialog's chosen file
WINSVC_API void QueueDialogCancel() noexcept;             // a dialog closed with Cancel
WINSVC_API void QueueColor(uint32_t rgb) noexcept;        // red in bits 0-7, blue in 16-23
WINSVC_API void ClearAnswers() noexcept;
WINSVC_API size_t QueuedAnswerCount() noexcept;

}  // namespace win
