// Plays the graphics engine's part for one job: sets up the printer and the registry,
// loads the driver from the product folder, and calls its hooks through the table the
// driver hands out, reporting each hook's result on standard output.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "engine.h"
#include "job_script.h"
#include "spooler.h"

namespace printjob {

struct HostOptions {
  std::string product_folder;  // where the driver and its libraries are
  std::string driver_file;     // the driver as checked, its links resolved; else in product_folder
  std::string work_folder;     // printer description, registry file
  std::string job_folder;      // relative paths of the job
  std::string raster_folder;   // the engine's own page renderings, when not empty
};

// What the driver says became of the last document it started, learnt from the driver in
// this process: never from a file another run or user may write.
struct DocumentResult {
  int state = -1;  // -1 the driver does not tell; else as the driver's PbGetDocumentResult
  std::string path, reason;
  // The driver's lines on faces of the document it replaced by its fallback face.
  std::vector<std::string> replaced_faces;
  // The document in place took the place of a file that was at its path.
  bool replaced_file = false;
  // The very file the driver put in place, when it tells it: a path names the document
  // only while it leads to this file.
  bool placed_known = false;
  uint64_t placed_device = 0, placed_inode = 0;
  // Whether `path` leads to the file the driver placed now: this user's regular file of
  // that device and inode.
  bool PathLeadsToPlacedFile() const;
};
constexpr int kDocumentPlaced = 2, kDocumentNotWritten = 3;
DocumentResult QueryDocumentResult(void* driver);
// Whether a report of this process did not reach the automation file (PDF_INI), as the
// driver tells it.
bool AutomationReportsLost(void* driver);
// Empty while the driver's job log holds all it was given; else its path and why it was
// cut short.
std::string JobLogLoss(void* driver);

// The run's first failed statement as its line said it, after the document it cost
// ("document 2 \"Invoice\": 7: DrvTextOut -> 0 (...)"); empty while none failed.
const std::string& FirstFailure();

// Prints printjob's line on standard output, noting the system's reason when it did not
// reach it.
__attribute__((format(printf, 1, 2))) void Print(const char* format, ...);
// After standard output is flushed: the system's reason of the first of printjob's lines
// that did not reach it (a full disk, a closed pipe), else 0.
int OutputError();

// A value under the driver's registry key, of the machine or the user; empty when unset.
std::string ReadDriverValue(bool machine, const std::string& name);

struct HostState;

class JobHost {
 public:
  explicit JobHost(HostOptions options);
  ~JobHost();
  JobHost(const JobHost&) = delete;
  JobHost& operator=(const JobHost&) = delete;

  // Runs one statement; false when it failed, after a line saying why. A statement that
  // fails after its document or the run failed is counted, not said: the scope's end says
  // how many did.
  bool Play(const Statement& s);
  // True once a document of the job has been started by the driver.
  bool DocumentStarted() const;
  // True once DrvEndDoc succeeded for a started document: its PDF was put in place.
  bool DocumentEnded() const;
  // True when the last document start was refused because the save dialog was cancelled.
  bool SaveCancelled() const;
  // True while a started document is neither ended nor closed with its device.
  bool DocumentOpen() const;
  // How many started documents were ended or closed with their device so far.
  int DocumentsClosed() const;
  // True once a statement ran out of memory: the run stops there.
  bool OutOfMemory() const;
  // Memory ran out: no further statement is played, and the open document is cancelled,
  // never put in place without what the job asked.
  void StopForMemory();
  // What the driver says became of the last document it started.
  DocumentResult LastDocument() const;

 private:
  std::unique_ptr<HostState> state_;
};

}  // namespace printjob
