// The interactive tests' document: pages of 600 x 800, closed and checked by every
// reader, with the annotation dump of dump_annots.py.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "docforge.h"
#include "pdf_check.h"
#include "process.h"
#include "temp_dir.h"

namespace pptest::interactive {

inline constexpr float kNull = 3.4028235e38f;

inline std::string Message(PL_HANDLE doc) {
  std::string out;
  for (const char16_t* p = pl_GetErrorMessage(doc); *p; ++p) out += char(*p);
  return out;
}

// What a Python script prints about `path` (given as its argument); its errors go into
// the text so a failing expectation shows them.
inline std::string PythonOut(const char* script, const std::string& path) {
  auto r = pptest::RunCommand({"/usr/bin/python3", "-c", script, path});
  return r.out + r.err;
}

// A document of 600 x 800 opened on `name` in `dir`, for tests that never finish it.
// annot_render_diff.py over page 1 of `path` with the boxes "x0,y0,x1,y1".
inline std::string RenderDiff(const std::string& path, const std::vector<std::string>& boxes) {
  std::vector<std::string> args = {"/usr/bin/python3",
                                   pptest::SourcePath("tests/pdf/interactive/annot_render_diff.py"), path};
  args.insert(args.end(), boxes.begin(), boxes.end());
  auto r = pptest::RunCommand(args);
  return r.out + r.err;
}

inline PL_HANDLE OpenUnchecked(const pptest::TempDir& dir, const std::string& name) {
  PL_HANDLE h = nullptr;
  EXPECT_EQ(pl_Initial(&h, nullptr), 0);
  EXPECT_EQ(pl_OpenPdf(h, dir.file(name).c_str(), 0, 600, 800), 0);
  return h;
}

inline AnnotCommonParams Rect(float x1, float y1, float x2, float y2) {
  AnnotCommonParams c{};
  c.rect[0] = x1;
  c.rect[1] = y1;
  c.rect[2] = x2;
  c.rect[3] = y2;
  return c;
}

// DejaVu Sans of `size` points in a dark blue.
inline FontRequest Font(float size) {
  FontRequest f{};
  const std::u16string face = u"DejaVu Sans";
  for (size_t i = 0; i < face.size(); ++i) f.face[i] = face[i];
  f.size = size;
  f.weight = 400;
  f.colorMode = 4096;  // RGB
  f.color[2] = 0.6f;
  return f;
}

struct DocOptions {
  bool top_down = false;
  int32_t level = PL_PDF14;
  const char* user_password = nullptr;
  bool object_streams = false;
};

// One document of 600 x 800 pages; Close() finishes it and checks it with every reader.
class Doc {
 public:
  Doc(const pptest::TempDir& dir, const std::string& name, const DocOptions& o = {})
      : path_(dir.file(name)), password_(o.user_password ? o.user_password : "") {
    EXPECT_EQ(pl_Initial(&doc_, nullptr), 0);
    EXPECT_EQ(pl_SetPdfVersion(doc_, o.level), 0);
    if (o.object_streams) {
      EXPECT_EQ(pl_SetObjOpt(doc_, 1), 0);
    }
    if (o.user_password) {
      EncryptOptions e{};
      std::strcpy(e.userPassword, o.user_password);
      std::strcpy(e.ownerPassword, "owner-secret");
      e.permissions = -4;
      e.keyLength = 128;
      EXPECT_EQ(pl_PutEncryptOpt(doc_, &e), 0) << Message(doc_);
    }
    EXPECT_EQ(pl_OpenPdf(doc_, path_.c_str(), o.top_down ? PL_OPEN_Y_DOWN : 0, 600, 800), 0);
  }
  ~Doc() { pl_Finish(&doc_); }

  PL_HANDLE h() const { return doc_; }
  const std::string& path() const { return path_; }

  void NewPage() {
    ASSERT_EQ(pl_CreatePage(doc_), 0);
    ASSERT_EQ(pl_SetPagePaper(doc_, 600, 800), 0);
  }
  void ClosePage(int keep = 0) { ASSERT_EQ(pl_ClosePage(doc_, keep), 0) << Message(doc_); }

  // The driver's sequence for a web address.
  void AddUri(const char16_t* url, const AnnotCommonParams& common, int page = 0) {
    ASSERT_EQ(pl_Annot_Bgn(doc_, 0, page), 0) << Message(doc_);
    ASSERT_EQ(pl_Annot_SetCommData(doc_, &common), 0) << Message(doc_);
    ASSERT_EQ(pl_Annot_SetLinkOther(doc_, url, 3, 2), 0) << Message(doc_);
    ASSERT_EQ(pl_Annot_End(doc_), 0);
  }

  // Closes the document, checks it and returns the annotation dump.
  std::string CloseAndDump() {
    EXPECT_EQ(pl_ClosePdf(doc_), 0) << Message(doc_);
    pptest::ExpectValidPdf(path_, password_);
    auto r = pptest::RunCommand({"/usr/bin/python3", pptest::SourcePath("tests/pdf/interactive/dump_annots.py"),
                                 path_, password_});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    return r.out;
  }

 private:
  std::string path_;
  std::string password_;
  PL_HANDLE doc_ = nullptr;
};

}  // namespace pptest::interactive
