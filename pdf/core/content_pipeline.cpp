/*
 * Encodes closed pages' content and writes their stream objects in the order of the calls.
 * QueuePageContent first writes the oldest pending streams, so that at most kPendingPages wait,
 * then queues a ContentJob for ContentWorkers threads, or else for the caller's thread, to run
 * through RunContentJob. WritePendingStream waits for or runs the job, adds a trial's sizes to the
 * document's compressor choice, and writes the stream with the filters fixed at queue time.
 * Workers and callers share one mutex, under which a job's taken and done flags are read and set.
 */
#include "core/content_pipeline.h"

#include <sched.h>

#include <algorithm>
#include <cstdlib>
#include <new>
#include <string>
#include <string_view>
#include <utility>

#include "core/document_context.h"
#include "core/encoders/encoder_params.h"
#include "core/error_report.h"
#include "core/flate_encoder.h"
#include "core/output_sink.h"

namespace docforge {

void RunContentJob(ContentJob& job) noexcept {
  // Without Flate the job is left as it came: result stays 0 and data is the stream.
  if (!job.flate) return;  // the stream is the content itself
  try {
    std::vector<uint8_t> packed;
    // A trial compresses first with libdeflate's level 9, whatever `by` holds, and records that
    // size.
    job.result = FlateCompress(job.data.data(), job.data.size(), &packed, job.trial ? FlateBy::kOnePass : job.by);
    if (job.result == kEncoderOk && job.trial) {
      job.trial_bytes.libdeflate9 = packed.size();
      // Each other compressor in turn; a stream strictly shorter replaces the one kept.
      std::vector<uint8_t> other;
      auto compare = [&job, &packed, &other](FlateBy by, uint64_t& bytes) {
        other.clear();
        job.result = FlateCompress(job.data.data(), job.data.size(), &other, by);
        if (job.result != kEncoderOk) return false;
        bytes = other.size();
        // Only a strictly shorter stream replaces the kept one, so on a tie the earlier
        // compressor's stream stays.
        if (other.size() < packed.size()) packed.swap(other);
        return true;
      };
      // Level 8 is tried only when zlib succeeded and the shorter rule is off; any failure leaves
      // its code in result and ends the trial.
      if (compare(FlateBy::kZlib, job.trial_bytes.zlib) && !GlyphFlateShorterWins())
        compare(FlateBy::kGlyphPlaced, job.trial_bytes.libdeflate8);
    }
    if (job.result != kEncoderOk) return;
    // The raw content is released only once the compressed stream exists; a failure returns above
    // with data intact.
    job.data = {};
    if (!job.ascii85) {
      job.encoded = std::move(packed);
      return;
    }
    std::string text;
    Ascii85DeflatedBlocks(packed.data(), packed.size(), &text);
    job.encoded.assign(text.begin(), text.end());
  } catch (...) {
    // Any exception, such as a failed allocation, leaves no encoded bytes and reports lack of
    // memory.
    job.encoded = {};
    job.result = kEncoderNoMemory;
  }
}

FlateBy ChooseGlyphCompressor(const GlyphTrialBytes& trials, bool shorter_wins) {
  // zlib is taken only when libdeflate level 9's total is strictly longer than zlib's.
  if (shorter_wins) return trials.libdeflate9 > trials.zlib ? FlateBy::kZlib : FlateBy::kOnePass;
  const uint64_t shortest = std::min({trials.libdeflate8, trials.libdeflate9, trials.zlib});
  // With a shortest total of 1000 and a margin of 2, totals up to 1020 qualify. Level 8 is
  // preferred, then level 9; zlib is taken when neither qualifies.
  auto worth = [shortest](uint64_t bytes) { return bytes * 100 <= shortest * (100 + kShorterWorthPercent); };
  if (worth(trials.libdeflate8)) return FlateBy::kGlyphPlaced;
  return worth(trials.libdeflate9) ? FlateBy::kOnePass : FlateBy::kZlib;
}

bool GlyphFlateShorterWins() {
  // The static is initialised once per process, on the first call, thread-safely as the language
  // guarantees.
  static const bool shorter = [] {
    const char* rule = std::getenv("PP_BENCH_GLYPH_FLATE");
    return rule && std::string_view(rule) == "shorter";
  }();
  return shorter;
}

int ContentWorkerLimit() {
  // The cores this process may run on (taskset narrows them), else all the machine's.
  unsigned cores = std::thread::hardware_concurrency();
  cpu_set_t allowed;
  if (sched_getaffinity(0, sizeof allowed, &allowed) == 0) cores = std::min(cores, static_cast<unsigned>(CPU_COUNT(&allowed)));
  // E.g. 4 allowed cores give 3 workers and 16 give 7. One core, or a count of 0 from
  // hardware_concurrency, gives none.
  return cores <= 1 ? 0 : static_cast<int>(std::min(cores - 1, 7u));
}

void ContentWorkers::StartWorker() noexcept {
  try {
    threads_.emplace_back([this] { Work(); });
  } catch (...) {
    // No thread: the job waits for the caller's thread, which runs it when it is due.
  }
}

bool ContentWorkers::Submit(const std::shared_ptr<ContentJob>& job) noexcept {
  std::lock_guard<std::mutex> lock(mutex_);
  try {
    queue_.push_back(job);
  } catch (...) {
    return false;
  }
  // A worker is started only when queued jobs outnumber idle workers and the limit allows another;
  // e.g. with none idle, the first job starts one.
  if (queue_.size() > static_cast<size_t>(idle_) && static_cast<int>(threads_.size()) < limit_) StartWorker();
  work_ready_.notify_one();
  return true;
}

void ContentWorkers::Finish(ContentJob& job) noexcept {
  std::unique_lock<std::mutex> lock(mutex_);
  // Each job is run by one thread only: a taken job is awaited, and an untaken one is removed from
  // the queue so that no worker can take it.
  if (job.done) return;
  if (job.taken) {
    job_done_.wait(lock, [&job] { return job.done; });
    return;
  }
  // Still queued, or never queued: the caller's thread runs it.
  auto queued = std::find_if(queue_.begin(), queue_.end(), [&job](const auto& j) { return j.get() == &job; });
  if (queued != queue_.end()) {
    queue_.erase(queued);
  }
  job.taken = true;
  // The job runs unlocked, so workers keep taking other jobs meanwhile.
  lock.unlock();
  RunContentJob(job);
  lock.lock();
  job.done = true;
}

void ContentWorkers::Work() noexcept {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    // idle_ counts the workers waiting here, which Submit compares with the queue's length.
    ++idle_;
    work_ready_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
    --idle_;
    // On stop a worker leaves even when jobs remain queued.
    if (stopping_) return;
    std::shared_ptr<ContentJob> job = std::move(queue_.front());
    queue_.pop_front();
    job->taken = true;
    lock.unlock();
    RunContentJob(*job);
    lock.lock();
    job->done = true;
    // All waiters are woken because callers of Finish wait on different jobs through one condition
    // variable.
    job_done_.notify_all();
  }
}

void ContentWorkers::Stop() noexcept {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  work_ready_.notify_all();
  for (std::thread& t : threads_) t.join();
  threads_.clear();
  queue_.clear();
}

namespace {

// The stream object of one page's content, from its encoded bytes.
ErrorCode WritePendingStream(DocumentContext& ctx, PendingContent& pending) {
  ContentJob& job = *pending.job;
  if (ctx.content_workers) ctx.content_workers->Finish(job);
  else RunContentJob(job);
  // A failed job fails the document, as lack of memory or as a compression error.
  if (job.result != kEncoderOk)
    return RecordCodeError(ctx, job.result == kEncoderNoMemory ? kMemoryNotEnough : kFlateCompression);
  if (job.trial) {
    GlyphContentChoice& choice = ctx.glyph_content;
    choice.bytes.libdeflate8 += job.trial_bytes.libdeflate8;
    choice.bytes.libdeflate9 += job.trial_bytes.libdeflate9;
    choice.bytes.zlib += job.trial_bytes.zlib;
    // Trial sizes are summed in write order, and the compressor is chosen once, at the
    // kGlyphTrialPages-th trial; trial jobs queued before the choice still add their sizes but
    // change nothing.
    if (++choice.trials >= kGlyphTrialPages && !choice.chosen) {
      choice.chosen = true;
      choice.by = ChooseGlyphCompressor(choice.bytes, GlyphFlateShorterWins());
    }
  }
  std::shared_ptr<ContentJob> held = pending.job;
  FilterList filters = std::move(pending.filters);
  // The body holds the job and the filters by value, so the bytes live until the object writer
  // runs it.
  return WriteObject(ctx, kKindPageContent, pending.number, [held, filters](DocumentContext& c) {
    if (ErrorCode e = OutPrintf(c, "<<\n")) return e;
    c.column = 0;
    const std::vector<uint8_t>& bytes = held->flate ? held->encoded : held->data;
    return WriteEncodedStreamObject(c, bytes.data(), bytes.size(), filters);
  });
}

}  // namespace

ErrorCode QueuePageContent(DocumentContext& ctx, uint32_t number, std::vector<uint8_t> content,
                           bool glyph_placed) {
  // Writing down to kPendingPages - 1 first means that after this push at most kPendingPages wait;
  // e.g. with 8 pending, the oldest is written here.
  if (ErrorCode rc = WritePendingContent(ctx, kPendingPages - 1)) return rc;
  auto job = std::make_shared<ContentJob>();
  job->data = std::move(content);
  PendingContent pending{number, job, ContentFilters(ctx)};
  for (StreamFilter f : pending.filters) {
    job->flate = job->flate || f == StreamFilter::kFlate;
    job->ascii85 = job->ascii85 || f == StreamFilter::kASCII85;
  }
  if (glyph_placed) {
    // Glyph-placed pages stay trials until the choice is made, and then use the chosen compressor.
    job->trial = !ctx.glyph_content.chosen;
    job->by = ctx.glyph_content.by;
  }
  // Content without Flate is queued too, so streams keep the order in which their pages closed.
  ctx.pending_content.push_back(std::move(pending));
  if (!job->flate) return kOk;
  if (!ctx.content_workers) {
    // A non-negative content_worker_limit in the context overrides the count from the machine.
    const int limit = ctx.content_worker_limit >= 0 ? ctx.content_worker_limit : ContentWorkerLimit();
    if (limit == 0) return kOk;  // encoded by the caller's thread when it is written
    ctx.content_workers = std::make_unique<ContentWorkers>(limit);
  }
  ctx.content_workers->Submit(job);  // when it cannot be queued, it is encoded when written
  return kOk;
}

ErrorCode WritePendingContent(DocumentContext& ctx, size_t keep) {
  while (ctx.pending_content.size() > keep) {
    PendingContent pending = std::move(ctx.pending_content.front());
    ctx.pending_content.pop_front();
    if (ErrorCode rc = WritePendingStream(ctx, pending)) {
      // The document has failed: what is still pending will not be written.
      StopContentWorkers(ctx);
      return rc;
    }
  }
  return kOk;
}

void StopContentWorkers(DocumentContext& ctx) noexcept {
  // The workers are joined before the pending jobs are released.
  if (ctx.content_workers) ctx.content_workers->Stop();
  ctx.content_workers.reset();
  ctx.pending_content.clear();
}

}  // namespace docforge
