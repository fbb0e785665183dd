/*
 * Turns a ternary raster code into two-operand steps read from a 128-entry table, replays such a
 * plan on 8-bit samples through ApplyRop2, and tells from a code's own truth-table bits which
 * inputs it reads. EvaluateRopPlan and the RopUses helpers let a test compare each plan with the
 * code it stands for.
 */
#include "rop_step_table.h"

namespace printbridge {

namespace {

// Codes 0x00-0x7F; bits 0-23 up to four 6-bit steps (op in bits 0-3, operand in 4-5),
// bits 24-25 the step count minus 1, bit 29 a temporary bitmap, bit 31 an approximation.
constexpr uint32_t kRopStepTable[128] = {
    0x00000000, 0x21000C6E, 0x21000E21, 0x0100044C, 0x01000211, 0x00000011, 0x01000449, 0x01000448,  // 0x00
    0x01000212, 0x01000446, 0x00000012, 0x01000444, 0x0100048C, 0x01000442, 0x01000441, 0x00000013,  // 0x08
    0x01000601, 0x00000001, 0x01000059, 0x01000058, 0x21000C69, 0x21000C68, 0x63586E27, 0x63278986,  // 0x10
    0x22038996, 0x62009E27, 0x22016FA8, 0x62009E26, 0x02016398, 0x6203990E, 0x0100058E, 0x010005CE,  // 0x18
    0x21000E22, 0x01000056, 0x00000002, 0x01000054, 0x62038986, 0x22019E27, 0x62006FA8, 0x22019E26,  // 0x20
    0x21000E26, 0x63646FA8, 0x21000E27, 0x63278996, 0x0200660E, 0x01000642, 0x02016396, 0x010005CD,  // 0x28
    0x0100050C, 0x01000052, 0x62006FAE, 0x00000003, 0x02006788, 0x02006789, 0x0100019E, 0x010001DE,  // 0x30
    0x0201621E, 0x01000252, 0x02006786, 0x010001DD, 0x0100058C, 0x02006781, 0x02006782, 0x010005CC,  // 0x38
    0x01000604, 0x21000C66, 0x81000196, 0x02009607, 0x00000004, 0x21000C62, 0x81000398, 0x02019216,  // 0x40
    0x01000216, 0x82019398, 0x8100060E, 0x01000644, 0x01000217, 0x6327E986, 0x22016FA6, 0x010005CB,  // 0x48
    0x00000014, 0x21000C64, 0x81000788, 0x02009606, 0x21000C61, 0x00000005, 0x21000DAE, 0x21000DEE,  // 0x50
    0x22016E2E, 0x21000E64, 0x00000016, 0x22016FA1, 0x220385EE, 0x21000DEB, 0x22016FA4, 0x00000017,  // 0x58
    0x01000606, 0x82006788, 0x8100021E, 0x01000254, 0x62006E2E, 0x21000E62, 0x00000006, 0x62006FA1,  // 0x60
    0x63646FA1, 0x21000E66, 0x21000DA8, 0x63646E2E, 0x01000198, 0x8201921E, 0x62006E2B, 0x010005C9,  // 0x68
    0x01000607, 0x82009196, 0x62006FA6, 0x010001DB, 0x81000396, 0x21000DED, 0x62006FA2, 0x00000007,  // 0x70
    0x01000588, 0x8200660E, 0x22016E2D, 0x010001D9, 0x0200660B, 0x21000DE9, 0x6203E986, 0x21000DE8,  // 0x78
};

}  // namespace

// Codes 0x80-0xFF use the entry of code ^ 0xFF, and their last step's op is complemented, which
// inverts the final result.
RopPlan PlanRop(uint8_t code) {
  const bool upper = code >= 0x80;
  const uint32_t entry = kRopStepTable[upper ? code ^ 0xFF : code];
  RopPlan plan;
  const int count = int((entry >> 24) & 3) + 1;
  // An entry whose step bits are all zero yields no steps, except for 0x00 and 0xFF. Those get one
  // step of op 0 on the source, which gives all zeros, and for 0xFF the flip at the end turns it
  // into op 15, all ones.
  if (entry & 0xFFFFFF || code == 0x00 || code == 0xFF)
    for (int k = 0; k < count; ++k) {
      // Step k sits at bits 6k to 6k+5.
      const uint32_t step = (entry >> (6 * k)) & 0x3F;
      plan.steps.push_back(RopStep{uint8_t(step & 0xF), RopOperand(step >> 4)});
    }
  if (upper && !plan.steps.empty()) plan.steps.back().op ^= 0xF;
  plan.needsTemp = (entry >> 29) & 1;
  plan.exact = !((entry >> 31) & 1);
  // Holds the whole top byte, count, temporary and approximation bits included.
  plan.flags = uint8_t(entry >> 24);
  return plan;
}

uint8_t ApplyRop2(uint8_t op, uint8_t operand, uint8_t destination) {
  uint8_t out = 0;
  for (int bit = 0; bit < 8; ++bit) {
    // For example, operand bit 1 and destination bit 0 give index 2, so the output bit is bit 2 of
    // op.
    const int index = ((operand >> bit) & 1) << 1 | ((destination >> bit) & 1);
    out = uint8_t(out | (((op >> index) & 1) << bit));
  }
  return out;
}

uint8_t EvaluateRopPlan(const RopPlan& plan, uint8_t d, uint8_t s, uint8_t p) {
  uint8_t t = 0;
  for (const RopStep& step : plan.steps) {
    switch (step.operand) {
      case kRopSource: d = ApplyRop2(step.op, s, d); break;
      case kRopBrush: d = ApplyRop2(step.op, p, d); break;
      // Leaves d unchanged; t starts at 0 and is read only by a later kRopTemp step.
      case kRopTempSource: t = ApplyRop2(step.op, s, p); break;
      case kRopTemp: d = ApplyRop2(step.op, t, d); break;
    }
  }
  return d;
}

// Compares truth-table entries that differ only in the destination bit; 0xCC gives 0x44 on both
// sides, so it does not read the destination.
bool RopUsesDestination(uint8_t code) { return ((code >> 1) & 0x55) != (code & 0x55); }
bool RopUsesSource(uint8_t code) { return ((code >> 2) & 0x33) != (code & 0x33); }
bool RopUsesPattern(uint8_t code) { return (code >> 4) != (code & 0x0F); }

}  // namespace printbridge
