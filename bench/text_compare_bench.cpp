// Writes the same pages of mixed Latin text in one TrueType face through docforge,
// cairo's PDF surface and libharu, each embedding a subset of the face, and prints the
// time and file size of each beside docforge's.
//
//   text_compare_bench [--pages N (1000)] [--repeat ROUNDS (9)] [--out DIR]
//                      [--only docforge|cairo|libharu]
#include <cstdio>

#include "cairo_support.h"
#include "comparison.h"
#include "font_file.h"
#include "scratch_folder.h"
#include "text_writers.h"

int main(int argc, char** argv) {
  const bench::FontCachesReleaser release_font_caches;
  bench::Options options;
  if (!bench::ParseOptions(argc, argv, 1000, options)) return 2;
  const std::string family = "Liberation Sans";
  // Only the peers take the face by its file; docforge finds it by family itself, so a
  // run of docforge alone does not pay for the lookup.
  const bool peers = options.Runs("cairo") || options.Runs("libharu");
  const std::string font_file = peers ? bench::FindFontFile(family) : std::string();
  if (peers && font_file.empty()) {
    std::fprintf(stderr, "no font of the family %s\n", family.c_str());
    return 1;
  }
  bench::TextPages pages;
  for (int i = 0; i < options.pages; ++i) {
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
  comparison.Add("libharu", out.file("libharu.pdf"),
                 [&](const std::string& path) { return bench::WriteTextWithHaru(path, font_file, pages); });
  if (comparison.empty()) {
    std::fprintf(stderr, "no library named %s\n", options.only.c_str());
    return 2;
  }
  const std::vector<bench::Result> results = comparison.Run();
  std::printf("%d pages of mixed Latin text, %s embedded as a subset, PDF 1.5\n%s", options.pages,
              peers ? font_file.c_str() : family.c_str(), bench::FormatTable(results).c_str());
  for (const bench::Result& r : results)
    if (!r.ok) return 1;
  return 0;
}
