/*
 * Writes text pages with libharu, embedding the TrueType file and showing each line's cp1252 text
 * in WinAnsiEncoding; errors reach `error` through KeepHaruError and end the run after a page or
 * at saving.
 */
#include <hpdf.h>

#include <cstdio>
#include <memory>

#include "haru_support.h"
#include "text_writers.h"

namespace bench {

std::string WriteTextWithHaru(const std::string& path, const std::string& font_file,
                              const TextPages& pages) {
  std::string error;
  std::unique_ptr<HPDF_Doc_Rec, HaruDocFree> pdf(HPDF_New(KeepHaruError, &error));
  if (!pdf) return "HPDF_New failed";
  HPDF_SetCompressionMode(pdf.get(), HPDF_COMP_ALL);
  // HPDF_TRUE embeds the font; the returned name then gets the font with its encoding.
  const char* name = HPDF_LoadTTFontFromFile(pdf.get(), font_file.c_str(), HPDF_TRUE);
  HPDF_Font font = name ? HPDF_GetFont(pdf.get(), name, "WinAnsiEncoding") : nullptr;
  if (!font) return error.empty() ? "cannot load " + font_file : error;
  for (const auto& page : pages) {
    HPDF_Page p = HPDF_AddPage(pdf.get());
    HPDF_Page_SetWidth(p, kPageWidth);
    HPDF_Page_SetHeight(p, kPageHeight);
    HPDF_Page_BeginText(p);
    float size = 0;
    for (const TextLine& line : page) {
      // The font is set only when the size differs from the previous line's; size starts at 0 on
      // each page, so a page's first line of nonzero size sets it.
      if (line.size != size) HPDF_Page_SetFontAndSize(p, font, line.size);
      size = line.size;
      HPDF_Page_TextOut(p, line.x, line.y, line.cp1252.c_str());
    }
    HPDF_Page_EndText(p);
    if (!error.empty()) return error;
  }
  HPDF_SaveToFile(pdf.get(), path.c_str());
  return error;
}

}  // namespace bench
