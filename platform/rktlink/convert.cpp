// The code-conversion half of the layer, over ICU converters. The names callers pass
// are the system's own; the table maps each to the ICU converter that encodes it.
#include <unicode/ucnv.h>

#include <cstring>
#include <new>
#include <string_view>

#include "rktlink.h"

namespace {

// Pairs a name that callers pass with the ICU converter that encodes it. Names are matched
// exactly, case included, so "utf-8" finds no entry.
struct NameMapping {
  std::string_view name;
  const char* icu;
};

// "UTF-16" and "ISO-10646-UCS-2" are little-endian without a byte-order mark.
constexpr NameMapping kNames[] = {
    {"UTF-16", "UTF-16LE"},          {"ISO-10646-UCS-2", "UTF-16LE"},
    {"ISO-10646-UCS-4", "UTF-32LE"}, {"UTF-8", "UTF-8"},
    {"ISO8859-1", "ISO-8859-1"},     {"ISO-8859-1", "ISO-8859-1"},
    {"Shift_JIS", "Shift_JIS"},      {"WINDOWS31J", "windows-31j"},
    {"EUC-JP", "EUC-JP"},            {"EUC-JP-FIX", "EUC-JP"},
    {"ISO-2022-JP", "ISO-2022-JP"},  {"GBK-EUC-H", "windows-936"},
    {"ChineseGBK", "windows-936"},   {"ETen-B5-H", "windows-950"},
    {"ChineseBIG5", "windows-950"},  {"KSC-EUC-H", "windows-949"},
    {"KoreanKSC", "windows-949"},    {"windows-1250", "windows-1250"},
    {"windows-1251", "windows-1251"}, {"windows-1252", "windows-1252"},
    {"windows-1253", "windows-1253"}, {"windows-1254", "windows-1254"},
    {"windows-1255", "windows-1255"}, {"windows-1256", "windows-1256"},
    {"windows-1257", "windows-1257"}, {"windows-1258", "windows-1258"},
};

// Searches kNames from the start. It returns null for a null or unlisted name, and every caller
// treats null as failure.
const char* IcuName(const char* name) {
  if (!name) return nullptr;
  for (const auto& m : kNames)
    if (m.name == name) return m.icu;
  return nullptr;
}

// Opens the ICU converter for a listed name, with stop callbacks in both directions. Returns null
// when the name is unlisted, when ICU cannot open it, or when a callback cannot be set; in that
// last case the half-made converter is closed first.
UConverter* OpenStrict(const char* name) {
  const char* icu = IcuName(name);
  if (!icu) return nullptr;
  UErrorCode status = U_ZERO_ERROR;
  UConverter* cnv = ucnv_open(icu, &status);
  if (U_FAILURE(status)) return nullptr;
  // Unmappable or malformed input is a failure, never a silent substitution.
  status = U_ZERO_ERROR;
  ucnv_setToUCallBack(cnv, UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
  ucnv_setFromUCallBack(cnv, UCNV_FROM_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
  if (U_FAILURE(status)) {
    ucnv_close(cnv);
    return nullptr;
  }
  return cnv;
}

// Held through rk_converter::impl. `target` is the output encoding opened by rk_conv_open and
// `source` is the input encoding set later; the destructor closes whichever of the two exist.
struct Converter {
  UConverter* target = nullptr;
  UConverter* source = nullptr;
  ~Converter() {
    if (target) ucnv_close(target);
    if (source) ucnv_close(source);
  }
};

}  // namespace

extern "C" {

// The options argument is ignored. impl and out_len are cleared first, so a failed open leaves a
// record that rk_conv_convert and rk_conv_close both accept and turn away.
int rk_conv_open(rk_converter* conv, int, const char* out_encoding) {
  if (!conv) return -1;
  conv->impl = nullptr;
  conv->out_len = 0;
  UConverter* target = OpenStrict(out_encoding);
  if (!target) return -1;
  Converter* impl = new (std::nothrow) Converter;
  if (!impl) {
    ucnv_close(target);
    return -1;
  }
  impl->target = target;
  conv->impl = impl;
  return 0;
}

// The new input converter replaces the old one only after it has opened, so a failed call keeps
// the previous input encoding.
int rk_conv_set_input(rk_converter* conv, int, const char* in_encoding) {
  if (!conv || !conv->impl) return -1;
  auto* impl = static_cast<Converter*>(conv->impl);
  UConverter* source = OpenStrict(in_encoding);
  if (!source) return -1;
  if (impl->source) ucnv_close(impl->source);
  impl->source = source;
  return 0;
}

int rk_conv_convert(rk_converter* conv) {
  if (!conv || !conv->impl) return -1;
  auto* impl = static_cast<Converter*>(conv->impl);
  // A null input is accepted only with in_len 0, which converts nothing.
  if (!impl->source || (!conv->in && conv->in_len)) return -1;
  conv->out_len = 0;
  // Both converters are reset so that no partial state from an earlier conversion, including a
  // failed one, carries into this one.
  ucnv_resetToUnicode(impl->source);
  ucnv_resetFromUnicode(impl->target);

  const char* in = static_cast<const char*>(conv->in);
  const char* in_end = in + conv->in_len;
  // Whether this is a measuring pass depends on `out` alone; out_cap is then ignored. Output goes
  // into scratch, which is rewound each time it fills while `total` keeps counting: 10000 output
  // bytes arrive as 4096 + 4096 + 1808.
  bool measuring = conv->out == nullptr;
  char scratch[4096];
  char* out = measuring ? scratch : static_cast<char*>(conv->out);
  char* out_limit = measuring ? scratch + sizeof scratch : out + conv->out_cap;
  size_t total = 0;
  // The pivot buffer carries UTF-16 between calls when a measuring pass refills.
  UChar pivot[1024];
  UChar* pivot_source = pivot;
  UChar* pivot_target = pivot;
  // The reset flag is passed only on the first call; each refill continues with the converters'
  // state and the pivot's unconsumed UTF-16.
  bool reset = true;
  for (;;) {
    char* start = out;
    UErrorCode status = U_ZERO_ERROR;
    ucnv_convertEx(impl->target, impl->source, &out, out_limit, &in, in_end, pivot,
                   &pivot_source, &pivot_target, pivot + 1024, reset, true, &status);
    reset = false;
    total += size_t(out - start);
    // With a real buffer, an overflow means out_cap is too small and falls through to -1 below,
    // leaving out_len at 0.
    if (status == U_BUFFER_OVERFLOW_ERROR && measuring) {
      out = scratch;
      continue;
    }
    if (U_FAILURE(status)) return -1;
    break;
  }
  conv->out_len = total;
  return 0;
}

// A record whose open failed has a null impl, and deleting null does nothing. Clearing impl makes
// a second close harmless.
void rk_conv_close(rk_converter* conv) {
  if (!conv) return;
  delete static_cast<Converter*>(conv->impl);
  conv->impl = nullptr;
}

}  // extern "C"
