#include "stream_filters.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstdint>

#include "foliant_page.h"

namespace FOLIANT {

namespace {

struct FilterName {
  const char* name;
  int code;
};
// Full names and the abbreviations of inline images, which some writers use in streams.
constexpr std::array<FilterName, 14> kFilterNames{{
    {"FlateDecode", kFilterFlate}, {"Fl", kFilterFlate},
    {"LZWDecode", kFilterLzw}, {"LZW", kFilterLzw},
    {"ASCIIHexDecode", kFilterAsciiHex}, {"AHx", kFilterAsciiHex},
    {"ASCII85Decode", kFilterAscii85}, {"A85", kFilterAscii85},
    {"RunLengthDecode", kFilterRunLength}, {"RL", kFilterRunLength},
    {"CCITTFaxDecode", kFilterCcittFax}, {"CCF", kFilterCcittFax},
    {"DCTDecode", kFilterDct}, {"DCT", kFilterDct},
}};

int FilterCodeOf(const PdfObject& name) {
  if (name.kind != ObjKind::kName) return 0;
  for (const auto& f : kFilterNames)
    if (name.text == f.name) return f.code;
  return 0;
}

int IntParam(const PdfObject& parms, const char* key, int fallback) {
  const PdfObject& v = parms.Get(key);
  if (v.kind != ObjKind::kInt || v.integer < -1000000 || v.integer > 1000000) return fallback;
  return int(v.integer);
}

DecodeParams ParamsOf(const PdfObject& parms) {
  DecodeParams p;
  if (parms.kind != ObjKind::kDict) return p;
  p.predictor = IntParam(parms, "Predictor", 1);
  p.colors = IntParam(parms, "Colors", 1);
  p.bits_per_component = IntParam(parms, "BitsPerComponent", 8);
  p.columns = IntParam(parms, "Columns", 1);
  p.early_change = IntParam(parms, "EarlyChange", 1);
  return p;
}

// A zlib header that zlib itself would take: deflate, a window of at most 32 KiB, no
// preset dictionary, and the check bits right.
bool IsZlibHeader(std::string_view in) {
  if (in.size() < 2) return false;
  const unsigned cmf = static_cast<unsigned char>(in[0]), flg = static_cast<unsigned char>(in[1]);
  return (cmf & 0x0F) == Z_DEFLATED && (cmf >> 4) <= 7 && (flg & 0x20) == 0 && ((cmf << 8) | flg) % 31 == 0;
}

bool Append(std::string& out, const char* data, std::size_t n, std::size_t cap) {
  if (n > cap || out.size() > cap - n) return false;
  out.append(data, n);
  return true;
}

int PastCap(bool* past_cap) {
  if (past_cap) *past_cap = true;
  return kReaderBadFilterData;
}

// The filter's name as the standard spells it.
const char* FilterNameOf(int code) {
  for (const auto& f : kFilterNames)
    if (f.code == code) return f.name;
  return "?";
}

// Why a step of the chain failed, for a message.
std::string DecodeFailure(int rc, const FilterStep& step, bool in_predictor, bool past_cap, std::size_t cap) {
  const std::string data = std::string("its /") + FilterNameOf(step.code) + " data";
  if (in_predictor) {
    if (const std::string fault = PredictorParamsFault(step.params); !fault.empty() && rc == kReaderBadFilterData)
      return data + " carry " + fault;
    if (rc == kReaderBadFilter)
      return data + " carry /Predictor " + std::to_string(step.params.predictor) + ", which is not undone here";
    if (rc == kReaderNoMemory) return "memory ran out while its predictor was undone";
    return data + " do not fit their /Predictor " + std::to_string(step.params.predictor) + " rows";
  }
  switch (rc) {
    case kReaderBadFilter:
      return std::string("its filter /") + FilterNameOf(step.code) + " is not decoded here";
    case kReaderNoInflate: return "zlib could not start inflating its data";
    case kReaderNoLzw: return data + " need the LZW decoder, which was not found";
    case kReaderNoMemory: return "memory ran out while " + data.substr(4) + " were decoded";
    default:
      if (past_cap) return data + " decode past the reader's limit of " + std::to_string(cap) + " bytes";
      return data + " are malformed";
  }
}

}  // namespace

int ParseFilterSpec(const PdfObject& filter, const PdfObject& parms, FilterSpec& out) {
  out.clear();
  if (filter.IsNull()) return kReaderOk;
  if (filter.kind == ObjKind::kName) {
    FilterStep step{FilterCodeOf(filter),
                    ParamsOf(parms.kind == ObjKind::kArray && parms.array && !parms.array->empty() ? parms.array->at(0)
                                                                                                   : parms)};
    if (step.code == 0) return kReaderBadFilter;
    out.push_back(step);
    return kReaderOk;
  }
  if (filter.kind != ObjKind::kArray || !filter.array) return kReaderBadFilter;
  const PdfArray& names = *filter.array;
  for (std::size_t i = 0; i < names.size(); ++i) {
    FilterStep step;
    step.code = FilterCodeOf(names.at(i));
    if (step.code == 0) return kReaderBadFilter;
    if (parms.kind == ObjKind::kArray && parms.array && i < parms.array->size())
      step.params = ParamsOf(parms.array->at(i));
    else if (parms.kind == ObjKind::kDict && names.size() == 1)
      step.params = ParamsOf(parms);
    out.push_back(step);
  }
  return kReaderOk;
}

int DecodeFilterChain(const FilterSpec& spec, std::string_view in, std::string& out, std::size_t cap,
                      std::string* why) {
  std::string current(in);
  for (const FilterStep& step : spec) {
    std::string next;
    int rc = kReaderOk;
    bool past_cap = false;
    switch (step.code) {
      case kFilterFlate: rc = DecodeFlate(current, next, cap, &past_cap); break;
      case kFilterLzw:
        // lzwkit always widens its codes one code early, the default of /EarlyChange.
        if (step.params.early_change == 0) {
          if (why) *why = "its /LZWDecode data ask for /EarlyChange 0, which the LZW decoder does not take";
          return kReaderBadFilter;
        }
        rc = DecodeLzw(current, next, cap, &past_cap);
        break;
      case kFilterAsciiHex: rc = DecodeAsciiHex(current, next); break;
      case kFilterAscii85: rc = DecodeAscii85(current, next); break;
      case kFilterRunLength: rc = DecodeRunLength(current, next, cap, &past_cap); break;
      default: rc = kReaderBadFilter; break;
    }
    bool in_predictor = false;
    if (rc == kReaderOk && (step.code == kFilterFlate || step.code == kFilterLzw) && step.params.predictor > 1) {
      in_predictor = true;
      rc = ApplyPredictor(step.params, next, cap);
    }
    if (rc != kReaderOk) {
      if (why) *why = DecodeFailure(rc, step, in_predictor, past_cap, cap);
      return rc;
    }
    current.swap(next);
  }
  out.swap(current);
  return kReaderOk;
}

int DecodeFlate(std::string_view in, std::string& out, std::size_t cap, bool* past_cap) {
  out.clear();
  // The two-byte zlib header is read here and the deflate data after it inflated raw, so
  // the Adler-32 checksum after them is never judged: other readers ignore it, and data
  // complete but for a wrong checksum (an empty page's contents above all) decode alike.
  if (in.empty()) return kReaderOk;
  if (!IsZlibHeader(in)) return kReaderBadFilterData;
  in.remove_prefix(2);
  z_stream z{};
  if (inflateInit2(&z, -MAX_WBITS) != Z_OK) return kReaderNoInflate;
  std::array<unsigned char, 65536> block;
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
  int rc = Z_OK;
  bool too_big = false;
  std::size_t remaining = in.size();
  // Input is handed over in pieces that fit zlib's 32-bit counter.
  while (true) {
    if (z.avail_in == 0 && remaining > 0) {
      z.avail_in = uInt(remaining > (1u << 30) ? (1u << 30) : remaining);
      remaining -= z.avail_in;
    }
    z.next_out = block.data();
    z.avail_out = uInt(block.size());
    rc = inflate(&z, Z_NO_FLUSH);
    const std::size_t produced = block.size() - z.avail_out;
    if (!Append(out, reinterpret_cast<const char*>(block.data()), produced, cap)) {
      too_big = true;
      break;
    }
    if (rc != Z_OK) break;
    if (produced == 0 && z.avail_in == 0 && remaining == 0) break;
  }
  inflateEnd(&z);
  if (too_big) return PastCap(past_cap);
  // A damaged or cut stream keeps what it produced, as other readers do; nothing at all,
  // short of deflate data that end as they should, is a failure.
  if (rc != Z_STREAM_END && out.empty()) return kReaderBadFilterData;
  return kReaderOk;
}

int DecodeRunLength(std::string_view in, std::string& out, std::size_t cap, bool* past_cap) {
  out.clear();
  // Data that end inside a run, or without the end-of-data byte, keep what they decoded,
  // as other readers take them.
  for (std::size_t i = 0; i < in.size();) {
    const unsigned char length = static_cast<unsigned char>(in[i++]);
    if (length == 128) break;
    if (length < 128) {
      const std::size_t n = std::min<std::size_t>(std::size_t(length) + 1, in.size() - i);
      if (!Append(out, in.data() + i, n, cap)) return PastCap(past_cap);
      i += n;
    } else {
      if (i >= in.size()) break;
      const std::size_t n = 257 - std::size_t(length);
      if (n > cap || out.size() > cap - n) return PastCap(past_cap);
      out.append(n, in[i++]);
    }
  }
  return kReaderOk;
}

int DecodeAsciiHex(std::string_view in, std::string& out) {
  out.clear();
  out.reserve(in.size() / 2);
  int high = -1;
  for (char ch : in) {
    const unsigned char c = static_cast<unsigned char>(ch);
    if (c == '>') break;
    int v;
    if (c >= '0' && c <= '9') v = c - '0';
    else if (c >= 'a' && c <= 'f') v = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F') v = c - 'A' + 10;
    else if (c == 0 || c == 9 || c == 10 || c == 12 || c == 13 || c == 32) continue;
    else return kReaderBadFilterData;
    if (high < 0) {
      high = v;
    } else {
      out.push_back(char(high * 16 + v));
      high = -1;
    }
  }
  if (high >= 0) out.push_back(char(high * 16));
  return kReaderOk;
}

int DecodeAscii85(std::string_view in, std::string& out) {
  out.clear();
  out.reserve(in.size() / 5 * 4 + 4);
  std::uint64_t group = 0;
  int digits = 0;
  // Data without the "~>" end marker end with the stream, as viewers read them.
  for (char ch : in) {
    const unsigned char c = static_cast<unsigned char>(ch);
    if (c == '~') break;
    if (c == 'z') {
      if (digits != 0) return kReaderBadFilterData;
      out.append(4, '\0');
      continue;
    }
    if (c < '!' || c > 'u') continue;
    group = group * 85 + (c - '!');
    if (++digits == 5) {
      if (group > 0xFFFFFFFFull) return kReaderBadFilterData;
      for (int s = 24; s >= 0; s -= 8) out.push_back(char((group >> s) & 0xFF));
      group = 0;
      digits = 0;
    }
  }
  // A final group of one digit carries no whole byte: it yields nothing.
  if (digits > 1) {
    for (int i = digits; i < 5; ++i) group = group * 85 + 84;
    if (group > 0xFFFFFFFFull) return kReaderBadFilterData;
    for (int i = 0; i < digits - 1; ++i) out.push_back(char((group >> (24 - 8 * i)) & 0xFF));
  }
  return kReaderOk;
}

}  // namespace FOLIANT
