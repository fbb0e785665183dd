// The decomposition of ternary raster codes into two-operand steps on source, brush and
// a temporary bitmap.
#pragma once
#include <cstdint>
#include <vector>

namespace printbridge {

enum RopOperand : uint8_t {
  kRopSource = 0,     // destination op= source
  kRopBrush = 1,      // destination op= brush
  kRopTempSource = 2, // temporary := brush, then temporary op= source
  kRopTemp = 3,       // destination op= temporary
};
struct RopStep {
  uint8_t op;  // two-operand raster code minus 1
  RopOperand operand;
};
struct RopPlan {
  std::vector<RopStep> steps;
  bool needsTemp = false;  // a destination-sized temporary bitmap
  bool exact = true;       // the steps give the code's result exactly
  uint8_t flags = 0;       // the entry's top byte
};

RopPlan PlanRop(uint8_t code);
// The result of a two-operand code (minus 1) on operand and destination bits.
uint8_t ApplyRop2(uint8_t op, uint8_t operand, uint8_t destination);
// The plan's result on destination, source and pattern bits (for checking the table).
uint8_t EvaluateRopPlan(const RopPlan& plan, uint8_t d, uint8_t s, uint8_t p);
// Whether a ternary code reads the destination, the source or the pattern.
bool RopUsesDestination(uint8_t code);
bool RopUsesSource(uint8_t code);
bool RopUsesPattern(uint8_t code);

}  // namespace printbridge
