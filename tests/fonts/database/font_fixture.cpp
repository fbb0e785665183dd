/*
 * Builds the on-disk font setup the service tests run against: a temporary directory holding a
 * fonts folder of symbolic links to installed fonts, with font-config.xml beside it. Standard
 * links a fixed font set and writes a configuration that excludes one file and declares two
 * aliases. Activate resets the global font system so that its next initialisation reads that
 * configuration.
 */
#include "font_fixture.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>

#include "database/font_system.h"
#include "winfonts.h"

namespace fontdb_test {

const char* const kDejaVu[4] = {
    "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf",
    "/usr/share/fonts/truetype/dejavu/DejaVuSans-Oblique.ttf",
    "/usr/share/fonts/truetype/dejavu/DejaVuSans-BoldOblique.ttf"};
const char* const kLiberationSansBold = "/usr/share/fonts/truetype/liberation/LiberationSans-Bold.ttf";
const char* const kIpaGothic = "/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf";
const char* const kWqyZenHei = "/usr/share/fonts/truetype/wqy/wqy-zenhei.ttc";
const char* const kDejaVuMono = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf";

FontFixture::FontFixture() : folder(dir.file("fonts")), config(dir.file("font-config.xml")) {
  // The result is not checked; a missing folder shows up later when Link cannot create its links.
  mkdir(folder.c_str(), 0755);
}

void FontFixture::Link(const std::string& path, const std::string& name) {
  // Without a '/', rfind gives npos and npos + 1 wraps to 0, so the whole path becomes the name.
  std::string target = folder + "/" + (name.empty() ? path.substr(path.rfind('/') + 1) : name);
  // A failed link is recorded as a non-fatal test failure and the fixture carries on.
  if (symlink(path.c_str(), target.c_str()) != 0) ADD_FAILURE() << "cannot link " << path;
}

void FontFixture::WriteConfig(const std::string& body) {
  // trunc replaces any earlier configuration. The body goes inside the font-config root element.
  std::ofstream(config, std::ios::trunc) << "<?xml version='1.0' encoding='UTF-8'?>\n<font-config>" << body
                                         << "</font-config>\n";
}

void FontFixture::Standard() {
  for (const char* f : kDejaVu) Link(f);
  Link(kLiberationSansBold);
  Link(kIpaGothic);
  Link(kWqyZenHei);
  Link(kDejaVuMono);
  // FONTDB_HEAVY_FONT is linked under its own file name like the rest.
  Link(FONTDB_HEAVY_FONT);
  // Registry lists are turned off. The mono file and the collection are named in other letter
  // cases than on disk, so these rules rely on case-insensitive matching.
  WriteConfig("<windows-registry reference='disable'/>"
              "<font-folder path='" + folder + "'>"
              "  <font-exclude file='dejavusansmono.ttf'/>"
              "  <font-alias file='WQY-ZENHEI.TTC' entry='2'>"
              "    <alias family-name='My Mono' weight='700' italic='TRUE'/>"
              "  </font-alias>"
              "  <font-alias file='DejaVuSans.ttf'>"
              "    <alias family-name='Slanted' italic='true'/>"
              "  </font-alias>"
              "</font-folder>");
}

void UseConfig(const std::string& path) {
  // The system is reset and registry entries cleared before a handle is constructed from path. The
  // handle is a local discarded at once; only its construction matters.
  zuf::CFS_FontSystem::ResetForTests();
  winfonts::RegistryClear();
  zuf::CFS_FontInfo named(path.c_str());
}

void FontFixture::Activate() { UseConfig(config); }

}  // namespace fontdb_test
