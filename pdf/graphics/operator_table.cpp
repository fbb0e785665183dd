/*
 * Maps a numeric operator code to its content-stream operator name and category by scanning groups
 * of consecutive codes.
 */
#include "graphics/content_gate.h"

#include <iterator>

namespace docforge {
namespace {

// Code first_code + i names names[i]. The runs 0–24, 100–114, 200–205, 300–306, 400–409, 500–501
// and 600 leave gaps that name nothing.
struct OperatorGroup {
  int32_t first_code;
  int32_t category;
  std::initializer_list<const char*> names;
};

// Operator names in code order, one group per category.
const OperatorGroup kGroups[] = {
    {0, kCategoryGeneral, {"d", "gs", "i", "j", "J", "M", "ri", "w", "g", "G", "k", "K", "rg", "RG",
                           "sc", "SC", "scn", "SCN", "cs", "CS", "BMC", "BDC", "EMC", "MP", "DP"}},
    {100, kCategoryText, {"Tc", "Tf", "TL", "Tr", "Ts", "Tw", "Tz", "Tj", "TJ", "'", "\"", "Td", "TD",
                          "Tm", "T*"}},
    {200, kCategorySpecial, {"q", "Q", "cm", "sh", "Do", "PS"}},
    {300, kCategoryPathConstruction, {"c", "h", "l", "m", "re", "v", "y"}},
    {400, kCategoryPathPainting, {"f", "F", "f*", "n", "s", "S", "b", "b*", "B", "B*"}},
    {500, kCategoryClipping, {"W", "W*"}},
    {600, kCategoryInlineImage, {"ID"}},
};

}  // namespace

const char* OperatorNameOf(int32_t code, int32_t* category) {
  for (const OperatorGroup& g : kGroups) {
    // For example, code 203 gives index 3 of the group at 200, which is "sh" with the special
    // category. Every other group gives a negative or too-large index.
    int32_t index = code - g.first_code;
    if (index >= 0 && index < static_cast<int32_t>(g.names.size())) {
      *category = g.category;
      return *(g.names.begin() + index);
    }
  }
  // A code in a gap or past 600 gives null, and *category is not written.
  return nullptr;
}

}  // namespace docforge
