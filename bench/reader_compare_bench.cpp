// pagegleaner beside qpdf's library on files of 1,000 and 10,000 pages (a Debian manual
// joined by qpdf until the count is reached), in three tasks:
//   open  - open the file and count its pages;
//   read  - every page's five boxes, rotation, resources (with the objects they name)
//           and decoded contents;
//   copy  - every page with the objects it depends on turned into output bytes:
//           pagegleaner's renumbered object texts and resources, qpdf's pages added to
//           an empty document written to memory with their streams as they are.
// Each task runs in a child process of its own, so the peak memory reported (the
// child's maximum resident size: the task's and the process's own, some 5 MB with
// the libraries loaded) belongs to that task and library alone. The time is the task's
// alone, measured in the child around it (wall and processor time), the least of the
// runs; the process's start-up is not in it. Under --kids, qpdf's command line is timed
// whole by the parent, start-up included, and is marked so.
//   reader_compare_bench [--pages N] [--repeat N] [--out DIR]
//   reader_compare_bench --kids N [--repeat N] [--out DIR]
// Without --pages both sizes are run. --kids opens a page tree whose one /Pages node
// names one page N times instead, beside `qpdf --show-npages` on the same file.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <qpdf/Buffer.hh>
#include <qpdf/Pl_Buffer.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <chrono>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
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

// One /Pages node whose /Kids names the same page `kids` times.
bool MakeTree(const std::string& path, int kids) {
  std::string pdf = "%PDF-1.4\n";
  std::vector<std::size_t> offsets;
  auto add = [&](const std::string& body) {
    offsets.push_back(pdf.size());
    pdf += std::to_string(offsets.size()) + " 0 obj\n" + body + "\nendobj\n";
  };
  add("<< /Type /Catalog /Pages 2 0 R >>");
  std::string node = "<< /Type /Pages /Kids [";
  node.reserve(std::size_t(kids) * 6 + 64);
  for (int i = 0; i < kids; ++i) node += "3 0 R ";
  add(node + "] /Count " + std::to_string(kids) + " /MediaBox [0 0 10 10] >>");
  add("<< /Type /Page /Parent 2 0 R /Contents 4 0 R >>");
  add("<< /Length 0 >>\nstream\n\nendstream");
  const std::size_t xref = pdf.size();
  pdf += "xref\n0 " + std::to_string(offsets.size() + 1) + "\n0000000000 65535 f \n";
  for (std::size_t offset : offsets) {
    char line[24];
    std::snprintf(line, sizeof line, "%010zu 00000 n \n", offset);
    pdf += line;
  }
  pdf += "trailer\n<< /Size " + std::to_string(offsets.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
         std::to_string(xref) + "\n%%EOF\n";
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  const bool written = std::fwrite(pdf.data(), 1, pdf.size(), f) == pdf.size();
  return std::fclose(f) == 0 && written;
}

std::string Pagegleaner(const std::string& task, const std::string& path, std::size_t& checksum) {
  FOLIANT::CFoliantPage reader(path.c_str());
  if (int rc = reader.init()) return "init " + std::to_string(rc);
  checksum += reader.getPageCount();
  if (task == "open") return {};
  const bool read = task == "read";
  int next_number = 1;
  for (unsigned page = 1; page <= reader.getPageCount(); ++page) {
    if (int rc = reader.setPageNo(page)) return "setPageNo " + std::to_string(rc);
    if (read) {
      float x1, y1, x2, y2;
      for (int b = 0; b < 5; ++b) reader.getPageBox(FOLIANT::CFoliantPage::EBox(b), x1, y1, x2, y2);
      int rotate = 0;
      reader.getPageRotate(rotate);
    }
    if (int rc = reader.setStartObjNo(next_number)) return "setStartObjNo " + std::to_string(rc);
    const std::string* res = nullptr;
    if (int rc = reader.getPageRes(&res)) return "getPageRes " + std::to_string(rc);
    checksum += res->size();
    if (read) {
      const std::string* contents = nullptr;
      if (int rc = reader.getPageContents(&contents)) return "getPageContents " + std::to_string(rc);
      checksum += contents->size() + reader.size();
    } else {
      for (auto it = reader.cbegin(); it != reader.cend(); reader.next(it)) checksum += it->second.size();
      next_number += int(reader.size());
    }
  }
  return {};
}

std::string Qpdf(const std::string& task, const std::string& path, std::size_t& checksum) {
  QPDF pdf;
  pdf.processFile(path.c_str());
  std::vector<QPDFPageObjectHelper> pages = QPDFPageDocumentHelper(pdf).getAllPages();
  checksum += pages.size();
  if (task == "open") return {};
  if (task == "read") {
    for (auto& page : pages) {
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
  QPDF out;
  out.emptyPDF();
  QPDFPageDocumentHelper helper(out);
  for (auto& page : pages) helper.addPage(page, false);
  QPDFWriter writer(out);
  writer.setOutputMemory();
  writer.setStreamDataMode(qpdf_s_preserve);
  writer.write();
  std::unique_ptr<Buffer> bytes(writer.getBuffer());
  checksum += bytes->getSize();
  return {};
}

double ProcessorSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
}

// The child: one task of one library, once; 0 on success. It writes the task's wall and
// processor seconds to the descriptor `times_fd`.
int RunChild(const std::string& library, const std::string& task, const std::string& path, int times_fd) {
  std::size_t checksum = 0;
  std::string error;
  const auto start = std::chrono::steady_clock::now();
  const double cpu_start = ProcessorSeconds();
  try {
    error = library == "qpdf" ? Qpdf(task, path, checksum) : Pagegleaner(task, path, checksum);
  } catch (const std::exception& e) {
    error = e.what();
  }
  const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
  char times[64];
  const int length = std::snprintf(times, sizeof times, "%.6f %.6f", took.count(), ProcessorSeconds() - cpu_start);
  if (write(times_fd, times, std::size_t(length)) != length) error = "cannot report the times";
  if (!error.empty()) {
    std::fprintf(stderr, "%s %s: %s\n", library.c_str(), task.c_str(), error.c_str());
    return 1;
  }
  return checksum > 0 ? 0 : 1;
}

struct Measure {
  bool ok = true;
  double seconds = 0;      // the least wall time of a run
  double cpu_seconds = 0;  // the least processor time of a run
  long peak_kb = 0;        // largest peak of the runs
};

Measure RunMeasured(const std::string& library, const std::string& task, const std::string& path, int repeat) {
  Measure m;
  for (int run = 0; run < repeat; ++run) {
    const auto start = std::chrono::steady_clock::now();
    int times[2];
    if (pipe(times) != 0) {
      m.ok = false;
      return m;
    }
    // Nothing buffered may be written twice by the child.
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child == 0) {
      close(times[0]);
      if (library == "qpdf-cli") {
        // qpdf's command line counts pages without copying repeated kids, which its
        // library's page list would do once per repeat.
        std::freopen("/dev/null", "w", stdout);
        execlp("qpdf", "qpdf", "--show-npages", path.c_str(), static_cast<char*>(nullptr));
      } else {
        const std::string fd = std::to_string(times[1]);
        execl("/proc/self/exe", "reader_compare_bench", "--child", library.c_str(), task.c_str(), path.c_str(),
              fd.c_str(), static_cast<char*>(nullptr));
      }
      _exit(127);
    }
    close(times[1]);
    char reported[64] = {};
    const ssize_t got = child < 0 ? -1 : read(times[0], reported, sizeof reported - 1);
    close(times[0]);
    int status = 0;
    struct rusage usage {};
    if (child < 0 || wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      m.ok = false;
      return m;
    }
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    double seconds = took.count();
    double cpu_seconds = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                         double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
    if (library != "qpdf-cli" && (got <= 0 || std::sscanf(reported, "%lf %lf", &seconds, &cpu_seconds) != 2)) {
      m.ok = false;
      return m;
    }
    if (run == 0 || seconds < m.seconds) m.seconds = seconds;
    if (run == 0 || cpu_seconds < m.cpu_seconds) m.cpu_seconds = cpu_seconds;
    if (usage.ru_maxrss > m.peak_kb) m.peak_kb = usage.ru_maxrss;
  }
  return m;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 6 && std::strcmp(argv[1], "--child") == 0) return RunChild(argv[2], argv[3], argv[4], std::atoi(argv[5]));
  // --kids is taken out before the shared options are read.
  int kids = 0;
  std::vector<char*> args(argv, argv + argc);
  for (std::size_t i = 1; i + 1 < args.size(); ++i) {
    if (std::strcmp(args[i], "--kids") != 0) continue;
    kids = std::atoi(args[i + 1]);
    if (kids <= 0) {
      std::fprintf(stderr, "--kids wants a positive count\n");
      return 2;
    }
    args.erase(args.begin() + std::ptrdiff_t(i), args.begin() + std::ptrdiff_t(i) + 2);
    break;
  }
  bench::Options options;
  if (!bench::ParseOptions(int(args.size()), args.data(), 0, options, "[--kids N] ")) return 2;
  bench::ScratchFolder folder(options.out_dir);
  std::vector<int> sizes = options.pages > 0 ? std::vector<int>{options.pages} : std::vector<int>{1000, 10000};
  if (kids > 0) sizes = {kids};
  bool all_ok = true;
  std::printf("%-7s %-6s %12s %12s %8s %12s %12s %8s %10s %10s %8s\n", kids > 0 ? "kids" : "pages", "task",
              "pagegleaner", "qpdf", "time x", "cpu s", "qpdf cpu s", "cpu x", "peak MB", "qpdf MB", "peak x");
  for (int pages : sizes) {
    const std::string source = folder.file((kids > 0 ? "tree-" : "source-") + std::to_string(pages) + ".pdf");
    if (!(kids > 0 ? MakeTree(source, pages) : MakeSource(source, pages))) {
      std::fprintf(stderr, "could not build the %d-page source\n", pages);
      return 1;
    }
    const std::vector<const char*> tasks =
        kids > 0 ? std::vector<const char*>{"open"} : std::vector<const char*>{"open", "read", "copy"};
    for (const char* task : tasks) {
      const Measure ours = RunMeasured("pagegleaner", task, source, options.repeat);
      const Measure theirs = RunMeasured(kids > 0 ? "qpdf-cli" : "qpdf", task, source, options.repeat);
      if (!ours.ok || !theirs.ok) {
        std::printf("%-7d %-6s failed (%s)\n", pages, task, ours.ok ? "qpdf" : "pagegleaner");
        all_ok = false;
        continue;
      }
      std::printf("%-7d %-6s %11.3fs %11.3fs %8.2f %11.3fs %11.3fs %8.2f %10.1f %10.1f %8.2f\n", pages, task,
                  ours.seconds, theirs.seconds, ours.seconds / theirs.seconds, ours.cpu_seconds, theirs.cpu_seconds,
                  theirs.cpu_seconds > 0 ? ours.cpu_seconds / theirs.cpu_seconds : 0.0, ours.peak_kb / 1024.0,
                  theirs.peak_kb / 1024.0, double(ours.peak_kb) / double(theirs.peak_kb));
      std::fflush(stdout);
    }
  }
  std::printf("seconds, cpu s: the task alone, timed in its own process around it, the least of %d runs%s; "
              "peak MB: the process's maximum resident size, the task's memory and the process's own\n",
              options.repeat, kids > 0 ? " (qpdf: its command line timed whole, start-up included)" : "");
  return all_ok ? 0 : 1;
}
