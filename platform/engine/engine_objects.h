// The engine's own records behind the public ones: each public record is the first
// member of its engine record, so the engine finds its state from the driver's pointer.
#pragma once
#include <atomic>
#include <functional>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine.h"

namespace engine {

struct Device {
  std::vector<DRVFN> hooks;
  DHPDEV pdev = nullptr;
  bool aborted = false;
  int fail_associate_countdown = 0;
};

struct Surface {
  SURFOBJ so{};
  std::vector<uint8_t> owned_bits;
  uint32_t hooks = 0;
  int locks = 0;
};

struct Palette {
  uint32_t mode = 0;
  std::vector<uint32_t> colours;
  uint32_t masks[3] = {0, 0, 0};
};

struct Xlate {
  XLATEOBJ xo{};
  std::vector<uint32_t> table;       // source index -> device colour
  std::vector<uint32_t> source_pal;  // for cGetPalette
  std::vector<uint32_t> dest_pal;
  bool source_rgb = false;           // source colours are RGB (red low)
};

struct Xform {
  XFORMOBJ xo{};
  XFORML m{};
};

// A path kept as subpaths of records in enumeration order.
struct PathRecord {
  uint32_t flags = 0;
  std::vector<POINTFIX> points;
};
struct Path {
  PATHOBJ po{};
  std::vector<PathRecord> records;
  POINTFIX current{0, 0};
  bool open_figure = false;
  size_t enum_pos = 0;
  std::vector<POINTFIX> scratch;
};

struct Clip {
  CLIPOBJ co{};
  std::vector<RECTL> rects;
  std::unique_ptr<Path> path;  // outline for complex clips
  size_t enum_pos = 0;
};

struct Brush {
  BRUSHOBJ bo{};
  uint32_t rgb = 0;
  SURFOBJ* target = nullptr;
  HSURF pattern = nullptr;
  uint32_t hatch = 0;
  XLATEOBJ* xlate = nullptr;
  std::vector<uint8_t> realisation;
};

inline Surface* surface_of(HSURF h) { return reinterpret_cast<Surface*>(h); }
inline Surface* surface_of(SURFOBJ* so) { return so ? reinterpret_cast<Surface*>(so->hsurf) : nullptr; }
inline Path* path_of(PATHOBJ* po) { return reinterpret_cast<Path*>(po); }
inline Clip* clip_of(CLIPOBJ* co) { return reinterpret_cast<Clip*>(co); }
inline Brush* brush_of(BRUSHOBJ* bo) { return reinterpret_cast<Brush*>(bo); }
inline Xlate* xlate_of(XLATEOBJ* xo) { return reinterpret_cast<Xlate*>(xo); }

uint32_t next_unique();
extern std::atomic<int64_t> live_surfaces;
extern std::atomic<int64_t> live_palettes;

// A run [left, right) of pixels of one row.
struct Span {
  int32_t left = 0, right = 0;
};

// The part of rect that can show: on the surface and inside the clip's bounds.
RECTL visible_part(const SURFOBJ* target, CLIPOBJ* clip, const RECTL& rect);

// The clip's spans of each row of an area, for rows asked in increasing order.
class ClipSpans {
 public:
  ClipSpans(CLIPOBJ* clip, const RECTL& area);
  // Sorted, merged and inside the area.
  const std::vector<Span>& row(int32_t y);

 private:
  bool trivial_ = false;
  std::vector<RECTL> waiting_, active_;
  size_t next_ = 0;
  std::vector<Span> spans_;
};

// The pixels of a drawing in target coordinates.
class Canvas {
 public:
  virtual ~Canvas() = default;
  virtual uint32_t get(int32_t x, int32_t y) const = 0;
  virtual void set(int32_t x, int32_t y, uint32_t colour) = 0;
};

// Walks the visible rows of rect top-down, each with its spans inside the clip.
int draw_rows_of(SURFOBJ* target, CLIPOBJ* clip, const RECTL& rect,
                 const std::function<void(int32_t, const std::vector<Span>&, Canvas&)>& row);

// Visits every pixel of rect inside the clip of a bitmap, or of a device surface through
// white temporary bitmaps of at most 2 MB handed band by band to the driver's copy hook
// (a band the clip hides wholly is not handed over); `pixel`(x, y, colour)
// changes the colour and returns false to leave the pixel alone.
int draw_area_of(SURFOBJ* target, CLIPOBJ* clip, const RECTL& rect,
                 const std::function<bool(int32_t, int32_t, uint32_t&)>& pixel);

// Bits per pixel of a bitmap format; 0 for an unknown one.
uint32_t bits_per_pixel(uint32_t format);

}  // namespace engine
