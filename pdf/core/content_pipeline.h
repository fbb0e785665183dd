// Page content encoded beside the caller: a closed page's content is handed to a worker
// thread to be Flate-compressed (and ASCII85-encoded), and its stream object is written
// later, by the caller's thread, so the caller builds the next page meanwhile.
//
// When a stream is written depends only on the sequence of calls, never on which worker
// finished first: at most kPendingPages closed pages wait, the oldest is written at the
// close of the page after them, and pl_ClosePdf writes every one first. So the file is the
// same byte for byte whatever the number of cores, workers or their timing.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "core/error_codes.h"
#include "core/flate_encoder.h"
#include "core/object_writer.h"

namespace docforge {

struct DocumentContext;

// Closed pages whose content may wait to be written: a fixed number, so the file does not
// depend on the machine, and a few, so their content bounds the memory held.
inline constexpr size_t kPendingPages = 8;

// Page content placed glyph by glyph goes to the fastest of three compressors whose
// streams are within kShorterWorthPercent of the shortest over the document's own text:
// libdeflate's level 8 (FlateBy::kGlyphPlaced), then its level 9 (FlateBy::kOnePass), then
// zlib's level 9 (FlateBy::kZlib). Compression is most of the driver's processor time on
// text (libdeflate's level 9 two thirds of it), and the shorter streams are not worth
// their time past that margin: on 1,000 pages of English prose through the driver (39.5 MB
// of content, one core) zlib's level 9 makes 4,310,918 bytes in 3.05 s, libdeflate's level
// 9 0.35% more in 2.01 s, its level 8 1.16% more in 1.44 s, its level 7 4.2% more in
// 0.66 s (its level 6: 11% more). So a document's first kGlyphTrialPages such pages are
// compressed by all three and the shortest kept, and the trials' totals choose the
// compressor of the document's later ones. The trials are counted as their streams are
// written, in the order of the calls, so the choice does not depend on the machine.
inline constexpr int kGlyphTrialPages = 4;
inline constexpr uint64_t kShorterWorthPercent = 2;

// The bytes of the trial pages' streams by each compressor.
struct GlyphTrialBytes {
  uint64_t libdeflate8 = 0;  // FlateBy::kGlyphPlaced
  uint64_t libdeflate9 = 0;  // FlateBy::kOnePass
  uint64_t zlib = 0;         // FlateBy::kZlib
};

struct GlyphContentChoice {
  int trials = 0;  // trial streams written
  GlyphTrialBytes bytes;
  bool chosen = false;
  FlateBy by = FlateBy::kGlyphPlaced;
};

// The compressor of the later pages from the trials' totals: the fastest whose total is at
// most kShorterWorthPercent longer than the shortest. With `shorter_wins`, the rule before
// the time was weighed, kept for side-by-side timing (see GlyphFlateShorterWins): the
// trials compare libdeflate's level 9 with zlib's alone, and zlib is taken when it is
// shorter at all.
FlateBy ChooseGlyphCompressor(const GlyphTrialBytes& trials, bool shorter_wins);

// True when the environment variable PP_BENCH_GLYPH_FLATE is "shorter": the benchmarks set
// it to time the driver with the shorter compressor taken whatever its cost. Read once a
// process.
bool GlyphFlateShorterWins();

// One page's content and what encoding makes of it.
struct ContentJob {
  std::vector<uint8_t> data;
  bool flate = false;
  FlateBy by = FlateBy::kOnePass;
  // A trial: compressed by each compressor ChooseGlyphCompressor weighs (libdeflate's level
  // 8 only without GlyphFlateShorterWins), the shortest kept; sizes below.
  bool trial = false;
  bool ascii85 = false;
  // Set by whoever runs the job, read once it is done.
  std::vector<uint8_t> encoded;
  GlyphTrialBytes trial_bytes;  // a trial's streams
  int result = 0;  // an encoder code (encoder_params.h)
  bool taken = false;  // a worker or the caller runs it
  bool done = false;
};

// A page content stream waiting to be written: its object number was given at the page's
// close.
struct PendingContent {
  uint32_t number = 0;
  std::shared_ptr<ContentJob> job;
  FilterList filters;
};

// Worker threads encoding content jobs, started when a job first finds none idle. A job
// still queued when its stream is due is run by the caller's thread, which is also what
// happens with no worker at all.
class ContentWorkers {
 public:
  explicit ContentWorkers(int limit) : limit_(limit) {}
  ~ContentWorkers() { Stop(); }
  ContentWorkers(const ContentWorkers&) = delete;
  ContentWorkers& operator=(const ContentWorkers&) = delete;

  // Queues the job; false when it could not be queued (the caller runs it itself).
  bool Submit(const std::shared_ptr<ContentJob>& job) noexcept;
  // Returns once the job is done, running it here if no worker has taken it.
  void Finish(ContentJob& job) noexcept;
  // Joins every worker; jobs still queued stay undone.
  void Stop() noexcept;

 private:
  void Work() noexcept;
  void StartWorker() noexcept;

  const int limit_;
  std::mutex mutex_;
  std::condition_variable work_ready_, job_done_;
  std::deque<std::shared_ptr<ContentJob>> queue_;
  std::vector<std::thread> threads_;
  int idle_ = 0;
  bool stopping_ = false;
};

// The encoding of a job: Flate in one pass, then ASCII85 in the blocks the streaming
// route writes. Runs on any thread; touches nothing but the job.
void RunContentJob(ContentJob& job) noexcept;

// How many workers a document may start: one fewer than the cores the process may run on,
// at most seven, so none on one core.
int ContentWorkerLimit();

// Hands a closed page's content to be encoded as stream object `number`, after writing the
// oldest pending streams beyond kPendingPages.
ErrorCode QueuePageContent(DocumentContext& ctx, uint32_t number, std::vector<uint8_t> content,
                           bool glyph_placed);
// Writes the pending streams, oldest first, until at most `keep` are left.
ErrorCode WritePendingContent(DocumentContext& ctx, size_t keep = 0);
// Drops what is pending and joins the workers (the document's end, or its failure).
void StopContentWorkers(DocumentContext& ctx) noexcept;

}  // namespace docforge
