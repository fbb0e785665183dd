// printjob: plays a print job through the printer driver as the graphics engine
// would. The job file's format is described in FORMAT.md beside this file, which the
// installation puts into its documentation folder.
//
//   printjob [--product DIR] [--work DIR] [--raster DIR] JOB
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <new>
#include <set>
#include <string>
#include <string_view>

#include "job_host.h"
#include "job_script.h"
#include "win/files.h"
#include "win/module.h"
#include "win/private_folder.h"
#include "work_files.h"

namespace {

std::string folder_of(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

// The temporary folder, with a trailing '/': TMPDIR, or /tmp when it is unset. Empty, with
// the reason in `why`, for a folder that must not hold the job's work folder: an empty or
// relative name, a name that is no folder, or a folder that other users may write in
// without the sticky bit (they could rename the work folder and put their own in its place).
std::string TemporaryFolder(std::string* why) {
  const char* set = std::getenv("TMPDIR");
  const std::string folder = set ? set : "/tmp";
  struct stat st {};
  if (folder.empty() || folder[0] != '/') {
    *why = "\"" + folder + "\" is not an absolute path";
  } else if (stat(folder.c_str(), &st) != 0) {
    *why = folder + ": " + std::strerror(errno);
  } else if (!S_ISDIR(st.st_mode)) {
    *why = folder + " is not a folder";
  } else if ((st.st_mode & (S_IWGRP | S_IWOTH)) && !(st.st_mode & S_ISVTX)) {
    *why = folder + " may be written by other users and is not sticky";
  } else {
    return folder.back() == '/' ? folder : folder + "/";
  }
  return "";
}

// Where the guides are: the installation's documentation folder, found from printjob's own
// folder, or the source tree's files when this printjob is not installed (or the system
// does not show its folder, /proc not being mounted).
std::string GuidesPlace() {
  constexpr const char* kSourceGuides =
      "tools/printjob/FORMAT.md, ADMINISTRATION.md and driver/SHARED_FOLDERS.md of the source tree";
  char self[4096] = {};
  if (win::GetModuleFileName(nullptr, self, sizeof self) == 0 || self[0] != '/')
    return std::string("<prefix>/" PP_INSTALLED_GUIDES " of the installation, or ") + kSourceGuides;
  const std::filesystem::path guides =
      (std::filesystem::path(folder_of(self)) / PP_GUIDES_FROM_PRODUCT).lexically_normal();
  std::error_code missing;
  if (!std::filesystem::is_regular_file(guides / "FORMAT.md", missing)) return kSourceGuides;
  return "FORMAT.md, ADMINISTRATION.md and SHARED_FOLDERS.md in " + guides.string();
}

// The PDFs this run put in place, noted as each document closes. A later document of the
// run put at one of them (two documents of one name, or every document sent to one file by
// PDF_COUNT=0) has replaced the earlier one's file, which is said in a line of its own, as
// are the faces the driver replaced in the document. A document that took the place of a
// file that was there before the run (an earlier run's report of the same automatic name)
// is said too: the last document on the run's last line, any other once a later one closes.
class ClosedDocuments {
 public:
  void Note(const printjob::DocumentResult& result) {
    SayEarlierFile();
    // The driver's line, "Font "A" cannot be used; ...", said as printjob's own.
    for (const std::string& replaced : result.replaced_faces)
      printjob::Print("printjob: font %s\n", replaced.c_str() + (replaced.rfind("Font ", 0) == 0 ? 5 : 0));
    if (result.state != printjob::kDocumentPlaced) return;
    if (!placed_.insert(result.path).second)
      printjob::Print("printjob: replaced %s, which an earlier document of this run wrote\n", result.path.c_str());
    else if (result.replaced_file)
      earlier_file_ = result.path;
  }
  // At the run's end: the last document's replacement, unless the last line says it.
  void Finish(const std::string& said_on_the_last_line) {
    if (earlier_file_ != said_on_the_last_line) SayEarlierFile();
  }

 private:
  void SayEarlierFile() {
    if (!earlier_file_.empty())
      printjob::Print("printjob: replaced %s, a file that was there before this run\n", earlier_file_.c_str());
    earlier_file_.clear();
  }
  std::set<std::string> placed_;
  std::string earlier_file_;  // the last document noted took its place
};

// Why printjob's own lines did not all reach standard output or standard error (a full
// disk, a closed pipe, an input/output error), said on standard error when it still takes
// it, as the system's tools do; 0 when they did.
int OutputLost() {
  static int said = -1;  // once a run
  if (said >= 0) return said;
  int error = printjob::OutputError();
  if (error) std::fprintf(stderr, "printjob: standard output: %s\n", std::strerror(error));
  if (std::fflush(stderr) != 0 || std::ferror(stderr)) error = error ? error : EIO;
  return said = error;
}

// What the run had placed when memory ran out, kept where saying it needs no allocation.
char g_placed[4096];

int PlayJob(int argc, char** argv) {
  printjob::HostOptions options;
  std::string job;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "-h" || a == "--help") {
      std::printf("usage: printjob [--product DIR] [--work DIR] [--raster DIR] JOB\n"
                  "Plays the job file JOB through the printer driver. The job format, the administrator's "
                  "guide and the rules of shared folders: %s.\n",
                  GuidesPlace().c_str());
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
    // The program's own folder, as the system shows it (/proc); never a guess, as the
    // current folder would be.
    char self[4096] = {};
    if (win::GetModuleFileName(nullptr, self, sizeof self) == 0 || self[0] != '/') {
      std::fprintf(stderr, "printjob: cannot find its own folder (/proc is not mounted); give the product folder with "
                           "--product DIR\n");
      return 2;
    }
    options.product_folder = folder_of(self);
  }
  // The driver runs as this user: it is loaded only from a folder nobody else can change,
  // and by the path checked, its links resolved once, so a link changed later steers nothing.
  std::string untrusted;
  const std::string product = win::TrustedPath(options.product_folder, &untrusted);
  const std::string driver_file = product.empty() ? "" : win::TrustedPath(product + "/libprintbridge.so", &untrusted);
  if (driver_file.empty()) {
    std::fprintf(stderr, "printjob: the driver is not loaded from %s (%s)\n", options.product_folder.c_str(),
                 untrusted.c_str());
    return 2;
  }
  options.product_folder = product;
  options.driver_file = driver_file;
  // The libraries printjob and the driver were linked with come in by the system's loader,
  // by names it found (LD_LIBRARY_PATH and LD_PRELOAD steer it): every library of the
  // process, the system's as well as the product's, is checked by the file it mapped before
  // anything is played.
  win::Module driver = win::LoadLibrary(driver_file.c_str());
  untrusted = win::UntrustedMappedLibrary();
  if (!untrusted.empty()) {
    std::fprintf(stderr, "printjob: the job is not played with %s\n", untrusted.c_str());
    return 2;
  }
  // Every run goes through the temporary folder (the driver keeps its files there too), so
  // one that other users could steer stops the run before anything is played.
  std::string why;
  const std::string temporary = TemporaryFolder(&why);
  win::PrivateFolder work;
  if (!temporary.empty()) {
    // Work folders of runs that were killed, which no live run holds locked.
    win::RemoveAbandonedPrivateFolders(temporary, "printjob-", printjob::IsWorkFileName);
    // Held and locked for the whole run, and reached only through its descriptor.
    if (options.work_folder.empty() && !work.Make(temporary, "printjob-")) why = work.why();
  }
  if (temporary.empty() || (options.work_folder.empty() && !work.held())) {
    std::fprintf(stderr, "printjob: cannot make a work folder in TMPDIR (%s); set TMPDIR to a folder you may write\n",
                 why.c_str());
    return 2;
  }
  if (work.held()) options.work_folder = work.path().substr(0, work.path().size() - 1);
  options.job_folder = folder_of(job);
  if (!std::getenv("PP_REGISTRY_FILE"))
    setenv("PP_REGISTRY_FILE", (options.work_folder + "/" + std::string(printjob::kRegistryFile)).c_str(), 1);
  std::error_code ignored;
  std::filesystem::create_directories(options.product_folder + "/log", ignored);

  printjob::JobScriptReader reader(job);
  std::string error;
  if (!reader.Open(error)) {
    std::fprintf(stderr, "printjob: %s\n", error.c_str());
    return 2;
  }
  // Said on standard error, and reported, when memory runs out.
  const std::string run_stopped = std::string("the run stopped: ") + std::strerror(ENOMEM);
  int failures = 0;
  bool product_unset = false, document_started = false, document_ended = false, save_cancelled = false,
       open_at_end = false, out_of_memory = false;
  ClosedDocuments closed;
  {
    printjob::JobHost host(options);
    // The product folder is where the driver finds its libraries and settings.
    printjob::Statement product;
    product.verb = "registry";
    product.words = {"machine", "PdfDllPath", options.product_folder + "/"};
    product.rest = "machine PdfDllPath " + options.product_folder + "/";
    // Without it the driver would look for its libraries nowhere: the run stops (the line
    // above says why the registry file was not written).
    product_unset = !host.Play(product);
    // Each statement is played as it is read, so memory stays flat however long the job.
    // A statement that ran out of memory stops the run: its document, which would lack
    // what the statement asked, is closed with the device and not put in place.
    try {
      for (printjob::Statement s; !product_unset && !out_of_memory && reader.Next(s, error);) {
        const int closed_before = host.DocumentsClosed();
        if (!host.Play(s)) ++failures;
        if (host.DocumentsClosed() != closed_before) closed.Note(host.LastDocument());
        out_of_memory = host.OutOfMemory();
      }
    } catch (const std::bad_alloc&) {
      // The next statement could not be read (or what became of a document noted).
      host.StopForMemory();
      out_of_memory = true;
      ++failures;
    }
    if (out_of_memory) std::fprintf(stderr, "printjob: %s\n", run_stopped.c_str());
    if (!error.empty()) {
      std::fprintf(stderr, "printjob: %s\n", error.c_str());
      ++failures;
    }
    document_started = host.DocumentStarted();
    document_ended = host.DocumentEnded();
    save_cancelled = host.SaveCancelled();
    open_at_end = host.DocumentOpen();
  }
  if (product_unset) {
    work.Close(printjob::IsWorkFileName);
    std::fprintf(stderr, "printjob: the driver cannot be told where its libraries are; no job is played\n");
    return 2;
  }
  // The host has ended the device, so the last document is closed: in place or gone.
  const printjob::DocumentResult result =
      document_started ? printjob::QueryDocumentResult(driver) : printjob::DocumentResult();
  // A report that did not reach the automation file was said when it happened; the run
  // fails for it, as what reads that file would be misled.
  const bool reports_lost = printjob::AutomationReportsLost(driver);
  // A log the disk stopped taking during the job is said, as a log that could not be made is.
  if (const std::string loss = printjob::JobLogLoss(driver); !loss.empty())
    printjob::Print("printjob: job log cut short: %s\n", loss.c_str());
  if (open_at_end) closed.Note(result);
  // The path is named only while it leads to the very file the driver placed: the owner
  // of its folder may have swapped the folder since.
  std::string written;
  if (result.PathLeadsToPlacedFile()) written = result.path;
  std::snprintf(g_placed, sizeof g_placed, "%s", written.c_str());
  // In place, but its folder was moved or replaced by then, so no path is known to lead to it.
  const bool placed_unknown = result.state == printjob::kDocumentPlaced && written.empty();
  // A document that was started and not put in place is a failed one, also when no hook
  // said so; one whose fate this run cannot learn is no success either.
  const bool unknown = document_started && result.state < 0;
  const bool lost = document_started && written.empty() && !(unknown && document_ended) && !placed_unknown;
  if (lost && failures == 0) ++failures;
  work.Close(printjob::IsWorkFileName);
  closed.Finish(result.replaced_file ? written : "");
  printjob::Print("printjob: %d statement(s) failed\n", failures);
  // A run that replaced a file (yesterday's report of the same automatic name) says so.
  if (!written.empty())
    printjob::Print("printjob: wrote %s%s\n", written.c_str(),
                result.replaced_file ? " (an earlier file of that name was replaced)" : "");
  else if (placed_unknown)
    printjob::Print("printjob: wrote a PDF; where it is now is not known, as its folder was moved or replaced\n");
  else if (unknown)
    printjob::Print("printjob: %s; where is not known, as the driver does not tell\n",
                document_ended ? "wrote a PDF" : "no PDF known to be written");
  else if (save_cancelled)
    printjob::Print("printjob: save cancelled: no PDF written\n");
  else
    printjob::Print("printjob: no PDF written\n");
  // The run's outcome is decided here alone, from what each statement and document came
  // to: the exit status follows it, and so does the automation report, which the driver
  // wrote document by document and which is told of a failure it did not see (a statement
  // of the job, a document lost unsaid, printjob's own lines lost).
  const int output_lost = OutputLost();
  std::string failure = printjob::FirstFailure();
  if (failure.empty() && out_of_memory) failure = run_stopped;
  if (failure.empty() && lost) failure = result.reason.empty() ? "the document was not put in place" : result.reason;
  if (failure.empty() && output_lost) failure = std::string("printjob's output is lost: ") + std::strerror(output_lost);
  const bool failed = failures || reports_lost || output_lost;
  // A document that was not written, started or refused at its start, has its own report,
  // the driver's or outpicker's; one the run cancelled as memory ran out has the run's.
  const int last_state = document_started ? result.state : printjob::QueryDocumentResult(driver).state;
  using ReportFn = void (*)(const char*);
  if (auto report = win::GetProc<ReportFn>(driver, "PbReportJobFailure");
      failed && !reports_lost && (last_state != printjob::kDocumentNotWritten || out_of_memory) && report)
    report(failure.c_str());
  if (driver) win::FreeLibrary(driver);
  return failed ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
  // A file-size limit (ulimit -f) fails the write that reaches it with "File too large",
  // which the job reports as any failed write, rather than end the run by a signal.
  std::signal(SIGXFSZ, SIG_IGN);
  // A reader of standard output that has gone fails the write (EPIPE), which the run
  // reports as its output lost, rather than end it by a signal.
  std::signal(SIGPIPE, SIG_IGN);
  // Out of memory the run stops and says so, and what it had put in place: never a signal.
  try {
    const int status = PlayJob(argc, argv);
    return OutputLost() && status == 0 ? 1 : status;
  } catch (const std::bad_alloc&) {
    std::fprintf(stderr, "printjob: the run stopped: %s\n", std::strerror(ENOMEM));
    if (g_placed[0]) printjob::Print("printjob: wrote %s\n", g_placed);
    else printjob::Print("printjob: no PDF known to be written\n");
    OutputLost();
    return 1;
  }
}
