// winservices: stands in for the Windows services that the printer driver and the
// output-file library call: the registry, loading libraries by path and binding their
// exports by name, module names, the temporary folder and unique temporary names, the
// documents folder, the environment, INI files, the shell's "open" verb, message boxes,
// the save and open dialogs and the colour chooser, string resources in the user
// interface language, the system's default locale, the thread's last error and critical
// sections.
//
// Everything runs headless: message boxes and dialogs take their answers from a queue
// that a host program or a test fills (win/ui.h), and every message box is written to
// standard error and kept in a record that tests read.
//
// Environment variables of the layer itself:
//   PP_REGISTRY_FILE  the registry file (default $XDG_CONFIG_HOME or ~/.config, then
//                     "pdfprinter/registry.txt")
//   PP_SHELL_OPEN     "0" turns the shell's "open" verb off (it is off whenever CI=true)
//   PP_UI_LANGUAGE    "en", "ja" or "zh" (default from LC_ALL, LC_MESSAGES or LANG)
//   PP_UI_ANSWERS     a file of answers put on the queue at first use, one a line
//   PP_DOCUMENTS_DIR  the documents folder (default $HOME/Documents)
#pragma once

#include "win/api.h"
#include "win/dialogs.h"
#include "win/environment.h"
#include "win/errors.h"
#include "win/files.h"
#include "win/locale.h"
#include "win/module.h"
#include "win/profile.h"
#include "win/registry.h"
#include "win/shell.h"
#include "win/strings.h"
#include "win/sync.h"
#include "win/text.h"
#include "win/ui.h"
