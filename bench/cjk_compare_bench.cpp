// Writes one line of Japanese with Latin letters (22 characters) in Noto Sans CJK JP, a
// CID-keyed OpenType CFF face, through docforge and cairo's PDF surface, each embedding
// a subset of the face, and prints the time and file size of each beside docforge's.
// Every page holds the same line.
//
//   cjk_compare_bench [--pages N (1)] [--repeat ROUNDS (9)] [--out DIR] [--only docforge|cairo]
#include <cstdio>

#include "cairo_support.h"
#include "comparison.h"
#include "font_file.h"
#include "scratch_folder.h"
#include "text_writers.h"

int main(int argc, char** argv) {
  const bench::FontCachesReleaser release_font_caches;
  bench::Options options;
  if (!bench::ParseOptions(argc, argv, 1, options)) return 2;
  const std::string family = "Noto Sans CJK JP";
  const std::string font_file = bench::FindFontFile(family);
  if (font_file.empty()) {
    std::fprintf(stderr, "no font of the family %s\n", family.c_str());
    return 1;
  }
  bench::TextLine line;
  line.x = 72;
  line.y = 700;
  line.size = 16;
  line.utf8 = "日本語のテキストとLatin文字を混ぜた行。";
  line.utf16 = u"日本語のテキストとLatin文字を混ぜた行。";
  const bench::TextPages pages(static_cast<std::size_t>(options.pages), {line});
  const bench::ScratchFolder out(options.out_dir);
  if (!out.ok()) {
    std::fprintf(stderr, "no folder for the output\n");
    return 1;
  }

  bench::Comparison comparison(options);
  bench::AddDocforgeAndCairo(comparison, out, family, font_file, pages);
  if (comparison.empty()) {
    std::fprintf(stderr, "no library named %s\n", options.only.c_str());
    return 2;
  }
  const std::vector<bench::Result> results = comparison.Run();
  std::printf("%d page(s) of one Japanese line, %s (face 0) embedded as a subset, PDF 1.5\n%s", options.pages,
              font_file.c_str(), bench::FormatTable(results).c_str());
  for (const bench::Result& r : results)
    if (!r.ok) return 1;
  return 0;
}
