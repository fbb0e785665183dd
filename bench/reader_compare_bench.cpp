// Reading a 1,000-page file: every page's five boxes, rotation, resources (with the
// objects they name) and decoded contents, by pagegleaner and by qpdf's library in one
// run. The source is 1,000 pages of a Debian manual joined by qpdf.
#include <qpdf/Buffer.hh>
#include <qpdf/Pl_Buffer.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>

#include <cstdio>
#include <string>
#include <vector>

#include "comparison.h"
#include "foliant_page.h"
#include "scratch_folder.h"

namespace {

constexpr const char* kManual = "/usr/share/doc/libtasn1-doc/libtasn1.pdf";

// qpdf --empty --pages MANUAL 1-z MANUAL 1-z ... until `pages` pages.
bool MakeSource(const std::string& path, int pages) {
  std::string command = "qpdf --empty --pages";
  QPDF probe;
  probe.processFile(kManual);
  const int per_copy = int(QPDFPageDocumentHelper(probe).getAllPages().size());
  for (int left = pages; left > 0; left -= per_copy)
    command += std::string(" ") + kManual + " 1-" + std::to_string(left < per_copy ? left : per_copy);
  command += " -- " + path;
  return std::system(command.c_str()) == 0;
}

std::string ReadWithPagegleaner(const std::string& path, std::size_t& checksum) {
  FOLIANT::CFoliantPage reader(path.c_str());
  if (int rc = reader.init()) return "init " + std::to_string(rc);
  for (unsigned page = 1; page <= reader.getPageCount(); ++page) {
    if (int rc = reader.setPageNo(page)) return "setPageNo " + std::to_string(rc);
    float x1, y1, x2, y2;
    for (int b = 0; b < 5; ++b) reader.getPageBox(FOLIANT::CFoliantPage::EBox(b), x1, y1, x2, y2);
    int rotate = 0;
    reader.getPageRotate(rotate);
    if (int rc = reader.setStartObjNo(1)) return "setStartObjNo " + std::to_string(rc);
    const std::string* res = nullptr;
    const std::string* contents = nullptr;
    if (int rc = reader.getPageRes(&res)) return "getPageRes " + std::to_string(rc);
    if (int rc = reader.getPageContents(&contents)) return "getPageContents " + std::to_string(rc);
    checksum += res->size() + contents->size() + reader.size();
  }
  return {};
}

// The same through qpdf: boxes, /Rotate, the resources with every object they reach
// written out, and the page's content streams decoded and joined.
std::string ReadWithQpdf(const std::string& path, std::size_t& checksum) {
  QPDF pdf;
  pdf.processFile(path.c_str());
  for (auto& page : QPDFPageDocumentHelper(pdf).getAllPages()) {
    page.getMediaBox();
    page.getCropBox();
    page.getBleedBox();
    page.getTrimBox();
    page.getArtBox();
    page.getAttribute("/Rotate", false);
    const std::string res = page.getAttribute("/Resources", false).unparseResolved();
    Pl_Buffer buffer("contents");
    page.pipeContents(&buffer);
    std::unique_ptr<Buffer> data(buffer.getBuffer());
    checksum += res.size() + data->getSize();
  }
  return {};
}

}  // namespace

int main(int argc, char** argv) {
  bench::Options options;
  if (!bench::ParseOptions(argc, argv, 1000, options)) return 2;
  bench::ScratchFolder folder(options.out_dir);
  const std::string source = folder.file("source.pdf");
  if (!MakeSource(source, options.pages)) {
    std::fprintf(stderr, "could not build the %d-page source\n", options.pages);
    return 1;
  }
  std::size_t ours = 0, theirs = 0;
  std::vector<bench::Result> results;
  results.push_back(bench::TimeWriter("pagegleaner", source, options.repeat,
                                      [&](const std::string& p) { return ReadWithPagegleaner(p, ours); }));
  results.push_back(bench::TimeWriter("qpdf", source, options.repeat,
                                      [&](const std::string& p) { return ReadWithQpdf(p, theirs); }));
  std::printf("Reading every page of a %d-page file (%d run(s), fastest kept):\n%s", options.pages,
              options.repeat, bench::FormatTable(results).c_str());
  return results[0].ok && results[1].ok ? 0 : 1;
}
