// A document context whose output goes to a private file, for tests of the writers.
#pragma once

#include <string>

#include "core/document_context.h"
#include "process.h"
#include "temp_dir.h"

namespace docforge::test {

class CapturedOutput {
 public:
  CapturedOutput() : path_(dir_.file("out.bin")) {
    ctx.output_path = path_;
    FileOpen(ctx, path_, "wb", &ctx.output);
    // The file takes the writers' bytes as it takes the document's header and tail.
    ctx.flags |= kDocumentFrame;
  }
  // Closes the output and gives every byte written.
  std::string Bytes() {
    ctx.output.reset();
    return pptest::ReadFileBytes(path_);
  }
  const pptest::TempDir& dir() const { return dir_; }

  DocumentContext ctx;

 private:
  pptest::TempDir dir_;
  std::string path_;
};

// Runs a Python snippet under Debian's interpreter with `input` on stdin; its stdout.
inline std::string Python(const std::string& code, const std::string& input = {}) {
  auto r = pptest::RunCommand({"/usr/bin/python3", "-c", code}, input);
  return r.exit_code == 0 ? r.out : "python failed: " + r.err;
}

}  // namespace docforge::test
