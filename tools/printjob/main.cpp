// printjob: plays a print job through the printer driver as the graphics engine
// would. The job file's format is described in FORMAT.md beside this file.
//
//   printjob [--product DIR] [--work DIR] [--raster DIR] JOB
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "job_host.h"
#include "job_script.h"
#include "win/files.h"
#include "win/module.h"

namespace {

std::string folder_of(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

// A new private folder for the printer description and, unless the caller named
// one, the registry file, so a job never touches the user's own settings.
std::string make_work_folder() {
  char buffer[1024];
  const size_t n = win::GetTempPath(buffer, sizeof buffer);
  const std::filesystem::path base(std::string(buffer, n));
  std::random_device random;
  for (int attempt = 0; attempt < 100; ++attempt) {
    const auto folder = base / ("printjob-" + std::to_string(random()));
    std::error_code error;
    if (std::filesystem::create_directory(folder, error)) return folder.string();
  }
  return ".";
}

// The PDF the last document of the job went to, as the driver names it in its job log;
// empty when that file does not exist.
std::string WrittenPdf() {
  std::string product = printjob::ReadDriverValue(true, "PdfDllPath");
  std::replace(product.begin(), product.end(), '\\', '/');
  // Read a line at a time: the log grows with the job's pages.
  std::ifstream log(product + "log/ZOZUVODedaved.log", std::ios::binary);
  std::string line, path;
  while (std::getline(log, line))
    if (line == "PDF file name is :" && !std::getline(log, path)) path.clear();
  if (path.empty()) return "";
  std::error_code error;
  return std::filesystem::is_regular_file(path, error) ? path : "";
}

}  // namespace

int main(int argc, char** argv) {
  printjob::HostOptions options;
  std::string job;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "-h" || a == "--help") {
      std::printf("usage: printjob [--product DIR] [--work DIR] [--raster DIR] JOB\n"
                  "Plays the job file JOB through the printer driver; the format is in "
                  "tools/printjob/FORMAT.md.\n");
      return 0;
    }
    if (a == "--product" && i + 1 < argc) options.product_folder = argv[++i];
    else if (a == "--work" && i + 1 < argc) options.work_folder = argv[++i];
    else if (a == "--raster" && i + 1 < argc) options.raster_folder = argv[++i];
    else if (job.empty() && a[0] != '-') job = a;
    else {
      std::fprintf(stderr, "usage: printjob [--product DIR] [--work DIR] [--raster DIR] JOB\n");
      return 2;
    }
  }
  if (job.empty()) {
    std::fprintf(stderr, "usage: printjob [--product DIR] [--work DIR] [--raster DIR] JOB\n");
    return 2;
  }
  if (options.product_folder.empty()) {
    char self[4096];
    win::GetModuleFileName(nullptr, self, sizeof self);
    options.product_folder = folder_of(self);
  }
  const bool own_work_folder = options.work_folder.empty();
  if (own_work_folder) options.work_folder = make_work_folder();
  options.job_folder = folder_of(job);
  if (!std::getenv("PP_REGISTRY_FILE"))
    setenv("PP_REGISTRY_FILE", (options.work_folder + "/registry.txt").c_str(), 1);
  std::error_code ignored;
  std::filesystem::create_directories(options.product_folder + "/log", ignored);

  printjob::JobScriptReader reader(job);
  std::string error;
  if (!reader.Open(error)) {
    std::fprintf(stderr, "printjob: %s\n", error.c_str());
    return 2;
  }
  int failures = 0;
  bool document_started = false;
  {
    printjob::JobHost host(options);
    // The product folder is where the driver finds its libraries and settings.
    printjob::Statement product;
    product.verb = "registry";
    product.words = {"machine", "PdfDllPath", options.product_folder + "/"};
    product.rest = "machine PdfDllPath " + options.product_folder + "/";
    if (!host.Play(product)) ++failures;
    // Each statement is played as it is read, so memory stays flat however long the job.
    for (printjob::Statement s; reader.Next(s, error);)
      if (!host.Play(s)) ++failures;
    if (!error.empty()) {
      std::fprintf(stderr, "printjob: %s\n", error.c_str());
      ++failures;
    }
    document_started = host.DocumentStarted();
  }
  // The host has ended the device, so the document is closed and complete.
  const std::string written = failures == 0 && document_started ? WrittenPdf() : "";
  if (own_work_folder) std::filesystem::remove_all(options.work_folder, ignored);
  std::printf("printjob: %d statement(s) failed\n", failures);
  if (!written.empty()) std::printf("printjob: wrote %s\n", written.c_str());
  return failures ? 1 : 0;
}
