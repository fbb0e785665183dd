// PDF functions (sampled 0, exponential 2, stitching 3, calculator 4): checked and copied
// from a caller's parameter block, stored once per distinct function, written at close
// when something uses them.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <unordered_map>
#include <string_view>
#include <vector>

#include "core/error_codes.h"
#include "docforge.h"
#include "core/content_target.h"

namespace docforge {

struct DocumentContext;

struct FunctionRecord {
  int32_t type = 0, m = 0, n = 0;
  std::vector<float> domain, range, encode, decode, c0, c1, bounds;
  std::vector<int32_t> size, functions;
  int32_t bits_per_sample = 0, order = 1;
  float exponent = 1;
  std::string data;  // samples (type 0) or calculator code (type 4)
  // The values the function gives: n, or for a stitching function its parts' count.
  int32_t outputs = 0;
  ObjectRef object;
  bool used = false;

  // The values it takes: m, or one for a stitching function (m counts its parts).
  int32_t Inputs() const { return type == 3 ? 1 : m; }

  bool operator==(const FunctionRecord& o) const {
    return type == o.type && m == o.m && n == o.n && domain == o.domain && range == o.range && encode == o.encode &&
           decode == o.decode && c0 == o.c0 && c1 == o.c1 && bounds == o.bounds && size == o.size &&
           functions == o.functions && bits_per_sample == o.bits_per_sample && order == o.order &&
           exponent == o.exponent && data == o.data;
  }
};

struct FunctionStore {
  // id = index + 1; a deque, as records are only added: a document of a hundred thousand
  // never moves the ones it holds, and a record found stays where it is.
  std::deque<FunctionRecord> records;
  // The ids by a hash of what == compares, so that finding an equal function costs the
  // same on the first function of a document as on its hundred-thousandth.
  std::unordered_multimap<size_t, int32_t> by_hash;
  uint64_t comparisons = 0;  // records compared in those searches, the measure of their work
};

// 3054 for what PDF cannot express (nothing is added); an equal function gives its id.
ErrorCode CreateFunction(DocumentContext& ctx, const FunctionParams& params, int32_t* id);
// 3057 (recorded) for an unknown id; marks the function used.
ErrorCode UseFunction(DocumentContext& ctx, int32_t id);
// 3046 (recorded, with what does not fit) unless function `id` takes `inputs` values and
// gives `outputs`; `use` names what it is used for. 3057 for an unknown id.
ErrorCode CheckFunctionFits(DocumentContext& ctx, int32_t id, int32_t inputs, int32_t outputs,
                            std::u16string_view use);
ErrorCode GetFunction(DocumentContext& ctx, int32_t id, FunctionRecord** record);
ErrorCode WriteFunctions(DocumentContext& ctx);

}  // namespace docforge
