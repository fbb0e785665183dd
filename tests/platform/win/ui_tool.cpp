// ui_tool <proposed path>: a Yes/No box, a save dialog and the colour chooser, as a
// host program would show them; prints the answers it got.
#include <cstdio>
#include <cstring>

#include "win/dialogs.h"
#include "win/ui.h"

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  std::printf("answer %d\n", win::MessageBoxA("Cover it?", "Save as", win::kMbYesNo));
  char file[512] = {};
  std::strncpy(file, argv[1], sizeof file - 1);
  win::FileDialog dialog;
  dialog.file = file;
  dialog.fileCapacity = sizeof file;
  if (win::GetSaveFileName(&dialog)) std::printf("saved %s\n", file);
  win::ColorDialog colour;
  if (win::ChooseColor(&colour)) std::printf("colour %06X\n", colour.rgbResult);
  return 0;
}
