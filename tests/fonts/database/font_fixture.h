// A font folder of installed Debian fonts with a font-config.xml beside it.
#pragma once
#include <string>
#include <vector>

#include "fontwell.h"
#include "temp_dir.h"

namespace fontdb_test {

// Installed fonts the fixture links into its folder.
extern const char* const kDejaVu[4];
extern const char* const kLiberationSansBold;
extern const char* const kIpaGothic;
extern const char* const kWqyZenHei;
extern const char* const kDejaVuMono;  // excluded by the configuration

struct FontFixture {
  pptest::TempDir dir;
  std::string folder;  // dir/fonts
  std::string config;  // dir/font-config.xml
  FontFixture();
  // Links `path` into the folder under `name` (its own name when empty).
  void Link(const std::string& path, const std::string& name = "");
  // The standard fixture: DejaVu Sans (4 faces), Liberation Sans Bold, IPAGothic, the
  // WenQuanYi collection, DejaVu Sans Mono (excluded), the "ZZ Heavy" font, with
  // aliases "My Mono" (collection face 2, 700 italic) and "Slanted" (DejaVu Sans,
  // italic), registry lists off.
  void Standard();
  void WriteConfig(const std::string& body);
  // The font system forgets everything; the next call initialises from `config`.
  void Activate();
};

// Resets the font system and names the configuration file for the next initialisation.
void UseConfig(const std::string& path);

}  // namespace fontdb_test
