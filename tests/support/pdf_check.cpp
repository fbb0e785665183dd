#include "pdf_check.h"

#include <gtest/gtest.h>

#include <sstream>

#include "process.h"
#include "strict_pdf_check.h"
#include "temp_dir.h"

namespace pptest {
namespace {

// Lines the readers print about themselves or about a clean result, never a problem
// (Debian's mupdf is built without colour management and says so for every file).
const char* const kBenignLines[] = {
    "No syntax or stream encoding errors found",
    "errors that qpdf cannot detect",
    "ICC support is not available",
    // pdf.js draws neither function-based shadings, nor radial ones whose circles do not
    // nest, nor sound and movie annotations; the files are legal and other readers draw them.
    "Unsupported ShadingType: 1",
    "Unsupported radial gradient",
    "Unimplemented annotation type",
};

// Lines of a reader's output that report a problem.
std::string ProblemLines(const std::string& text, const std::vector<std::string>& markers) {
  std::istringstream in(text);
  std::string line, found;
  bool previous_benign = false;
  while (std::getline(in, line)) {
    bool benign = false;
    for (const char* b : kBenignLines) benign = benign || line.find(b) != std::string::npos;
    // mupdf folds a repeated warning into "... repeated N times...", as benign as the line it repeats.
    if (line.find("... repeated ") != std::string::npos) benign = previous_benign;
    previous_benign = benign;
    if (benign) continue;
    std::string lower;
    for (char c : line) lower += char(std::tolower(static_cast<unsigned char>(c)));
    for (const auto& m : markers) {
      if (lower.find(m) != std::string::npos) {
        found += line + "\n";
        break;
      }
    }
  }
  return found;
}

void Report(std::ostringstream& findings, const std::string& reader, const CommandResult& r,
            const std::string& detail) {
  findings << "[" << reader << "] exit " << r.exit_code << "\n" << detail;
  if (detail.empty()) findings << r.out << r.err;
  findings << "\n";
}

}  // namespace

std::string CheckPdf(const std::string& path, const std::string& password, const std::u16string* shown) {
  std::ostringstream findings;
  if (!FileExists(path)) return "no file at " + path + "\n";

  {
    std::vector<std::string> argv = {"qpdf", "--check"};
    if (!password.empty()) argv.push_back("--password=" + password);
    argv.push_back(path);
    auto r = RunCommand(argv);
    // qpdf's clean verdict itself mentions "errors"; its problems are WARNING lines
    // and a non-zero exit.
    std::string bad = ProblemLines(r.out + r.err, {"warning"});
    if (r.exit_code != 0 || !bad.empty()) Report(findings, "qpdf --check", r, bad);
  }
  {
    std::vector<std::string> argv = {"mutool", "draw", "-q", "-o", "/dev/null", "-F", "ppm"};
    if (!password.empty()) argv.insert(argv.end(), {"-p", password});
    argv.push_back(path);
    auto r = RunCommand(argv);
    std::string bad = ProblemLines(r.out + r.err, {"warning", "error"});
    if (r.exit_code != 0 || !bad.empty()) Report(findings, "mutool draw", r, bad);
  }
  {
    std::vector<std::string> argv = {"gs", "-q", "-dNOPAUSE", "-dBATCH", "-dSAFER",
                                     "-dPDFSTOPONERROR", "-sDEVICE=nullpage"};
    if (!password.empty()) argv.push_back("-sPDFPassword=" + password);
    argv.push_back(path);
    auto r = RunCommand(argv);
    std::string bad = ProblemLines(r.out + r.err, {"error", "warning", "****"});
    if (r.exit_code != 0 || !bad.empty()) Report(findings, "gs", r, bad);
  }
  {
    TempDir dir;
    std::vector<std::string> argv = {"pdftoppm", "-r", "36"};
    if (!password.empty()) argv.insert(argv.end(), {"-upw", password});
    argv.push_back(path);
    argv.push_back(dir.file("page"));
    auto r = RunCommand(argv);
    if (r.exit_code != 0 || !r.err.empty()) Report(findings, "pdftoppm", r, r.err);
  }
  {
    std::vector<std::string> argv = {"/usr/bin/python3", SourcePath("tests/support/pdf_walk.py"), path};
    if (!password.empty()) argv.push_back(password);
    auto r = RunCommand(argv);
    if (r.exit_code != 0) Report(findings, "reference walk", r, r.out + r.err);
  }
  {
    // pdf.js, the reader in browsers, installed from npm by scripts/install-deps.
    std::string modules = SourcePath("build/pdfjs");
    if (!FileExists(modules + "/node_modules/pdfjs-dist/package.json")) {
      findings << "[pdf.js] not installed in " << modules << ": run scripts/install-deps\n";
    } else {
      auto r = RunCommand({"node", SourcePath("tests/support/pdfjs/pdfjs_check.mjs"), path, password, modules});
      std::string bad = ProblemLines(r.out + r.err, {"warning", "error"});
      if (r.exit_code != 0 || !bad.empty()) Report(findings, "pdf.js", r, bad);
    }
  }
  findings << StrictPdfCheck(path, password, shown);
  return findings.str();
}

std::string PdfJsText(const std::string& path, const std::string& password) {
  const std::string modules = SourcePath("build/pdfjs");
  auto r = RunCommand({"node", SourcePath("tests/support/pdfjs/pdfjs_check.mjs"), path, password, modules, "text"});
  std::istringstream in(r.out);
  std::string line, text;
  while (std::getline(in, line))
    if (line.rfind("text: ", 0) == 0) text += line.substr(6) + "\n";
  return text;
}

void ExpectValidPdf(const std::string& path, const std::string& password) {
  std::string findings = CheckPdf(path, password);
  EXPECT_EQ(findings, "") << "PDF check failed for " << path;
}

void ExpectValidPdfShowing(const std::string& path, const std::u16string& shown, const std::string& password) {
  std::string findings = CheckPdf(path, password, &shown);
  EXPECT_EQ(findings, "") << "PDF check failed for " << path;
}

}  // namespace pptest
