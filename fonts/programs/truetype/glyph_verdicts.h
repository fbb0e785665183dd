// What is known of each glyph's outline in one face: judged once, by whichever handle of
// the face asks first, and read by every other handle, on any thread.
#pragma once
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

namespace zuf {

class GlyphVerdicts {
 public:
  enum Verdict { kUnjudged, kSound, kDamaged };

  // The verdict on `glyph`; kUnjudged also for a glyph beyond the face's count.
  Verdict Get(uint32_t glyph) const {
    if (glyph >= count_.load(std::memory_order_acquire)) return kUnjudged;
    const uint64_t bit = uint64_t(1) << (glyph % 64);
    if (!(judged_[glyph / 64].load(std::memory_order_acquire) & bit)) return kUnjudged;
    return damaged_[glyph / 64].load(std::memory_order_relaxed) & bit ? kDamaged : kSound;
  }

  // Records a verdict. Two handles judging one glyph at once reach the same one, so
  // the later write changes nothing.
  void Set(uint32_t glyph, bool damaged) {
    if (glyph >= count_.load(std::memory_order_acquire)) return;
    const uint64_t bit = uint64_t(1) << (glyph % 64);
    if (damaged) damaged_[glyph / 64].fetch_or(bit, std::memory_order_relaxed);
    judged_[glyph / 64].fetch_or(bit, std::memory_order_release);
  }

  // Makes room for `count` glyphs, once; false when memory ran out (nothing is then
  // kept, and the glyphs are judged each time they are asked).
  bool Reserve(uint32_t count) {
    if (count_.load(std::memory_order_acquire) != 0 || count == 0) return true;
    std::lock_guard<std::mutex> guard(mutex_);
    if (count_.load(std::memory_order_relaxed) != 0) return true;
    const uint32_t words = (count + 63) / 64;
    judged_.reset(new (std::nothrow) std::atomic<uint64_t>[words]());
    damaged_.reset(new (std::nothrow) std::atomic<uint64_t>[words]());
    if (!judged_ || !damaged_) {
      judged_.reset();
      damaged_.reset();
      return false;
    }
    count_.store(count, std::memory_order_release);
    return true;
  }

  // Whether the face's loca table reaches any outline at all: 0 not yet asked, 1 yes, 2 no.
  std::atomic<uint8_t> locaReaches{0};

 private:
  std::mutex mutex_;
  std::atomic<uint32_t> count_{0};
  std::unique_ptr<std::atomic<uint64_t>[]> judged_, damaged_;
};

}  // namespace zuf
