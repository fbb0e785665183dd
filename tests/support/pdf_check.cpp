#include "pdf_check.h"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>

#include "process.h"
#include "qpdf_checks.h"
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

// Sends `request` to the server listening on `socket_path` and gives all it answers
// ("" when none is listening).
std::string AskServer(const std::string& socket_path, const std::string& request) {
  const int fd = ConnectUnixSocket(socket_path);
  if (fd < 0) return "";
  std::string answer;
  if (SendAll(fd, request.data(), request.size())) {
    char buf[65536];
    ssize_t r = 0;
    while ((r = read(fd, buf, sizeof buf)) > 0) answer.append(buf, size_t(r));
  }
  close(fd);
  return answer;
}

// The servers read a file themselves, from their own working folder.
std::string AbsolutePath(const std::string& path) {
  if (!path.empty() && path[0] == '/') return path;
  char cwd[4096];
  return getcwd(cwd, sizeof cwd) ? std::string(cwd) + "/" + path : path;
}

// Asks one of the pdf.js check servers in `folder` (tests/support/pdfjs/check_servers.sh)
// to check `path`, as `node pdfjs_check.mjs path password modules mode` would; false when
// none answers in full.
bool AskPdfJsServer(const std::string& folder, const std::string& path, const std::string& password,
                    const std::string& mode, CommandResult& result) {
  int servers = 0;
  struct stat info;
  while (servers < 64 && stat((folder + "/pdfjs-" + std::to_string(servers) + ".sock").c_str(), &info) == 0) ++servers;
  if (servers == 0) return false;
  const std::string socket_path = folder + "/pdfjs-" + std::to_string(getpid() % servers) + ".sock";
  const std::string answer =
      AskServer(socket_path, AbsolutePath(path) + '\0' + password + '\0' + mode + '\0');
  // The last line is the exit status; without it the server failed, not the file.
  const size_t last = answer.rfind("exit: ");
  if (last == std::string::npos || (last > 0 && answer[last - 1] != '\n') || answer.back() != '\n') return false;
  result.exit_code = std::atoi(answer.c_str() + last + 6);
  result.out = answer.substr(0, last);
  result.err.clear();
  return true;
}

// pdf.js over `path`: through a check server when one is up, else in a node process of its
// own.
CommandResult RunPdfJs(const std::string& path, const std::string& password, const std::string& mode) {
  const std::string modules = SourcePath("build/pdfjs");
  CommandResult result;
  const std::string servers = PdfJsServersFolder();
  if (!servers.empty() && AskPdfJsServer(servers, path, password, mode, result)) return result;
  std::vector<std::string> argv = {"node", SourcePath("tests/support/pdfjs/pdfjs_check.mjs"), path, password, modules};
  if (!mode.empty()) argv.push_back(mode);
  return RunCommand(argv);
}

}  // namespace

std::string PdfJsServersFolder() {
  const char* set = std::getenv("PP_PDFJS_SERVERS");
  return set ? set : PP_PDFJS_SERVERS_DIR;
}

std::vector<std::string> GhostscriptCommand(const std::string& path, const std::string& password) {
  std::vector<std::string> argv = {"gs", "-q", "-dNOPAUSE", "-dBATCH", "-dSAFER", "-dPDFSTOPONERROR",
                                   "-sDEVICE=nullpage"};
  if (!password.empty()) argv.push_back("-sPDFPassword=" + password);
  argv.push_back(path);
  return argv;
}

bool AskGhostscriptServer(const std::string& socket_path, const std::string& path, const std::string& password,
                          CommandResult& result) {
  struct stat info;
  if (stat(socket_path.c_str(), &info) != 0) return false;
  const std::string answer = AskServer(socket_path, AbsolutePath(path) + '\0' + password + '\0');
  // "exit S out N err M\n", then the N and M bytes; anything else is the server's failure.
  int status = 0;
  size_t out = 0, err = 0;
  int end = 0;
  if (std::sscanf(answer.c_str(), "exit %d out %zu err %zu%n", &status, &out, &err, &end) != 3 || end == 0 ||
      answer[size_t(end)] != '\n')
    return false;
  const size_t head = size_t(end) + 1;
  if (answer.size() - head != out + err) return false;
  result.exit_code = status;
  result.out = answer.substr(head, out);
  result.err = answer.substr(head + out);
  return true;
}

std::string CheckPdf(const std::string& path, const std::string& password, const std::u16string* shown) {
  std::ostringstream findings;
  if (!FileExists(path)) return "no file at " + path + "\n";

  {
    const CommandResult r = QpdfCheck(path, password);
    // qpdf's clean verdict itself mentions "errors"; its problems are WARNING lines
    // and a non-zero exit.
    std::string bad = ProblemLines(r.out + r.err, {"warning"});
    if (r.exit_code != 0 || !bad.empty()) Report(findings, "qpdf --check", r, bad);
  }
  {
    // Each page at 72 dpi, but at most 1,200 pixels a side: a poster-sized page drawn
    // whole costs seconds and hundreds of megabytes and reports nothing more.
    std::vector<std::string> argv = {"mutool", "draw", "-q", "-r", "72", "-w", "1200", "-h", "1200",
                                     "-o", "/dev/null", "-F", "ppm"};
    if (!password.empty()) argv.insert(argv.end(), {"-p", password});
    argv.push_back(path);
    auto r = RunCommand(argv);
    std::string bad = ProblemLines(r.out + r.err, {"warning", "error"});
    if (r.exit_code != 0 || !bad.empty()) Report(findings, "mutool draw", r, bad);
  }
  {
    CommandResult r;
    const std::string servers = PdfJsServersFolder();
    if (servers.empty() || !AskGhostscriptServer(servers + "/gs.sock", path, password, r))
      r = RunCommand(GhostscriptCommand(path, password));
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
    const std::string walk = ReferenceWalk(path, password);
    if (!walk.empty()) findings << "[reference walk]\n" << walk << "\n";
  }
  {
    // pdf.js, the reader in browsers, installed from npm by scripts/install-deps.
    std::string modules = SourcePath("build/pdfjs");
    if (!FileExists(modules + "/node_modules/pdfjs-dist/package.json")) {
      findings << "[pdf.js] not installed in " << modules << ": run scripts/install-deps\n";
    } else {
      auto r = RunPdfJs(path, password, "");
      std::string bad = ProblemLines(r.out + r.err, {"warning", "error"});
      if (r.exit_code != 0 || !bad.empty()) Report(findings, "pdf.js", r, bad);
    }
  }
  findings << StrictPdfCheck(path, password, shown);
  return findings.str();
}

std::string PdfJsText(const std::string& path, const std::string& password) {
  auto r = RunPdfJs(path, password, "text");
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
