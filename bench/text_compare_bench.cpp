// Writes the same pages of mixed Latin text in one TrueType face through docforge,
// cairo's PDF surface and libharu, each embedding a subset of the face, and prints the
// time and file size of each beside docforge's. With --prose the pages are English
// prose in DejaVu Sans instead: the GNU GPL's text, which every Debian system has, filled
// into lines of up to 85 characters, each line one call of each library.
//
//   text_compare_bench [--prose] [--pages N (1000)] [--repeat ROUNDS (9)] [--out DIR]
//                      [--only docforge|cairo|libharu]
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

#include "cairo_support.h"
#include "comparison.h"
#include "font_file.h"
#include "scratch_folder.h"
#include "text_writers.h"

namespace {
// Plain English text of some 5,600 words, in base-files.
constexpr char kProseFile[] = "/usr/share/common-licenses/GPL-3";
}  // namespace

int main(int argc, char** argv) {
  const bench::FontCachesReleaser release_font_caches;
  // --prose is this program's own; the rest of the command line is the comparisons' own.
  bool prose = false;
  std::vector<char*> args;
  for (int i = 0; i < argc; ++i) {
    if (i > 0 && std::strcmp(argv[i], "--prose") == 0) prose = true;
    else args.push_back(argv[i]);
  }
  bench::Options options;
  if (!bench::ParseOptions(int(args.size()), args.data(), 1000, options, "[--prose] ")) return 2;
  const std::string family = prose ? "DejaVu Sans" : "Liberation Sans";
  // Only the peers take the face by its file; docforge finds it by family itself, so a
  // run of docforge alone does not pay for the lookup.
  const bool peers = options.Runs("cairo") || options.Runs("libharu");
  const std::string font_file = peers ? bench::FindFontFile(family) : std::string();
  if (peers && font_file.empty()) {
    std::fprintf(stderr, "no font of the family %s\n", family.c_str());
    return 1;
  }
  bench::TextPages pages;
  if (prose) {
    std::ifstream in(kProseFile, std::ios::binary);
    pages = bench::MakeProsePages(std::string(std::istreambuf_iterator<char>(in), {}), options.pages, 85);
    if (pages.empty()) {
      std::fprintf(stderr, "no prose pages from %s\n", kProseFile);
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
  comparison.Add("libharu", out.file("libharu.pdf"),
                 [&](const std::string& path) { return bench::WriteTextWithHaru(path, font_file, pages); });
  if (comparison.empty()) {
    std::fprintf(stderr, "no library named %s\n", options.only.c_str());
    return 2;
  }
  const std::vector<bench::Result> results = comparison.Run();
  std::printf("%d pages of %s, %s embedded as a subset, PDF 1.5\n%s", options.pages,
              prose ? "English prose, a line a call" : "mixed Latin text",
              peers ? font_file.c_str() : family.c_str(), bench::FormatTable(results).c_str());
  for (const bench::Result& r : results)
    if (!r.ok) return 1;
  return 0;
}
