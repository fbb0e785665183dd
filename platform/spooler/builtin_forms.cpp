// The spooler's standard forms, in the order their paper numbers follow.
#include "printer_description.h"

namespace spooler {

namespace {
struct FormRow {
  const char* name;
  int32_t width, height;
};
// 1/1000 mm; the position in this table + 1 is the paper number.
constexpr FormRow kForms[] = {
    {"Letter", 215900, 279400},      {"Letter Small", 215900, 279400},
    {"Tabloid", 279400, 431800},     {"Ledger", 431800, 279400},
    {"Legal", 215900, 355600},       {"Statement", 139700, 215900},
    {"Executive", 184150, 266700},   {"A3", 297000, 420000},
    {"A4", 210000, 297000},          {"A4 Small", 210000, 297000},
    {"A5", 148000, 210000},          {"B4 (JIS)", 257000, 364000},
    {"B5 (JIS)", 182000, 257000},
};
}  // namespace

std::vector<Form> builtin_forms() {
  std::vector<Form> forms;
  for (const FormRow& row : kForms) {
    Form f;
    f.flags = FORM_BUILTIN;
    f.name = utf8_to_utf16(row.name);
    f.width = row.width;
    f.height = row.height;
    f.imageable = RECTL{0, 0, row.width, row.height};
    forms.push_back(f);
  }
  return forms;
}

}  // namespace spooler
