// Page content is compressed on worker threads and written later by the caller's thread;
// when each stream is written follows from the calls alone, so a document is the same
// byte for byte with no worker, one, or several.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "bmp_fixture.h"
#include "core/file_io.h"
#include "core/handle.h"
#include "core/security/standard_security_handler.h"
#include "docforge.h"
#include "pdf_check.h"
#include "temp_dir.h"
#include "text_calls.h"

namespace docforge {
namespace {

std::string Message(PL_HANDLE doc) {
  std::string text;
  for (const char16_t* p = pl_GetErrorMessage(doc); *p; ++p) text += char(*p);
  return text;
}

std::string ReadFile(const std::string& path) {
  std::string s;
  if (FILE* f = std::fopen(path.c_str(), "rb")) {
    char block[65536];
    for (size_t n; (n = std::fread(block, 1, sizeof block, f)) > 0;) s.append(block, n);
    std::fclose(f);
  }
  return s;
}

struct Spec {
  const char* name;
  int level;
  bool object_streams, ascii, encrypted, compressed;
  // Subset tags are random for each process and would be hidden inside object streams,
  // so documents with object streams show text in a face written by name.
  bool embed;
  // A link annotation carries the time it was written, which only a document that is
  // neither encrypted nor packed in object streams shows where it can be made alike.
  bool link;
};

// Nine pages, more than wait at once: lines a call, characters placed one by one, paths,
// an image, a form, a link to an earlier page, and a page with nothing drawn.
void WriteDocument(const std::string& path, const Spec& spec, int workers, const std::string& bmp) {
  PL_HANDLE doc = nullptr;
  ASSERT_EQ(pl_Initial(&doc, nullptr), 0);
  Context(doc).content_worker_limit = workers;
  ASSERT_EQ(pl_SetPdfVersion(doc, spec.level), 0);
  ASSERT_EQ(pl_SetObjOpt(doc, spec.object_streams), 0);
  ASSERT_EQ(pl_PutASCIIFilter(doc, spec.ascii), 0);
  if (spec.encrypted) {
    EncryptOptions o{};
    std::string("owner").copy(o.ownerPassword, 32);
    o.permissions = -4;
    o.keyLength = 128;
    o.revision = 3;
    ASSERT_EQ(pl_PutEncryptOpt(doc, &o), 0) << Message(doc);
  }
  const CompressOptions compress{2, spec.compressed ? 1 : 0, 75};
  pl_PutCompressOpt(doc, &compress);
  ASSERT_EQ(pl_OpenPdf(doc, path.c_str(), 0, 595, 842), 0) << Message(doc);
  DocumentContext& ctx = Context(doc);
  // The identifier and the dates come from the clock and the system's random bytes.
  ctx.file_id.fill(0x5A);
  ctx.doc_info.creation_date = ctx.doc_info.mod_date = "D:20260101000000Z";
  if (spec.encrypted) ctx.security = MakeSecurityHandler(ctx.encrypt_options, ctx.file_id);
  // Without embedding options DejaVu Sans is embedded as a subset and Liberation Sans is
  // written by name.
  const FontRequest font = pptest::Face(spec.embed ? u"DejaVu Sans" : u"Liberation Sans", 10);
  const std::u16string words[] = {u"pages ", u"wait ", u"while ", u"workers ", u"compress ", u"them. "};
  for (int page = 0; page < 9; ++page) {
    ASSERT_EQ(pl_CreatePage(doc), 0) << Message(doc);
    const int kind = page % 5;
    if (kind == 0 || kind == 1) {
      ASSERT_EQ(pl_SetFont(doc, &font), 0) << Message(doc);
      for (int line = 0; line < 40; ++line) {
        std::u16string text;
        for (int w = 0; text.size() < 60; ++w) text += words[(line * 7 + w * 3 + page) % 6];
        const float y = 800 - 14 * float(line);
        if (kind == 0) {
          ASSERT_EQ(pl_TextTo(doc, 40, y), 0);
          ASSERT_EQ(pl_ShowTextU(doc, text.c_str()), 0);
          continue;
        }
        ASSERT_NO_FATAL_FAILURE(pptest::ShowCharByChar(doc, text, y));
      }
    } else if (kind == 2) {
      for (int i = 0; i < 200; ++i) {
        ASSERT_EQ(pl_Rect(doc, float(i % 20) * 25 + 20, float(i / 20) * 60 + 100, 20, 50 - float(i % 7)), 0);
        ASSERT_EQ(pl_Paint(doc, 400 + i % 3), 0);
      }
      PL_IMAGE image = nullptr;
      ASSERT_EQ(pl_InitImage(doc, &image), 0);
      ASSERT_EQ(pl_OpenImage(doc, bmp.c_str(), image), 0) << Message(doc);
      ASSERT_EQ(pl_PutImage(doc, image, 300, 500, 100, 100), 0) << Message(doc);
      ASSERT_EQ(pl_CloseImage(doc, image), 0);
      pl_FinishImage(doc, &image);
    } else if (kind == 3) {
      ASSERT_EQ(pl_BgnForm(doc, 0, 0, 100, 100), 0) << Message(doc);
      ASSERT_EQ(pl_Circle(doc, 50, 50, 40), 0);
      ASSERT_EQ(pl_Paint(doc, 401), 0);
      int32_t form = 0;
      ASSERT_EQ(pl_EndForm(doc, &form), 0) << Message(doc);
      for (int i = 0; i < 4; ++i) ASSERT_EQ(pl_PutForm(doc, form, 50 + 120 * float(i), 300, 100, 100), 0);
      if (!spec.link) {
        ASSERT_EQ(pl_ClosePage(doc, 0), 0) << Message(doc);
        continue;
      }
      ASSERT_EQ(pl_Annot_Bgn(doc, 0, 0), 0);
      AnnotCommonParams common{};
      common.rect[0] = 50, common.rect[1] = 300, common.rect[2] = 150, common.rect[3] = 400;
      ASSERT_EQ(pl_Annot_SetCommData(doc, &common), 0);
      DestParams first{2, {0, 0, 0, 0}, 1};
      ASSERT_EQ(pl_Annot_SetLocalLink(doc, nullptr, &first), 0) << Message(doc);
      ASSERT_EQ(pl_Annot_End(doc), 0) << Message(doc);
    }
    ASSERT_EQ(pl_ClosePage(doc, 0), 0) << Message(doc);
  }
  ASSERT_EQ(pl_ClosePdf(doc), 0) << Message(doc);
  pl_Finish(&doc);
}

// The file with its subset tags and the link's time made alike.
std::string Normalized(const std::string& path) {
  const std::string bytes = std::regex_replace(ReadFile(path), std::regex("\\(D:[0-9]{14}[^)]*\\)"), "(D:)");
  return std::regex_replace(bytes, std::regex("/[A-Z]{6}\\+"), "/AAAAAA+");
}

TEST(ContentPipeline, TheFileIsTheSameByteForByteWithoutWorkersAndWithOneToSeven) {
  pptest::TempDir dir;
  const std::string bmp = dir.file("image.bmp");
  ASSERT_TRUE(pptest::WriteTwoByTwoBmp(bmp));
  const Spec specs[] = {
      {"PDF 1.5, object streams, Flate", PL_PDF15, true, false, false, true, false, false},
      {"PDF 1.5, object streams, Flate, ASCII85, RC4", PL_PDF15, true, true, true, true, false, false},
      {"PDF 1.4, Flate, embedded subset, link", PL_PDF14, false, false, false, true, true, true},
      {"PDF 1.4, Flate, ASCII85, embedded subset, RC4", PL_PDF14, false, true, true, true, true, false},
      {"PDF 1.3, Flate, ASCII85, embedded subset, link", PL_PDF13, false, true, false, true, true, true},
      {"PDF 1.3, no compression, RC4", PL_PDF13, false, false, true, false, true, false},
  };
  for (const Spec& spec : specs) {
    SCOPED_TRACE(spec.name);
    std::string first;
    for (int workers : {0, 1, 3, 7}) {
      const std::string pdf = dir.file("workers" + std::to_string(workers) + ".pdf");
      WriteDocument(pdf, spec, workers, bmp);
      if (HasFatalFailure()) return;
      if (workers == 0) {
        first = Normalized(pdf);
        pptest::ExpectValidPdf(pdf);
        continue;
      }
      EXPECT_TRUE(Normalized(pdf) == first) << workers << " workers";
    }
  }
}

size_t ThreadCount() {
  size_t n = 0;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task")) n += entry.is_directory() ? 1 : 0;
  return n;
}

// At most kPendingPages pages wait; the workers are at most the limit, and none is left
// once the document is closed, or dropped unclosed, or once its writing failed.
TEST(ContentPipeline, PendingPagesAndWorkersAreBoundedAndEndWithTheDocument) {
  pptest::TempDir dir;
  // A sanitizer may start a thread of its own with the first thread: that one is counted
  // before.
  std::thread([] {}).join();
  enum class End { kClose, kFinishUnclosed, kFailedWrite };
  for (End end : {End::kClose, End::kFinishUnclosed, End::kFailedWrite}) {
    for (int workers : {0, 2}) {
      SCOPED_TRACE(std::to_string(int(end)) + ", " + std::to_string(workers) + " workers");
      const size_t threads_before = ThreadCount();
      PL_HANDLE doc = nullptr;
      ASSERT_EQ(pl_Initial(&doc, nullptr), 0);
      Context(doc).content_worker_limit = workers;
      const CompressOptions compress{2, 1, 75};
      pl_PutCompressOpt(doc, &compress);
      ASSERT_EQ(pl_OpenPdf(doc, dir.file("bounded.pdf").c_str(), 0, 595, 842), 0);
      size_t most_threads = threads_before;
      for (int page = 0; page < 12; ++page) {
        ASSERT_EQ(pl_CreatePage(doc), 0);
        for (int i = 0; i < 300; ++i) {
          ASSERT_EQ(pl_Rect(doc, float(i % 20) * 25, float(i / 20) * 50, 20, 40), 0);
          ASSERT_EQ(pl_Paint(doc, 400), 0);
        }
        ASSERT_EQ(pl_ClosePage(doc, 0), 0) << Message(doc);
        EXPECT_LE(Context(doc).pending_content.size(), kPendingPages);
        most_threads = std::max(most_threads, ThreadCount());
      }
      EXPECT_LE(most_threads, threads_before + size_t(workers));
      if (end == End::kFailedWrite) {
        // The file can no longer be written: neither can the pending pages.
        const std::string read_only = dir.file("read-only");
        std::fclose(std::fopen(read_only.c_str(), "wb"));
        ASSERT_EQ(FileOpen(Context(doc), read_only, "rb", &Context(doc).output), kOk);
        EXPECT_NE(pl_ClosePdf(doc), 0);
      } else if (end == End::kClose) {
        ASSERT_EQ(pl_ClosePdf(doc), 0) << Message(doc);
        pptest::ExpectValidPdf(dir.file("bounded.pdf"));
      }
      if (end != End::kFinishUnclosed) EXPECT_EQ(ThreadCount(), threads_before);
      pl_Finish(&doc);
      EXPECT_EQ(ThreadCount(), threads_before);
    }
  }
}

}  // namespace
}  // namespace docforge
