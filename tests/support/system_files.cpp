/*
 * Keeps one table of the files and folders outside the repository that tests open, each with the
 * Debian package that installs it. It answers two questions from that table: which package covers
 * a path, and which listed paths are absent. A listener is appended to the test framework at
 * static initialization. It checks once as the program starts, prints any absences to stderr, and
 * repeats them beside every failed assertion.
 */
#include "system_files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>

namespace pptest {

const std::vector<SystemFile>& SystemFiles() {
  // Built once on first call over string literals, so the views stay valid for the whole program;
  // an entry ending in '/' covers everything beneath it.
  static const std::vector<SystemFile> files = {
      {"/usr/share/fonts/truetype/dejavu/", "fonts-dejavu-core"},
      {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", "fonts-dejavu-core"},
      {"/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf", "fonts-dejavu-core"},
      {"/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf", "fonts-dejavu-core"},
      {"/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf", "fonts-dejavu-core"},
      {"/usr/share/fonts/truetype/dejavu/DejaVuSans-Oblique.ttf", "fonts-dejavu-extra"},
      {"/usr/share/fonts/truetype/dejavu/DejaVuSans-BoldOblique.ttf", "fonts-dejavu-extra"},
      {"/usr/share/fonts/truetype/liberation/", "fonts-liberation"},
      {"/usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf", "fonts-liberation"},
      {"/usr/share/fonts/opentype/ipafont-gothic/", "fonts-ipafont-gothic"},
      {"/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf", "fonts-ipafont-gothic"},
      {"/usr/share/fonts/truetype/wqy/", "fonts-wqy-zenhei"},
      {"/usr/share/fonts/truetype/wqy/wqy-zenhei.ttc", "fonts-wqy-zenhei"},
      {"/usr/share/fonts/opentype/noto/", "fonts-noto-cjk"},
      {"/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc", "fonts-noto-cjk"},
      {"/usr/share/fonts/truetype/nanum/NanumGothic.ttf", "fonts-nanum"},
      {"/usr/share/fonts/truetype/tlwg/Garuda.ttf", "fonts-tlwg-garuda-ttf"},
      {"/usr/share/fonts/truetype/lohit-devanagari/Lohit-Devanagari.ttf", "fonts-lohit-deva"},
      {"/usr/share/fonts/truetype/abyssinica/AbyssinicaSIL-Regular.ttf", "fonts-sil-abyssinica"},
      {"/usr/share/fonts/opentype/urw-base35/", "fonts-urw-base35"},
      {"/usr/share/fonts/opentype/urw-base35/NimbusSans-Regular.otf", "fonts-urw-base35"},
      {"/usr/share/fonts/type1/urw-base35/", "fonts-urw-base35"},
      {"/usr/share/fonts/X11/Type1/", "fonts-urw-base35"},
      {"/usr/share/groff/1.22.4/font/devps/", "groff-base"},
      {"/usr/share/doc/libtasn1-doc/libtasn1.pdf", "libtasn1-doc"},
      {"/usr/share/doc/shared-mime-info/shared-mime-info-spec.pdf", "shared-mime-info"},
      {"/usr/share/color/icc/ghostscript/", "libgs-common"},
  };
  return files;
}

// Keeps the longest entry that matches: a folder entry matches any path it prefixes, a file entry
// only the same path. For .../dejavu/DejaVuSans-Oblique.ttf both the dejavu folder (core) and the
// exact file (extra) match; the file's path is longer, so extra is returned, and no match leaves
// the empty view.
std::string_view PackageOf(std::string_view path) {
  std::string_view best_path, package;
  for (const SystemFile& file : SystemFiles()) {
    bool folder = !file.path.empty() && file.path.back() == '/';
    // substr clamps its count, so a path shorter than the folder compares unequal instead of
    // throwing.
    bool match = folder ? path.substr(0, file.path.size()) == file.path : path == file.path;
    if (match && file.path.size() > best_path.size()) {
      best_path = file.path;
      package = file.package;
    }
  }
  return package;
}

std::string MissingSystemFiles() {
  std::string report;
  for (const SystemFile& file : SystemFiles()) {
    struct stat info;
    // A string_view need not end in a null, so the path is copied before stat; any failure of
    // stat, not only absence, is reported as missing.
    if (stat(std::string(file.path).c_str(), &info) != 0) {
      report += "set-up fault: " + std::string(file.path) + " is missing; the Debian package " +
                std::string(file.package) +
                " brings it (scripts/install-deps installs every package of scripts/packages.txt)\n";
    }
  }
  return report;
}

namespace {

// Says before the first test, and again after each failure, which packages are missing,
// so that a failure caused by an incomplete machine is not taken for a product fault.
class MissingPackageReporter : public testing::EmptyTestEventListener {
 public:
  void OnTestProgramStart(const testing::UnitTest&) override {
    missing_ = MissingSystemFiles();
    if (!missing_.empty()) std::fputs(missing_.c_str(), stderr);
  }
  void OnTestPartResult(const testing::TestPartResult& result) override {
    if (result.failed() && !missing_.empty()) {
      std::fprintf(stderr, "this failure may come from the set-up, not the product:\n%s", missing_.c_str());
    }
  }

 private:
  std::string missing_;
};

// Runs before main; Append gives the framework ownership of the listener, and the bool only forces
// the call.
const bool kReporterInstalled = [] {
  testing::UnitTest::GetInstance()->listeners().Append(new MissingPackageReporter);
  return true;
}();

}  // namespace
}  // namespace pptest
