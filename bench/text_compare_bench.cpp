// Writes the same pages of mixed Latin text in one TrueType face through docforge,
// cairo's PDF surface and libharu, each embedding a subset of the face, and prints the
// time and file size of each beside docforge's. With --prose the pages are English
// prose in DejaVu Sans instead: the GNU GPL's text, which every Debian system has, filled
// into lines of up to 85 characters, each line one call of each library. With
// --per-char STEP docforge also writes the pages a character a call, each at its place
// on a grid of STEP points ("docforge-per-char"), as a printer driver would show them:
// content whose size and compression differ from a line's.
//
//   text_compare_bench [--prose] [--per-char STEP] [--pages N (1000)] [--repeat ROUNDS (9)]
//                      [--out DIR] [--only docforge|docforge-per-char|cairo|libharu]
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

#include "cairo_support.h"
#include "comparison.h"
#include "font_file.h"
#include "glyph_layout.h"
#include "scratch_folder.h"
#include "text_writers.h"

int main(int argc, char** argv) {
  const bench::FontCachesReleaser release_font_caches;
  // --prose and --per-char are this program's own; the rest of the command line is the
  // comparisons' own.
  bool prose = false;
  float step = 0;  // the per-character grid in points; 0: no per-character row
  bool bad_step = false;
  std::vector<char*> args;
  for (int i = 0; i < argc; ++i) {
    if (i > 0 && std::strcmp(argv[i], "--prose") == 0) {
      prose = true;
    } else if (i > 0 && std::strcmp(argv[i], "--per-char") == 0 && i + 1 < argc) {
      char* end = nullptr;
      step = std::strtof(argv[++i], &end);
      bad_step = *end != '\0' || !(step >= 0.001f && step <= 10.0f);
    } else {
      args.push_back(argv[i]);
    }
  }
  bench::Options options;
  if (bad_step) {
    std::fprintf(stderr, "--per-char takes a step of 0.001 to 10 points\n");
    return 2;
  }
  if (!bench::ParseOptions(int(args.size()), args.data(), 1000, options, "[--prose] [--per-char STEP] ")) return 2;
  const std::string family = prose ? "DejaVu Sans" : "Liberation Sans";
  // Only the peers and the per-character layout take the face by its file; docforge finds
  // it by family itself, so a run of docforge alone does not pay for the lookup.
  const bool per_char = step > 0 && options.Runs("docforge-per-char");
  const bool by_file = options.Runs("cairo") || options.Runs("libharu") || per_char;
  const std::string font_file = by_file ? bench::FindFontFile(family) : std::string();
  if (by_file && font_file.empty()) {
    std::fprintf(stderr, "no font of the family %s\n", family.c_str());
    return 1;
  }
  bench::TextPages pages;
  if (prose) {
    std::ifstream in(bench::kProseFile, std::ios::binary);
    pages = bench::MakeProsePages(std::string(std::istreambuf_iterator<char>(in), {}), options.pages, 85);
    if (pages.empty()) {
      std::fprintf(stderr, "no prose pages from %s\n", bench::kProseFile);
      return 1;
    }
  }
  for (int i = 0; !prose && i < options.pages; ++i) {
    pages.push_back(bench::MakeTextPage(i));
    if (pages.back().empty()) {
      std::fprintf(stderr, "the text of page %d cannot be prepared\n", i + 1);
      return 1;
    }
  }
  const bench::ScratchFolder out(options.out_dir);
  if (!out.ok()) {
    std::fprintf(stderr, "no folder for the output\n");
    return 1;
  }

  bench::Comparison comparison(options);
  bench::AddDocforgeAndCairo(comparison, out, family, font_file, pages);
  bench::PlacedPages placed_pages;
  if (per_char) {
    const bench::GlyphLayout layout(font_file, step);
    if (!layout.ok()) {
      std::fprintf(stderr, "%s cannot be read\n", font_file.c_str());
      return 1;
    }
    for (const std::vector<bench::TextLine>& page : pages) {
      std::vector<bench::PlacedString>& strings = placed_pages.emplace_back();
      for (const bench::TextLine& line : page)
        strings.push_back(layout.Place(line.x / step, bench::kPageHeight - line.y, line.size / step, line.utf16));
    }
    comparison.Add("docforge-per-char", out.file("docforge-per-char.pdf"), [&](const std::string& path) {
      return bench::WriteCharactersWithDocforge(path, family, placed_pages);
    });
  }
  comparison.Add("libharu", out.file("libharu.pdf"),
                 [&](const std::string& path) { return bench::WriteTextWithHaru(path, font_file, pages); });
  if (comparison.empty()) {
    std::fprintf(stderr, "no library named %s\n", options.only.c_str());
    return 2;
  }
  const std::vector<bench::Result> results = comparison.Run();
  char per_char_text[64] = "";
  if (per_char) std::snprintf(per_char_text, sizeof per_char_text, " (per-char: on a grid of %g points)", double(step));
  std::printf("%d pages of %s%s, %s embedded as a subset, PDF 1.5\n%s", options.pages,
              prose ? "English prose, a line a call" : "mixed Latin text", per_char_text,
              by_file ? font_file.c_str() : family.c_str(), bench::FormatTable(results).c_str());
  for (const bench::Result& r : results)
    if (!r.ok) return 1;
  return 0;
}
