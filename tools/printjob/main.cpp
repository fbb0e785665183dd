// printjob: plays a print job through the printer driver as the graphics engine
// would. The job file's format is described in FORMAT.md beside this file.
//
//   printjob [--product DIR] [--work DIR] [--raster DIR] JOB
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "job_host.h"
#include "job_script.h"
#include "win/files.h"
#include "win/module.h"

namespace {

std::string folder_of(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

// A new private folder for the printer description and, unless the caller named one, the
// registry file, so a job never touches the user's own settings; empty, with the reason in
// `why`, when the temporary folder takes none.
std::string make_work_folder(std::string* why) {
  char buffer[1024];
  const size_t n = win::GetTempPath(buffer, sizeof buffer);
  std::string folder = std::string(buffer, n) + "printjob-XXXXXX";
  if (n == 0 || n >= sizeof buffer) {
    *why = "no temporary folder";
    return "";
  }
  if (!mkdtemp(folder.data())) {
    *why = std::string(buffer, n) + ": " + std::strerror(errno);
    return "";
  }
  return folder;
}

// What the driver's job log says of the last document: the PDF it names and whether that
// document was put in place. The log has one name per product folder, which other runs
// may write too, so it is taken only when it names this process.
struct DriverLog {
  bool ours = false;
  bool placed = false;
  std::string pdf;
  std::string file;
  // The driver's lines on faces replaced by its fallback face, "Font "A" cannot be used; ...".
  std::vector<std::string> replaced_faces;
};

// Whether the file was written since `start`; a log left by an earlier process that had
// this one's id is older than the run.
bool WrittenSince(const std::string& path, std::time_t start) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_mtime + 1 >= start;
}

DriverLog ReadDriverLog(std::time_t start) {
  std::string product = printjob::ReadDriverValue(true, "PdfDllPath");
  std::replace(product.begin(), product.end(), '\\', '/');
  DriverLog result;
  // The driver logs under its process's own name when the shared one was taken.
  result.file = product + "log/ZOZUVODedaved." + std::to_string(getpid()) + ".log";
  if (!WrittenSince(result.file, start)) result.file = product + "log/ZOZUVODedaved.log";
  // Read a line at a time: the log grows with the job's pages.
  std::ifstream log(result.file, std::ios::binary);
  std::string line, value, pid;
  while (std::getline(log, line)) {
    if (line == "PDF file name is :" && std::getline(log, value)) {
      result.pdf = value;
      result.placed = false;
    } else if (line == "Process id is :" && std::getline(log, value)) {
      pid = value;
    } else if (line == "PDF file is in place") {
      result.placed = true;
    } else if (line.rfind("Font \"", 0) == 0 && line.find("\" cannot be used; \"") != std::string::npos) {
      result.replaced_faces.push_back(line.substr(std::strlen("Font ")));
    }
  }
  result.ours = !result.pdf.empty() && pid == std::to_string(getpid()) && WrittenSince(result.file, start);
  return result;
}

// The PDFs this run put in place. A later document of the run put at one of them
// (two documents of one name, or every document sent to one file by PDF_COUNT=0) has
// replaced the earlier one's file, which is said in a line of its own.
class PlacedFiles {
 public:
  void Note(const DriverLog& log) {
    if (log.ours && log.placed && !placed_.insert(log.pdf).second)
      std::printf("printjob: replaced %s, which an earlier document of this run wrote\n", log.pdf.c_str());
  }

 private:
  std::set<std::string> placed_;
};

}  // namespace

int main(int argc, char** argv) {
  const std::time_t start = std::time(nullptr);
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
  if (own_work_folder) {
    std::string why;
    options.work_folder = make_work_folder(&why);
    if (options.work_folder.empty()) {
      std::fprintf(stderr, "printjob: cannot make a work folder in TMPDIR (%s); set TMPDIR to a folder you may write\n",
                   why.c_str());
      return 2;
    }
  }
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
  bool document_started = false, document_ended = false, save_cancelled = false, open_at_end = false;
  PlacedFiles placed;
  {
    printjob::JobHost host(options);
    // The product folder is where the driver finds its libraries and settings.
    printjob::Statement product;
    product.verb = "registry";
    product.words = {"machine", "PdfDllPath", options.product_folder + "/"};
    product.rest = "machine PdfDllPath " + options.product_folder + "/";
    if (!host.Play(product)) ++failures;
    // Each statement is played as it is read, so memory stays flat however long the job.
    for (printjob::Statement s; reader.Next(s, error);) {
      const int closed = host.DocumentsClosed();
      if (!host.Play(s)) ++failures;
      // The log of a document is replaced by the next one's: read as the document ends.
      if (host.DocumentsClosed() != closed) placed.Note(ReadDriverLog(start));
    }
    if (!error.empty()) {
      std::fprintf(stderr, "printjob: %s\n", error.c_str());
      ++failures;
    }
    document_started = host.DocumentStarted();
    document_ended = host.DocumentEnded();
    save_cancelled = host.SaveCancelled();
    open_at_end = host.DocumentOpen();
  }
  // The host has ended the device, so the last document is closed: in place or gone.
  const DriverLog log = document_started ? ReadDriverLog(start) : DriverLog();
  if (open_at_end) placed.Note(log);
  std::string written;
  if (log.ours && log.placed && std::filesystem::is_regular_file(log.pdf, ignored)) written = log.pdf;
  // A document that was started and not put in place is a failed one, also when no hook
  // said so; one whose fate this run cannot learn is no success either.
  const bool unknown = document_started && !log.ours;
  const bool lost = document_started && written.empty() && !(unknown && document_ended);
  if (lost && failures == 0) ++failures;
  if (own_work_folder) std::filesystem::remove_all(options.work_folder, ignored);
  if (log.ours)
    for (const std::string& replaced : log.replaced_faces) std::printf("printjob: font %s\n", replaced.c_str());
  std::printf("printjob: %d statement(s) failed\n", failures);
  if (!written.empty())
    std::printf("printjob: wrote %s\n", written.c_str());
  else if (unknown)
    std::printf("printjob: %s; where is not known, as the driver's log %s is not this run's\n",
                document_ended ? "wrote a PDF" : "no PDF known to be written", log.file.c_str());
  else if (save_cancelled)
    std::printf("printjob: save cancelled: no PDF written\n");
  else
    std::printf("printjob: no PDF written\n");
  return failures ? 1 : 0;
}
