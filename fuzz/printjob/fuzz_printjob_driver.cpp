// A job file played through the printer driver as printjob plays it: every hook, the
// PDF library set behind them and the engine stand-in, on a small page at a low
// resolution so that each input stays cheap. The set-up statements are the harness's
// own: the job's printer, settings and registry statements are skipped.
#include <dlfcn.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>

#include "job_host.h"
#include "job_script.h"
#include "support/fuzz_file.h"

namespace {

// At most this many statements of an input are played.
constexpr int kStatementLimit = 200;

const std::string& Root() {
  static const std::string root = [] {
    char pattern[] = "/tmp/pp-fuzz-driver-XXXXXX";
    const char* made = mkdtemp(pattern);
    return std::string(made ? made : "/tmp");
  }();
  return root;
}

printjob::Statement Make(const std::string& verb, const std::string& rest) {
  printjob::Statement s;
  s.verb = verb;
  s.rest = rest;
  size_t at = 0;
  while (at < rest.size()) {
    const size_t end = rest.find(' ', at);
    s.words.push_back(rest.substr(at, end == std::string::npos ? std::string::npos : end - at));
    if (end == std::string::npos) break;
    at = end + 1;
  }
  return s;
}

// Removes the private folder when the process ends; it keeps its own copy of the path,
// since the statics of this file end in no fixed order.
struct Cleanup {
  std::string folder;
  ~Cleanup() {
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
  }
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  const std::string root = Root();
  static Cleanup cleanup{root};
  std::error_code ignored;
  for (const char* sub : {"/out", "/tmp", "/work"}) std::filesystem::create_directories(root + sub, ignored);
  std::filesystem::create_directories(std::string(PP_PRODUCT_DIR) + "/log", ignored);
  setenv("PP_REGISTRY_FILE", (root + "/work/registry.txt").c_str(), 1);
  setenv("PDF_AUTO", "1", 1);
  setenv("PDF_FOLDER", (root + "/out/out").c_str(), 1);
  setenv("PDF_COUNT", "0", 1);
  setenv("PDF_INI", (root + "/work/auto.ini").c_str(), 1);
  setenv("TMPDIR", (root + "/tmp").c_str(), 1);
  setenv("PP_SHELL_OPEN", "0", 1);
  // libFuzzer reads the coverage counters of every instrumented library it has seen after
  // each input, so the driver and the library set it loads and frees with a job stay
  // mapped for the whole process.
  for (const char* library : {"libprintbridge.so", "liboutpicker.so", "librktsetup.so", "librktlink.so",
                              "liblzwkit.so", "libimagewell.so", "libcmapstore.so", "libzylbase.so",
                              "libfontwell.so", "libpagegleaner.so", "libdocforge.so", "libdocforge2.so"})
    dlopen((std::string(PP_PRODUCT_DIR) + "/" + library).c_str(), RTLD_NOW | RTLD_NODELETE);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string path = fuzzsupport::WriteInput(data, size, ".job");
  printjob::JobScriptReader reader(path);
  std::string error;
  if (!reader.Open(error)) return 0;
  printjob::HostOptions options;
  options.product_folder = PP_PRODUCT_DIR;
  options.work_folder = Root() + "/work";
  options.job_folder = PP_SOURCE_DIR "/samples";
  {
    printjob::JobHost host(options);
    host.Play(Make("registry", "machine PdfDllPath " + options.product_folder + "/"));
    host.Play(Make("printer", "default"));
    // A small page: 72 dpi keeps the engine's page bitmaps small.
    host.Play(Make("devmode", "printquality 72"));
    static const std::set<std::string> kSetUp = {"printer", "devmode", "registry", "settings",
                                                 "device-name"};
    printjob::Statement s;
    for (int n = 0; n < kStatementLimit && reader.Next(s, error); ++n)
      if (!kSetUp.count(s.verb)) host.Play(s);
  }
  std::error_code ignored;
  for (const auto& e : std::filesystem::directory_iterator(Root() + "/out", ignored))
    std::filesystem::remove_all(e.path(), ignored);
  return 0;
}
