// A document with one open page whose output goes to a private file, for tests of the
// content-stream machinery.
#pragma once

#include <string>

#include "core/content_pipeline.h"
#include "core/content_stream.h"
#include "core/document_context.h"
#include "core/page_tree.h"
#include "core/output_sink.h"
#include "temp_dir.h"

namespace docforge::test {

class OpenPage {
 public:
  OpenPage() : path_(dir_.file("page.pdf")) {
    ctx.output_path = path_;
    FileOpen(ctx, path_, "wb", &ctx.output);
    ctx.xref.push_back({});
    CreatePagesNode(ctx);
    ctx.pages->media = Box{{0, 0, 600, 800}};
    CreatePage(ctx);
  }
  // Everything written so far.
  std::string Bytes() {
    std::fflush(nullptr);
    rk_close(ctx.output.release());
    return pptest::ReadFileBytes(path_);
  }
  // The data of the stream objects written so far, each followed by '|'; the page's
  // content, collected until the page closes and written later, is written first.
  std::string StreamText() {
    ClosePageContent(ctx);
    WritePendingContent(ctx);
    std::string all = Bytes();
    std::string text;
    for (size_t at = all.find("stream\n"); at != std::string::npos; at = all.find("stream\n", at)) {
      at += 7;
      size_t end = all.find("\nendstream", at);
      text += all.substr(at, end == std::string::npos ? std::string::npos : end - at) + "|";
      if (end == std::string::npos) break;  // the stream is still open
      at = end + 10;
    }
    return text;
  }

  DocumentContext ctx;

 private:
  pptest::TempDir dir_;
  std::string path_;
};

}  // namespace docforge::test
