// The dialogs of the settings program: a settings file name, a picture file, a colour.
#include <cstdio>
#include <string>

#include "messages.h"
#include "outpicker.h"
#include "path_parts.h"
#include "win/dialogs.h"
#include "win/files.h"
#include "win/text.h"
#include "win/ui.h"

namespace outpicker {
namespace {

// A settings name must not replace a file without asking, nor hide a file of the same
// name in the "Settings" folder beside the chosen folder.
int SettingsDialogHookProc(win::FileDialog*, win::DialogNotification notification,
                           const char* path) {
  if (notification != win::DialogNotification::kFileOk || !path) return 0;
  if (win::PathExists(path)) {
    int answer = win::MessageBox(Message(kCoverIt).c_str(), Message(kSaveAs).c_str(),
                                 win::kMbYesNo | win::kMbIconWarning);
    return answer == win::kIdYes ? 0 : 1;
  }
  std::string folder = FolderOf(path);
  if (!folder.empty()) folder.pop_back();
  std::string parent = FolderOf(folder);
  if (!parent.empty() && win::PathExists((parent + "Settings/" + FileNameOf(path)).c_str())) {
    win::MessageBox(Message(kNameUsedInSettings).c_str(), Message(kSaveAs).c_str(),
                    win::kMbOk | win::kMbIconWarning);
    return 1;
  }
  return 0;
}

}  // namespace
}  // namespace outpicker

extern "C" int GetSettingFile(void*, void*, win::FileDialog* dialog) {
  if (!dialog) return 1;
  dialog->hook = outpicker::SettingsDialogHookProc;
  dialog->flags = win::kOfnExplorer | win::kOfnEnableHook;
  return win::GetSaveFileName(dialog) ? 0 : 1;
}

extern "C" int GetExistPictureFile(void*, win::FileDialog* dialog) {
  return win::GetOpenFileName(dialog) ? 1 : 0;
}

extern "C" int GetColorPattern(win::ColorDialog* dialog) {
  return win::ChooseColor(dialog) || win::CommDlgExtendedError() == 0 ? 1 : 0;
}
