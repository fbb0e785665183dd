// What the benchmarks of page import share: qpdf's library doing what
// `qpdf --empty --pages SOURCE -- OUT` does, and the process's processor time.
#pragma once
#include <sys/resource.h>

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <exception>
#include <string>

namespace bench {

// Every page of `source` added to an empty document, written to `out`; an empty string on
// success, else qpdf's message.
inline std::string QpdfPages(const std::string& source, const std::string& out) {
  try {
    QPDF in;
    in.processFile(source.c_str());
    QPDF empty;
    empty.emptyPDF();
    QPDFPageDocumentHelper pages(empty);
    for (QPDFPageObjectHelper& page : QPDFPageDocumentHelper(in).getAllPages()) pages.addPage(page, false);
    QPDFWriter writer(empty, out.c_str());
    writer.write();
    return std::string();
  } catch (const std::exception& e) {
    return std::string("qpdf: ") + e.what();
  }
}

// User and system seconds of this process, its threads included.
inline double ProcessorSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
}

}  // namespace bench
