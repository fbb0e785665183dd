// Text given as glyph handles gets its characters back through outpicker's glyph table,
// which learns each face's glyph set once per device.
#include <algorithm>
#include <climits>
#include <cstdio>
#include <initializer_list>
#include <string>
#include <vector>

#include "outpicker.h"
#include "pdev.h"
#include "text_output.h"
#include "win/errors.h"
#include "win/module.h"

namespace printbridge {

namespace {

using InitFn = decltype(&InitGlyphTable);
using CheckFn = decltype(&CheckGlyphTable);
using PutFn = decltype(&PutGlyphTable);
using GetFn = decltype(&GetUnicodeString);

// Every failure's lines are framed by the same opening and closing lines in the log.
void LogFailure(PDEV* pdev, std::initializer_list<std::string> lines) {
  LogLine(pdev, "/ ***   Glyph Index to Unicode Fail!  *** /");
  for (const std::string& line : lines) LogLine(pdev, line.c_str());
  LogLine(pdev, "/ ***   End of Fail Information  *** /");
}

// Binds the table's exports from outpicker and makes the device's table.
bool OpenGlyphTable(PDEV* pdev) {
  JobResources& job = pdev->job;
  // A table already made for this job means the binding is done, and later calls reuse it.
  if (job.glyph_table) return true;
  auto init = win::GetProc<InitFn>(job.outpicker_module, "InitGlyphTable");
  void* check = win::GetProcAddress(job.outpicker_module, "CheckGlyphTable");
  void* put = win::GetProcAddress(job.outpicker_module, "PutGlyphTable");
  void* get = win::GetProcAddress(job.outpicker_module, "GetUnicodeString");
  // All four exports must be found before anything is stored. Until then glyph_table stays null,
  // so the next call tries again.
  if (!init || !check || !put || !get) {
    LogFailure(pdev, {"Cannot get Functions, Library is damaged. \nPls. reinstall the PDF Driver. ",
                      "GetLastErrorCode = " + std::to_string(win::GetLastError())});
    return false;
  }
  // The table is made only once every export is bound.
  job.glyph_table = init();
  if (!job.glyph_table) {
    LogFailure(pdev, {"Cannot initialize the Map of gID->Unicode."});
    return false;
  }
  // The three functions are stored only after the table exists, so a non-null glyph_table means
  // they are set.
  job.check_glyph_table = check;
  job.put_glyph_table = put;
  job.get_unicode_string = get;
  return true;
}

// Hands the font's glyph set to the table under the face's name.
bool LearnFace(PDEV* pdev, FONTOBJ* font, const std::u16string& key) {
  // A font with no glyph set gives false, which the caller logs as a Put error.
  const FD_GLYPHSET* set = FONTOBJ_pfdg(font);
  if (!set) return false;
  std::vector<OutpickerGlyphRun> runs;
  uint32_t highest = 0;
  // A null run array counts as no runs, and a run with no handles adds nothing to the highest.
  for (uint32_t r = 0; set->awcrun && r < set->cRuns; ++r) {
    const WCRUN& run = set->awcrun[r];
    runs.push_back(OutpickerGlyphRun{run.wcLow, run.cGlyphs, run.phg});
    // The highest handle over all runs goes to put. For example, runs holding {3, 7} and {12} give
    // 12.
    for (uint32_t i = 0; run.phg && i < run.cGlyphs; ++i) highest = std::max(highest, run.phg[i]);
  }
  // The copy points into runs, which lives until put returns.
  const OutpickerGlyphSet copy{set->cGlyphsSupported, uint32_t(runs.size()), runs.data()};
  auto put = reinterpret_cast<PutFn>(pdev->job.put_glyph_table);
  // Put reports success as 0.
  return put(static_cast<GlyphUnicodeTable*>(pdev->job.glyph_table), key.c_str(), highest, &copy) == 0;
}

}  // namespace

bool GlyphsToUnicode(PDEV* pdev, FONTOBJ* font, std::u16string_view face, const uint32_t* glyphs,
                     size_t count, std::u16string* text) {
  if (!OpenGlyphTable(pdev)) return false;
  auto* table = static_cast<GlyphUnicodeTable*>(pdev->job.glyph_table);
  const std::u16string key(face);
  auto check = reinterpret_cast<CheckFn>(pdev->job.check_glyph_table);
  // The face is learned only when check returns nonzero, and a failure to learn it gives false.
  if (check(table, key.c_str()) && !LearnFace(pdev, font, key)) {
    LogFailure(pdev, {"Put GlyphSet Error. Cannot create Glyph->Unicode map table."});
    return false;
  }
  // The count is capped at INT_MAX because get takes an int, and text is sized to that capped
  // count.
  const int n = int(std::min<size_t>(count, INT_MAX));
  text->assign(size_t(n), u'\0');
  auto get = reinterpret_cast<GetFn>(pdev->job.get_unicode_string);
  // A short result from get is only logged. The text keeps its full length and the call still
  // succeeds.
  if (get(table, key.c_str(), n, glyphs, text->data()) != n)
    LogFailure(pdev, {"Glyph to Unicode map Error."});
  return true;
}

}  // namespace printbridge
