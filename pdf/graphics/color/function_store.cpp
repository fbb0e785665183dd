/*
 * Checks function parameters, builds records from them, keeps one record for each distinct
 * function and writes the used ones at close. CreateFunction checks the common values and builds
 * the type-specific part. It then hashes the finished record and returns the id of an equal stored
 * record if there is one; otherwise it appends the record with a new object number. Stitching
 * functions refer to their parts by id and mark them used. WriteFunctions writes only records
 * marked used, and a type 3 function names each part by its object reference.
 */
#include "graphics/color/function_store.h"

#include <algorithm>
#include <functional>
#include <initializer_list>

#include "core/document_context.h"
#include "core/error_report.h"
#include "core/object_writer.h"
#include "core/output_sink.h"
#include "core/serializer.h"
#include "core/value_hash.h"
#include "graphics/color/calculator_program.h"
#include "graphics/resources/graphics_store.h"

namespace docforge {
namespace {

constexpr int32_t kKindFunctionStream = 16;
constexpr int32_t kKindFunctionDict = 1702;

// Bits of FunctionParams::mask telling which optional arrays and values the caller supplied.
enum FunctionMask : int32_t { kMaskOrder = 1, kMaskEncode = 2, kMaskDecode = 4, kMaskC0 = 8, kMaskC1 = 16, kMaskRange = 32 };

std::vector<float> Copy(const float* values, int64_t count) {
  // A null pointer or a count of zero or less gives an empty vector, which WriteFunction leaves
  // out for Range, Encode, Decode, C0 and C1.
  if (!values || count <= 0) return {};
  return std::vector<float>(values, values + count);
}

std::string Numbers(const std::vector<float>& values) {
  std::string s;
  for (float v : values) s += (s.empty() ? "" : " ") + FormatReal(v, 3);
  return s;
}

ErrorCode Invalid(DocumentContext& ctx) { return RecordCodeError(ctx, kInvalidFunctionValue); }

// A hash of the fields == compares; records it finds equal hash alike.
size_t HashFunction(const FunctionRecord& f) {
  // Any field added to FunctionRecord's == must be added here too, or equal records could land
  // under different hashes and be stored twice.
  size_t seed = 0;
  for (int32_t v : {f.type, f.m, f.n, f.bits_per_sample, f.order}) HashInto(seed, std::hash<int32_t>{}(v));
  for (const std::vector<float>* values : {&f.domain, &f.range, &f.encode, &f.decode, &f.c0, &f.c1, &f.bounds}) {
    HashInto(seed, values->size());
    HashFloats(seed, values->data(), values->size());
  }
  for (const std::vector<int32_t>* values : {&f.size, &f.functions}) {
    HashInto(seed, values->size());
    for (int32_t v : *values) HashInto(seed, std::hash<int32_t>{}(v));
  }
  HashFloats(seed, &f.exponent, 1);
  HashInto(seed, std::hash<std::string>{}(f.data));
  return seed;
}

ErrorCode BuildSampled(DocumentContext& ctx, const FunctionParams& p, FunctionRecord* f) {
  static constexpr int32_t kBits[] = {1, 2, 4, 8, 12, 16, 24, 32};
  // Only the bit depths in kBits are accepted; a null size array is refused.
  if (!p.size || std::find(std::begin(kBits), std::end(kBits), p.bitsPerSample) == std::end(kBits)) return Invalid(ctx);
  uint64_t samples = static_cast<uint64_t>(p.n);
  for (int32_t i = 0; i < p.m; ++i) {
    if (p.size[i] <= 0) return Invalid(ctx);
    samples *= static_cast<uint64_t>(p.size[i]);
    // The cap of 2^40 samples keeps the count times 32 bits well inside 64 bits.
    if (samples > (uint64_t{1} << 40)) return Invalid(ctx);
  }
  // PDF needs every sample: Size x n x BitsPerSample bits.
  uint64_t needed = (samples * static_cast<uint64_t>(p.bitsPerSample) + 7) / 8;
  // Example: m 2, Size [2 3], n 3 and 12 bits give 18 samples, 216 bits, so at least 27 bytes are
  // needed; longer data is kept whole.
  if (!p.data || p.dataLength <= 0 || static_cast<uint64_t>(p.dataLength) < needed) return Invalid(ctx);
  f->size.assign(p.size, p.size + p.m);
  f->bits_per_sample = p.bitsPerSample;
  if (p.mask & kMaskOrder) {
    if (p.order != 1 && p.order != 3) return Invalid(ctx);
    f->order = p.order;
  }
  if (p.mask & kMaskEncode) f->encode = Copy(p.encode, 2 * p.m);
  if (p.mask & kMaskDecode) f->decode = Copy(p.decode, 2 * p.n);
  f->data.assign(reinterpret_cast<const char*>(p.data), static_cast<size_t>(p.dataLength));
  return kOk;
}

ErrorCode BuildStitching(DocumentContext& ctx, const FunctionParams& p, FunctionRecord* f) {
  int32_t k = p.m;
  // For a stitching function m is the number of parts; more than one part needs bounds.
  if (k < 1 || !p.functions || (k > 1 && !p.bounds)) return Invalid(ctx);
  f->encode = Copy(p.encode, 2 * k);
  f->bounds = Copy(p.bounds, k - 1);
  // Bounds must not decrease and must stay within the two-value domain: with domain [0 1], [0.3
  // 0.7] passes and [0.7 0.3] fails at 0.3. The negated comparisons also refuse NaN.
  float previous = f->domain[0];
  for (float b : f->bounds) {
    if (!(b >= previous) || !(b <= f->domain[1])) return Invalid(ctx);
    previous = b;
  }
  // Every part is looked up and checked before any is marked, so a refusal marks none:
  // each takes the one input and all give as many values as the first.
  for (int32_t i = 0; i < k; ++i) {
    FunctionRecord* part = nullptr;
    if (ErrorCode rc = GetFunction(ctx, p.functions[i], &part)) return rc;
    if (part->Inputs() != 1)
      return RecordReasonError(ctx, kInvalidFunctionValue,
                               FormatMessageText(u"part %d of the stitching function takes %d inputs; each part "
                                                 u"takes one",
                                                 {i + 1, part->Inputs()}));
    // The output count of part 1 replaces the n that CreateFunction set.
    if (i == 0) f->outputs = part->outputs;
    if (part->outputs != f->outputs)
      return RecordReasonError(ctx, kInvalidFunctionValue,
                               FormatMessageText(u"part %d of the stitching function gives %d values and part 1 "
                                                 u"gives %d; all parts give the same number",
                                                 {i + 1, part->outputs, f->outputs}));
  }
  // A range copied with 2n values must match the parts: n 1 with parts giving 3 values means 2
  // values against 6, and is refused.
  if (!f->range.empty() && f->range.size() != 2 * static_cast<size_t>(f->outputs))
    return RecordReasonError(ctx, kInvalidFunctionValue,
                             FormatMessageText(u"the stitching function's Range has %d pairs and its parts give %d "
                                               u"values",
                                               {static_cast<int>(f->range.size() / 2), f->outputs}));
  for (int32_t i = 0; i < k; ++i) {
    // Every id was already found above, so the parts are marked and recorded in the caller's
    // order.
    UseFunction(ctx, p.functions[i]);
    f->functions.push_back(p.functions[i]);
  }
  return kOk;
}

ErrorCode WriteFunction(DocumentContext& ctx, const FunctionRecord f) {
  // The dictionary is built as one string before anything is printed.
  std::string d = "<<\n/FunctionType " + std::to_string(f.type) + "\n/Domain [" + Numbers(f.domain) + "]\n";
  if (!f.range.empty()) d += "/Range [" + Numbers(f.range) + "]\n";
  if (f.type == 0) {
    d += "/Size [";
    for (int32_t s : f.size) d += " " + std::to_string(s);
    d += "]\n/BitsPerSample " + std::to_string(f.bits_per_sample) + "\n";
    if (f.order != 1) d += "/Order " + std::to_string(f.order) + "\n";
    if (!f.encode.empty()) d += "/Encode [" + Numbers(f.encode) + "]\n";
    if (!f.decode.empty()) d += "/Decode [" + Numbers(f.decode) + "]\n";
  } else if (f.type == 2) {
    d += "/N " + FormatReal(f.exponent, 3) + "\n";
    if (!f.c0.empty()) d += "/C0 [" + Numbers(f.c0) + "]\n";
    if (!f.c1.empty()) d += "/C1 [" + Numbers(f.c1) + "]\n";
  } else if (f.type == 3) {
    // A stitching function always writes Encode and Bounds and names each part by the object
    // number it got at creation; an unknown part id stops the write.
    d += "/Encode [" + Numbers(f.encode) + "]\n/Functions [";
    for (int32_t id : f.functions) {
      FunctionRecord* sub = nullptr;
      if (ErrorCode rc = GetFunction(ctx, id, &sub)) return rc;
      d += " " + ReferenceText(sub->object);
    }
    d += "]\n/Bounds [" + Numbers(f.bounds) + "]\n";
  }
  ctx.column = 0;
  // Sampled (0) and calculator (4) functions are streams: their dictionary goes out without its
  // closing >>, and the data goes to WriteStreamObject, Flate-compressed and ASCII85-encoded when
  // ctx.ascii_filter is set.
  if (f.type == 0 || f.type == 4) {
    if (ErrorCode rc = OutPrintf(ctx, "%s", d.c_str())) return rc;
    FilterList filters{StreamFilter::kFlate};
    if (ctx.ascii_filter) filters.push_back(StreamFilter::kASCII85);
    return WriteStreamObject(ctx, reinterpret_cast<const uint8_t*>(f.data.data()), f.data.size(), filters);
  }
  return OutPrintf(ctx, "%s>>\n", d.c_str());
}

}  // namespace

ErrorCode GetFunction(DocumentContext& ctx, int32_t id, FunctionRecord** record) {
  auto& records = Store(ctx).functions.records;
  // Ids are 1-based indexes into records; 0, negatives and ids past the end record kEmptyFunction.
  if (id < 1 || static_cast<size_t>(id) > records.size()) return RecordCodeError(ctx, kEmptyFunction);
  *record = &records[id - 1];
  return kOk;
}

ErrorCode UseFunction(DocumentContext& ctx, int32_t id) {
  FunctionRecord* f = nullptr;
  if (ErrorCode rc = GetFunction(ctx, id, &f)) return rc;
  // Only functions marked here are written by WriteFunctions.
  f->used = true;
  return kOk;
}

ErrorCode CheckFunctionFits(DocumentContext& ctx, int32_t id, int32_t inputs, int32_t outputs,
                            std::u16string_view use) {
  FunctionRecord* f = nullptr;
  if (ErrorCode rc = GetFunction(ctx, id, &f)) return rc;
  // Example: a function with 1 input and 3 outputs fits a use needing (1, 3) and fails one needing
  // (1, 4), with the use text in the message.
  if (f->Inputs() == inputs && f->outputs == outputs) return kOk;
  return RecordReasonError(ctx, kInvalidRange,
                           FormatMessageText(u"function %d takes %d inputs and gives %d values; %ls needs one "
                                             u"taking %d and giving %d",
                                             {id, f->Inputs(), f->outputs, use, inputs, outputs}));
}

ErrorCode CreateFunction(DocumentContext& ctx, const FunctionParams& p, int32_t* id) {
  // Type, m and n between 1 and 32, and a non-null domain, are checked before anything else.
  if ((p.type != 0 && p.type != 2 && p.type != 3 && p.type != 4) || p.m < 1 || p.n < 1 || p.m > 32 || p.n > 32 ||
      !p.domain)
    return Invalid(ctx);
  FunctionRecord f;
  f.type = p.type;
  f.m = p.m;
  f.n = p.n;
  // A stitching function's domain is copied as 2 values, any other as 2 per input.
  f.domain = Copy(p.domain, p.type == 3 ? 2 : 2 * p.m);
  // Sampled and calculator functions must have a Range; the others carry one only when the mask
  // asks.
  bool has_range = p.type == 0 || p.type == 4 || (p.mask & kMaskRange);
  if (has_range) {
    if (!p.range) return Invalid(ctx);
    f.range = Copy(p.range, 2 * p.n);
  }
  f.outputs = p.n;
  ErrorCode rc = kOk;
  if (p.type == 0) {
    rc = BuildSampled(ctx, p, &f);
  } else if (p.type == 2) {
    if (p.m != 1)
      return RecordReasonError(ctx, kInvalidFunctionValue,
                               FormatMessageText(u"an exponential function takes one input, not %d", {p.m}));
    // A reader takes [0] and [1] for a C0 or C1 left out: one value, not n.
    if (p.n != 1 && (p.mask & (kMaskC0 | kMaskC1)) != (kMaskC0 | kMaskC1))
      return RecordReasonError(ctx, kInvalidFunctionValue,
                               FormatMessageText(u"an exponential function giving %d values needs both C0 and C1",
                                                 {p.n}));
    f.exponent = p.exponent;
    if (p.mask & kMaskC0) f.c0 = Copy(p.c0, p.n);
    if (p.mask & kMaskC1) f.c1 = Copy(p.c1, p.n);
  } else if (p.type == 3) {
    rc = BuildStitching(ctx, p, &f);
  } else {
    if (!p.data || p.dataLength <= 0) return Invalid(ctx);
    f.data.assign(reinterpret_cast<const char*>(p.data), static_cast<size_t>(p.dataLength));
    std::u16string fault;
    if (!CheckCalculatorProgram(f.data, &fault))
      return RecordReasonError(ctx, kInvalidFunctionValue, u"the calculator program: " + fault);
  }
  if (rc) return rc;
  FunctionStore& store = Store(ctx).functions;
  const size_t hash = HashFunction(f);
  // Several records may share a hash, so each candidate is compared in full; comparisons counts
  // these compares.
  for (auto [at, end] = store.by_hash.equal_range(hash); at != end; ++at) {
    ++store.comparisons;
    if (store.records[size_t(at->second) - 1] == f) {
      *id = at->second;
      return kOk;
    }
  }
  // A new record gets its object number at creation, so references to it can be written before the
  // record itself.
  f.object = {NewObjectNumber(ctx), 0};
  store.records.push_back(std::move(f));
  *id = static_cast<int32_t>(store.records.size());
  store.by_hash.emplace(hash, *id);
  return kOk;
}

ErrorCode WriteFunctions(DocumentContext& ctx) {
  auto& records = Store(ctx).functions.records;
  for (size_t i = 0; i < records.size(); ++i) {
    if (!records[i].used) continue;
    FunctionRecord f = records[i];
    int32_t kind = (f.type == 0 || f.type == 4) ? kKindFunctionStream : kKindFunctionDict;
    // The first failing write stops the loop, and its error is returned.
    if (ErrorCode rc = WriteObject(ctx, kind, f.object.number, [f](DocumentContext& c) { return WriteFunction(c, f); }))
      return rc;
  }
  return kOk;
}

}  // namespace docforge
