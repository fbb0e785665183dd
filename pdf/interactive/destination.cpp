/*
 * Turns a caller's DestParams into a Destination, checks its coordinates, and writes destination
 * arrays. Export calls run CheckDestination before MakeDestination. MakeDestination copies the
 * kind, the four coordinates and the page number, and flips the y values when the context carries
 * kYAxisDown. WriteDestination prints the page part and then DestinationArrayTail.
 * pl_PutOpenAction stores one destination in the context, and WriteOpenActionEntry later resolves
 * its page object and writes it as an object of its own.
 */
#include "interactive/destination.h"

#include <algorithm>
#include <cmath>

#include "core/handle.h"
#include "core/output_sink.h"
#include "core/page_geometry.h"
#include "interactive/fixed_number.h"

namespace docforge {
namespace {

// A coordinate counts as null when it equals kNullCoordinate or is NaN; both are printed as null.
bool IsNull(float v) { return v == kNullCoordinate || std::isnan(v); }

std::string Fixed3(float value) { return FixedText(value, 3); }

std::string ValueOrNull(float v) { return IsNull(v) ? "null" : Fixed3(v); }

}  // namespace

void MakeDestination(const DocumentContext& ctx, Destination* dst, const DestParams& src) {
  *dst = Destination{};
  dst->kind = src.kind;
  for (int i = 0; i < 4; ++i) dst->coords[i] = src.coords[i];
  dst->page_number = src.page;
  // Without kYAxisDown the coordinates pass through unchanged.
  if (!(ctx.flags & kYAxisDown)) return;
  switch (dst->kind) {
    case 1:  // XYZ: its top
      if (!IsNull(dst->coords[1])) FlipY(ctx, &dst->coords[1]);
      break;
    case 3:  // FitH
    case 7:  // FitBH
      if (!IsNull(dst->coords[0])) FlipY(ctx, &dst->coords[0]);
      break;
    // FitR has no null coordinates, so both y values are flipped without a check; CheckDestination
    // refuses a NaN corner for this kind.
    case 5:  // FitR: bottom and top
      FlipY(ctx, &dst->coords[1]);
      FlipY(ctx, &dst->coords[3]);
      break;
    default:
      break;
  }
}

ErrorCode CheckDestination(DocumentContext& ctx, const DestParams& dest) {
  // used is how many leading coordinates the kind reads: three for XYZ (left, top, zoom), one for
  // FitH, FitV, FitBH and FitBV, four for FitR. Fit, FitB and unknown kinds read none, so nothing
  // is checked for them.
  int used = 0;
  switch (dest.kind) {
    case 1: used = 3; break;
    case 3: case 4: case 7: case 8: used = 1; break;
    case 5: used = 4; break;
    default: break;
  }
  for (int i = 0; i < used; ++i) {
    const float v = dest.coords[i];
    if (std::isinf(v) || (dest.kind == 5 && std::isnan(v))) {
      return RecordReasonError(ctx, kInvalidRange,
                               dest.kind == 5 ? u"DestParams.coords holds a value that is infinite or NaN: FitR takes "
                                                u"four finite numbers"
                                              : u"DestParams.coords holds an infinite value: give finite numbers, or "
                                                u"3.4028235e38 or NaN for null");
    }
  }
  return kOk;
}

std::string DestinationArrayTail(const Destination& d) {
  const auto& c = d.coords;
  switch (d.kind) {
    case 1: {
      // A zoom that is null or below 0.001 in magnitude is written as null, so the reader keeps
      // its zoom; for example 0.0004 would print as 0.000 and is sent as null instead.
      bool no_zoom = IsNull(c[2]) || std::fabs(c[2]) < 1e-3f;
      return "/XYZ " + ValueOrNull(c[0]) + " " + ValueOrNull(c[1]) + " " +
             (no_zoom ? std::string("null") : Fixed3(c[2])) + " ]\n";
    }
    // The one coordinate of the fit-width and fit-height kinds may be null: the reader
    // keeps its current position there.
    case 3: return "/FitH " + ValueOrNull(c[0]) + "]\n";
    case 4: return "/FitV " + ValueOrNull(c[0]) + "]\n";
    case 5:
      return "/FitR " + Fixed3(c[0]) + " " + Fixed3(c[1]) + " " + Fixed3(c[2]) + " " +
             Fixed3(c[3]) + "]\n";
    case 6: return "/FitB]\n";
    case 7: return "/FitBH " + ValueOrNull(c[0]) + "]\n";
    case 8: return "/FitBV " + ValueOrNull(c[0]) + "]\n";
    // Any kind not listed, 0 included, falls back to a whole-page fit.
    default: return "/Fit ]\n";
  }
}

Destination LocalDestination(DocumentContext& ctx, Destination dest) {
  // Page numbers are 1-based, and anything below 1 is clamped to the first page, so page 0 also
  // maps to index 0; the generation is 0.
  dest.page = {PageObjectNumber(ctx, uint32_t(std::max(dest.page_number, 1) - 1)), 0};
  return dest;
}

ErrorCode WriteDestination(DocumentContext& ctx, const Destination& dest) {
  // A remote destination names the page by its 0-based index because it points into another file;
  // for example page_number 3 writes "[ 2 ".
  ErrorCode rc = dest.remote
                     ? OutPrintf(ctx, "[ %d ", dest.page_number - 1)
                     : OutPrintf(ctx, "[ %u %u R ", dest.page.number, dest.page.generation);
  if (rc) return rc;
  return OutPrintf(ctx, "%s", DestinationArrayTail(dest).c_str());
}

ErrorCode WriteOpenActionEntry(DocumentContext& ctx) {
  if (!ctx.open_action) return kOk;
  Destination dest = *ctx.open_action;
  // An open action whose page is outside 1..page_index writes nothing here; ReplayOutlines reports
  // that case as an error.
  if (dest.page_number < 1 || dest.page_number > ctx.page_index) return kOk;
  dest.page = ObjectRef{PageObjectNumber(ctx, uint32_t(dest.page_number - 1)), 0};
  // The object number is reserved and referenced from the catalog first; the array object is then
  // written from a by-value copy of dest.
  uint32_t number = NewObjectNumber(ctx);
  if (ErrorCode rc = OutPrintf(ctx, "/OpenAction %u 0 R\n", number)) return rc;
  return WriteObject(ctx, kKindOpenActionDest, number,
                     [dest](DocumentContext& c) { return WriteDestination(c, dest); }, 0);
}

}  // namespace docforge

using namespace docforge;

extern "C" {

DOCFORGE_API int pl_PutOpenAction(PL_HANDLE handle, const DestParams* dest) {
  if (int refused = Admit(handle, CallClass::kAnywhere)) return refused;
  DocumentContext& ctx = Context(handle);
  return RunExport(ctx, [&]() -> ErrorCode {
    // CheckDestination runs before anything is stored, so a refused destination leaves any earlier
    // open action in place.
    if (!dest) return RecordCodeError(ctx, kEmptyPointer);
    if (ErrorCode rc = CheckDestination(ctx, *dest)) return rc;
    Destination d;
    MakeDestination(ctx, &d, *dest);
    ctx.open_action = d;
    return kOk;
  });
}

}  // extern "C"
