// Writes documents with five web links and five text notes on every page through docforge
// and libharu, prints the time and size of each, and docforge's peak memory after a tenth
// of the pages and after all of them: it must not grow with the pages already closed.
//
//   annot_compare_bench [--pages N (1000)] [--repeat ROUNDS (9)] [--out DIR]
#include <hpdf.h>
#include <sys/resource.h>

#include <cstdio>
#include <memory>
#include <string>

#include "comparison.h"
#include "docforge.h"
#include "haru_support.h"
#include "scratch_folder.h"

namespace {

constexpr int kLinksPerPage = 5;
constexpr int kNotesPerPage = 5;

// Reads the process's peak resident size so far, which never drops, and divides `ru_maxrss` by
// 1024 to turn kilobytes into megabytes.
double PeakMegabytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

// Gives the top edge of annotation `i` in points: `i` = 0 gives 800 and `i` = 9 gives 260. Each
// rectangle is 20 high and they are 60 apart, so the ten never overlap.
float Top(int i) { return 800.0f - 60.0f * float(i); }

// Any nonzero `rc` stops both loops, but `pl_Finish` still runs. The result is an empty string on
// success, else the failing code.
std::string WriteWithDocforge(const std::string& path, int pages, double* peak_at_tenth) {
  PL_HANDLE doc = nullptr;
  if (pl_Initial(&doc, nullptr) != 0) return "pl_Initial failed";
  int rc = pl_OpenPdf(doc, path.c_str(), 0, 595, 842);
  for (int p = 0; rc == 0 && p < pages; ++p) {
    rc = pl_CreatePage(doc);
    if (rc == 0) rc = pl_SetPagePaper(doc, 595, 842);
    // Indices 0 to 4 are links and 5 to 9 are notes, so the links sit above the notes on every
    // page.
    for (int i = 0; rc == 0 && i < kLinksPerPage + kNotesPerPage; ++i) {
      bool link = i < kLinksPerPage;
      AnnotCommonParams common{};
      const float rect[4] = {50, Top(i) - 20, 250, Top(i)};
      for (int k = 0; k < 4; ++k) common.rect[k] = rect[k];
      common.contents = link ? nullptr : u"A note on the page";
      // The second argument is 0 for a link and 1 for a note; only notes get contents and a text
      // icon.
      rc = pl_Annot_Bgn(doc, link ? 0 : 1, 0);
      if (rc == 0) rc = pl_Annot_SetCommData(doc, &common);
      if (rc == 0 && link) rc = pl_Annot_SetLinkOther(doc, u"https://www.example.com/page", 3, 2);
      AnnotIconParams icon{"Comment"};
      MarkupParams markup{0, nullptr, u"Reviewer", 1.0f, nullptr};
      if (rc == 0 && !link) rc = pl_Annot_SetText(doc, &icon, &markup);
      // Runs whatever `rc` is, so an annotation that was begun is ended before a failure stops the
      // loop.
      pl_Annot_End(doc);
    }
    if (rc == 0) rc = pl_ClosePage(doc, 0);
    // With 1000 pages this fires after page 100. With fewer than 10 pages `pages / 10` is 0, `p +
    // 1` never equals it, and the caller's value stays.
    if (p + 1 == pages / 10) *peak_at_tenth = PeakMegabytes();
  }
  if (rc == 0) rc = pl_ClosePdf(doc);
  pl_Finish(&doc);
  return rc == 0 ? std::string() : "docforge failed with " + std::to_string(rc);
}

std::string WriteWithHaru(const std::string& path, int pages) {
  std::string error;
  // The page loops stop once `error` is non-empty; it goes to `HPDF_New` beside the handler. The
  // `unique_ptr` frees the document on every return.
  std::unique_ptr<HPDF_Doc_Rec, bench::HaruDocFree> pdf(HPDF_New(bench::KeepHaruError, &error));
  if (!pdf) return "HPDF_New failed";
  for (int p = 0; error.empty() && p < pages; ++p) {
    HPDF_Page page = HPDF_AddPage(pdf.get());
    HPDF_Page_SetWidth(page, 595);
    HPDF_Page_SetHeight(page, 842);
    for (int i = 0; error.empty() && i < kLinksPerPage + kNotesPerPage; ++i) {
      HPDF_Rect rect = {50, Top(i) - 20, 250, Top(i)};
      if (i < kLinksPerPage) {
        HPDF_Page_CreateURILinkAnnot(page, rect, "https://www.example.com/page");
      } else {
        HPDF_Annotation note = HPDF_Page_CreateTextAnnot(page, rect, "A note on the page", nullptr);
        HPDF_TextAnnot_SetIcon(note, HPDF_ANNOT_ICON_COMMENT);
      }
    }
  }
  // Saves only when no error was recorded during the pages.
  if (error.empty()) HPDF_SaveToFile(pdf.get(), path.c_str());
  return error;
}

}  // namespace

int main(int argc, char** argv) {
  bench::Options options;
  if (!bench::ParseOptions(argc, argv, 1000, options)) return 2;
  const bench::ScratchFolder out(options.out_dir);
  if (!out.ok()) {
    std::fprintf(stderr, "no folder for the output\n");
    return 1;
  }
  // docforge's peak memory is read in the untimed first round, where it writes first.
  double peak_at_tenth = 0, peak_at_end = 0, unused = 0;
  bench::Comparison comparison(options);
  comparison.Add(
      "docforge", out.file("docforge.pdf"),
      [&](const std::string& path) { return WriteWithDocforge(path, options.pages, &unused); },
      [&](const std::string& path) {
        // Reading right after the writer returns makes `peak_at_end` cover the whole document, to
        // compare with the tenth-way figure.
        std::string error = WriteWithDocforge(path, options.pages, &peak_at_tenth);
        peak_at_end = PeakMegabytes();
        return error;
      });
  comparison.Add("libharu", out.file("libharu.pdf"),
                 [&](const std::string& path) { return WriteWithHaru(path, options.pages); });
  const std::vector<bench::Result> results = comparison.Run();
  std::printf("%d pages with %d links and %d notes each (%d annotations)\n%s", options.pages, kLinksPerPage,
              kNotesPerPage, options.pages * (kLinksPerPage + kNotesPerPage), bench::FormatTable(results).c_str());
  std::printf("docforge peak memory: %.1f MB after %d pages, %.1f MB after %d pages\n", peak_at_tenth,
              options.pages / 10, peak_at_end, options.pages);
  // The table and memory lines are printed first; the exit status is 1 if any writer failed.
  for (const bench::Result& r : results)
    if (!r.ok) return 1;
  return 0;
}
