/*
 * Assembles a PDF as text from numbered object bodies. Numbers come from Reserve, bodies from Set,
 * and Add does both at once. Bytes writes the objects in number order, recording each one's offset
 * for a classic cross-reference table and trailer. StreamBody wraps data as a stream object, and
 * Run runs a command that must exit 0.
 */
#include "mini_pdf.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

#include "process.h"

namespace pptest {

int MiniPdf::Add(std::string body) {
  const int number = Reserve();
  Set(number, std::move(body));
  return number;
}

int MiniPdf::AddOnePage(int contentObject, const std::string& resources) {
  const int catalog = Reserve();
  const int pages = Reserve();
  const int page = Reserve();
  Set(catalog, "<< /Type /Catalog /Pages " + std::to_string(pages) + " 0 R >>");
  Set(pages, "<< /Type /Pages /Kids [" + std::to_string(page) + " 0 R] /Count 1 >>");
  Set(page, "<< /Type /Page /Parent " + std::to_string(pages) +
                " 0 R /MediaBox [0 0 200 200] /Resources " + resources + " /Contents " +
                std::to_string(contentObject) + " 0 R >>");
  return catalog;
}

std::string MiniPdf::Bytes(int root, const std::string& trailerEntries) const {
  // The second line holds bytes above 127, the usual mark that the file contains binary data.
  std::string out = "%PDF-1.5\n%\xE2\xE3\xCF\xD3\n";
  std::map<int, std::size_t> offsets;
  // bodies_ is a std::map, so objects come out in ascending number order; each offset is where its
  // "N 0 obj" begins.
  for (const auto& [number, body] : bodies_) {
    offsets[number] = out.size();
    out += std::to_string(number) + " 0 obj\n" + body + "\nendobj\n";
  }
  const std::size_t xref = out.size();
  // The table covers 0 to last_; entry 0 heads the free list with generation 65535.
  out += "xref\n0 " + std::to_string(last_ + 1) + "\n0000000000 65535 f \n";
  for (int number = 1; number <= last_; ++number) {
    // Each entry is 20 characters plus the terminator, which fits in 24.
    char line[24];
    auto it = offsets.find(number);
    // A number that was reserved but never set gets a free entry, so the table still counts every
    // number up to last_.
    if (it == offsets.end()) {
      std::snprintf(line, sizeof line, "%010d 00000 f \n", 0);
    } else {
      std::snprintf(line, sizeof line, "%010zu 00000 n \n", it->second);
    }
    out += line;
  }
  out += "trailer\n<< /Size " + std::to_string(last_ + 1) + " /Root " + std::to_string(root) +
         " 0 R " + trailerEntries + " >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
  return out;
}

void MiniPdf::Write(const std::string& path, int root, const std::string& trailerEntries) const {
  // Binary mode keeps the newlines as written, so the recorded offsets stay true.
  std::ofstream(path, std::ios::binary) << Bytes(root, trailerEntries);
}

std::string StreamBody(const std::string& entries, std::string_view data) {
  // /Length counts only the data; the newline before endstream is not included.
  return "<< /Length " + std::to_string(data.size()) + " " + entries + " >>\nstream\n" +
         std::string(data) + "\nendstream";
}

std::string Run(const std::vector<std::string>& argv) {
  const CommandResult r = RunCommand(argv);
  // A nonzero exit is reported, but the output is still returned.
  EXPECT_EQ(r.exit_code, 0) << argv[0] << ": " << r.err;
  return r.out;
}

}  // namespace pptest
