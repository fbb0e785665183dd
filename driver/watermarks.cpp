#include "watermarks.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "bitmap_output.h"
#include "document_asks.h"
#include "header_face.h"
#include "graphics_state.h"
#include "pdev.h"
#include "pdf_calls.h"
#include "text_output.h"
#include "win/private_folder.h"
#include "win/text.h"
#include "winfonts.h"

namespace printbridge {

namespace {

constexpr int32_t kCharSpacing = 100, kHorizontalScaling = 106;

// The page import operations of the PDF library, bound by name like every other.
using ImportHandle = PL_IMPORT;
using ImpInitialFn = decltype(&pl_ImpPdf_Initial);
using ImpCheckFn = decltype(&pl_ImpPdf_Check);
using ImpSetPgNoFn = decltype(&pl_ImpPdf_SetPgNo);
using ImpGetPgSizeFn = decltype(&pl_ImpPdf_GetPgSize);
using ImpDoFn = decltype(&pl_ImpPdf_Do);
using ImpFinishFn = decltype(&pl_ImpPdf_Finish);

bool EndsWithPdf(const std::string& name) {
  if (name.size() < 3) return false;
  const std::string tail = name.substr(name.size() - 3);
  return tail == "pdf" || tail == "PDF";
}

// The formats a picture watermark may be in: those docforge reads.
constexpr const char* kPictureFormats = "BMP, JPEG, PNG or TIFF";

// A watermark the settings ask for that cannot be drawn fails the document, naming the file
// and why: the document is never written without what its settings asked. Memory running
// out stays what it is.
int WatermarkRefused(PdfOutputContext* ctx, int code, const std::string& file, const std::u16string& why) {
  if (code == kMemoryNotEnough) return CheckPdfResult(ctx, code, "DrawWatermark");
  return FailDocument(ctx, kErrDrawWatermark, u"DrawWatermark",
                      win::ToUtf16("the watermark " + file + " cannot be drawn: ") + why);
}

// A page the page reader cannot take (a damaged file, a later version, one encrypted with
// AES) fails the document with the reader's reason. `held` names the very file the gate
// checked (the descriptor held as /proc/self/fd/<n>); the reason says the name the job gave.
int DrawPdfPageWatermark(PDEV* pdev, const std::string& held, const std::string& name, float W, float H,
                         const JobSettings& s) {
  PdfOutputContext* ctx = pdev->job.pdf_context.get();
  ImportHandle import = nullptr;
  auto refused = [&](int code) {
    ShowMessage(pdev->job.log.get(), "Cannot import the pdf to watermark", "ZUO PDF driver");
    std::u16string why = LibraryDetail(ctx);
    const std::u16string held16 = win::ToUtf16(held), name16 = win::ToUtf16(name);
    if (!held16.empty() && held16 != name16)
      for (size_t at = why.find(held16); at != std::u16string::npos; at = why.find(held16, at + name16.size()))
        why.replace(at, held16.size(), name16);
    return WatermarkRefused(ctx, code, name, why);
  };
  if (int r = CallPdf<ImpInitialFn>(ctx, "ImpPdf_Initial", OnFailure::kUnchecked, held.c_str(), &import)) {
    return refused(r);
  }
  auto finish = [&] {
    if (auto fn = reinterpret_cast<ImpFinishFn>(BindOperation(ctx, "ImpPdf_Finish")))
      fn(static_cast<PL_HANDLE>(ctx->pdfHandle), &import);
  };
  float w = 0, h = 0;
  int r = CallPdf<ImpCheckFn>(ctx, "ImpPdf_Check", OnFailure::kUnchecked, import);
  if (r == 0) r = CallPdf<ImpSetPgNoFn>(ctx, "ImpPdf_SetPgNo", OnFailure::kUnchecked, import, uint32_t(1));
  if (r == 0) r = CallPdf<ImpGetPgSizeFn>(ctx, "ImpPdf_GetPgSize", OnFailure::kUnchecked, import, &w, &h);
  if (r != 0) {
    r = refused(r);
    finish();
    return r;
  }
  if (w <= 0 || h <= 0) {
    finish();
    return WatermarkRefused(ctx, 0, name, u"its first page has no size");
  }
  const float scale = s.watermarkScale ? float(s.watermarkScale) / 100.0f : std::min(W / w, H / h);
  const float iw = w * scale, ih = h * scale;
  const WatermarkPlace at = AlignWatermark(s, W, H, iw, ih);
  if (int done = CallPdf<ImpDoFn>(ctx, "ImpPdf_Do", OnFailure::kRecord, import, at.x, at.y + ih, iw, ih)) return done;
  MarkApplied(ctx, Option::kFileWatermark);
  finish();
  return 0;
}

// The watermark file the settings name, as a path: a relative name is relative to the
// folder of the settings file that names it, whatever folder the job runs from. Empty, with
// why, for a name that cannot be taken whole.
std::string WatermarkPath(const JobSettings& s, std::u16string* why) {
  std::string name = win::ToUtf8(s.watermarkFile.text);
  std::replace(name.begin(), name.end(), '\\', '/');
  // A name cut to fit would name another file.
  constexpr size_t kMaxName = 256;
  if (name.size() > kMaxName) {
    *why = u"the name is longer than 256 bytes";
    return "";
  }
  if (name.empty() || name[0] == '/') return name;
  std::string folder = win::ToUtf8(s.settingsPath.text);
  std::replace(folder.begin(), folder.end(), '\\', '/');
  const size_t slash = folder.find_last_of('/');
  if (slash == std::string::npos) {
    *why = u"a relative name is relative to the settings file's folder, and no settings file named one";
    return "";
  }
  return folder.substr(0, slash + 1) + name;
}

int SelectWatermarkFont(PDEV* pdev, const JobSettings& s, float size) {
  return PdfSelectFont(pdev, s.watermarkFont.text, size, false, false, 400, uint32_t(s.watermarkColour))
             ? kErrInitiatePdfDevice
             : 0;
}

int MeasureText(PdfOutputContext* ctx, const std::u16string& text, float* width) {
  if (int r = PDF_CALL_AS(ctx, SetTextParas, "drv_pl_SetTextParas", kCharSpacing, 0.0f)) return r;
  return PDF_CALL(ctx, GetStrWidthU, text.c_str(), width);
}

}  // namespace

WatermarkPlace AlignWatermark(const JobSettings& s, float W, float H, float iw, float ih) {
  // Without a flag of a group the watermark is centred that way.
  WatermarkPlace p{(W - iw) * 0.5f, (H - ih) * 0.5f};
  if (s.alignCentre) p.x = (W - iw) * 0.5f;
  else if (s.alignLeft) p.x = 0;
  else if (s.alignRight) p.x = W - iw;
  if (s.alignMiddle) p.y = (H - ih) * 0.5f;
  else if (s.alignTop) p.y = 0;
  else if (s.alignBottom) p.y = H - ih;
  return p;
}

int DrawWatermarks(PDEV* pdev, float W, float H, const JobSettings& s) {
  PdfOutputContext* ctx = pdev->job.pdf_context.get();
  const int opacity = std::min(100 - s.watermarkTransparency, 90);
  if (int r = PdfPushState(ctx)) return r;
  if (s.fileWatermark) {
    if (int r = PdfSetGraphState(ctx, float(opacity) * 0.01f, 0)) return r;
    if (int r = DrawFileWatermark(pdev, W, H, s)) return r;
    if (int r = PdfSetGraphState(ctx, 1.0f, 2)) return r;
  }
  if (s.textWatermark) {
    if (PdfSetGraphState(ctx, float(opacity) * 0.01f, 0)) return kErrInitiatePdfDevice;
    if (DrawTextWatermark(pdev, W, H, s)) return kErrInitiatePdfDevice;
    if (PdfSetGraphState(ctx, 1.0f, 2)) return kErrInitiatePdfDevice;
  }
  return PdfPopState(ctx);
}

int DrawFileWatermark(PDEV* pdev, float W, float H, const JobSettings& s) {
  PdfOutputContext* ctx = pdev->job.pdf_context.get();
  std::u16string why;
  const std::string name = WatermarkPath(s, &why);
  if (name.empty()) {
    const std::string asked = win::ToUtf8(s.watermarkFile.text);
    if (asked.empty()) return WatermarkRefused(ctx, 0, "file", u"no file is named");
    return WatermarkRefused(ctx, 0, asked.substr(0, 256), why);
  }
  // Opened through the gate first: a missing file, or one that is no regular file (a FIFO
  // would never answer), is refused with the system's reason.
  std::string refused;
  const int file = win::OpenNamedFile(name, O_RDONLY, 0, &refused);
  if (file < 0) {
    const int error = errno;
    // The gate's reason names the path, which the report names already.
    if (refused.empty() || refused.rfind(name + ": ", 0) == 0) refused = std::strerror(error);
    return WatermarkRefused(ctx, error == ENOMEM ? kMemoryNotEnough : 0, name, win::ToUtf16(refused));
  }
  if (EndsWithPdf(name)) {
    // The page reader reads the file checked, through its descriptor, never the name again.
    const std::string held = win::PathOfOpenedFile(file, name);
    const int r = held.empty() ? WatermarkRefused(ctx, 0, name, u"the file was replaced while it was opened")
                               : DrawPdfPageWatermark(pdev, held, name, W, H, s);
    close(file);
    return r;
  }
  close(file);
  float w = 0, h = 0;
  // The probe records nothing: a file docforge does not read as a picture is said here.
  if (int r = PDF_TRY(ctx, CheckImage, name.c_str())) {
    return WatermarkRefused(ctx, r, name,
                            win::ToUtf16(std::string("it is not a picture in a format a watermark may be (") +
                                         kPictureFormats + ", or a PDF file)"));
  }
  if (int r = PDF_TRY(ctx, GetImageWH, name.c_str(), &w, &h)) return WatermarkRefused(ctx, r, name, LibraryDetail(ctx));
  if (w <= 0 || h <= 0) return WatermarkRefused(ctx, 0, name, u"the picture has no size");
  const float scale = s.watermarkScale ? float(s.watermarkScale) / 100.0f : std::min(W / w, H / h);
  const float iw = w * scale, ih = h * scale;
  const WatermarkPlace at = AlignWatermark(s, W, H, iw, ih);
  if (int r = PdfPlaceImage(ctx, name, "", at.x, at.y, iw, ih)) return r;
  MarkApplied(ctx, Option::kFileWatermark);
  return 0;
}

int DrawTextWatermark(PDEV* pdev, float W, float H, const JobSettings& s) {
  PdfOutputContext* ctx = pdev->job.pdf_context.get();
  const std::u16string& text = s.watermarkText.text;
  // Nothing to draw and nothing to measure: an empty text or a page without width.
  if (text.empty() || W <= 0 || H <= 0) return 0;
  const double theta = std::atan(double(H) / double(W));
  const double c = std::cos(theta), sn = std::sin(theta);
  float S = float(s.watermarkFontSize);
  if (s.watermarkFontSize == 1) {
    if (int r = SelectWatermarkFont(pdev, s, 1.0f)) return r;
    float t = 0;
    if (int r = MeasureText(ctx, text, &t)) return r;
    if (t <= 0) return 0;
    if (s.watermarkDiagonal) {
      const double across = t * c + sn, down = t * sn + c;
      S = float(H > W ? W / across : H / down);
    } else {
      S = std::min(W / t, H);
    }
    S = std::trunc(S);
  }
  if (S < 8) S = 72;
  if (int r = SelectWatermarkFont(pdev, s, S)) return r;
  float t = 0;
  if (int r = MeasureText(ctx, text, &t)) return r;
  if (t <= 0) return 0;
  const int eighth = int(S) / 8;
  if (s.watermarkDiagonal) {
    const double e = t * c + S * sn, v = t * sn + S * c;
    double x = 0, y = 0;
    if (W >= e) {
      x = (W - e) * 0.5;
    } else if (int r = PDF_CALL(ctx, SetTextParas, kHorizontalScaling, float(W / e * 100))) {
      return r;
    }
    x += 0.875 * S * sn;
    if (H >= v) {
      y = (v + H) * 0.5;
    } else {
      if (int r = PDF_CALL(ctx, SetTextParas, kHorizontalScaling, float(H / v * 100))) return r;
      y = H;
    }
    y -= eighth;
    if (int r = PDF_CALL_AS(ctx, SetCm, "pl_SetCm", float(c), float(-sn), float(sn), float(c), float(x),
                            float(y)))
      return r;
    PDF_CALL_AS(ctx, TextTo, "TextTo", 0.0f, 0.0f);
  } else {
    float y = H;
    if (H > S) {
      if (s.alignMiddle) y = float(int(S) / 2) + H * 0.5f;
      else if (s.alignTop) y = S;
      else if (s.alignBottom) y = H - H / 30;
    } else {
      if (int r = PDF_CALL(ctx, SetTextParas, kHorizontalScaling, H / S * 100)) return r;
    }
    y -= float(eighth);
    float x = 0;
    if (W < t) {
      if (int r = PDF_CALL(ctx, SetTextParas, kHorizontalScaling, W / t * 100)) return r;
    } else {
      x = (W - t) * 0.5f;
      if (s.alignCentre) x = (W - t) * 0.5f;
      else if (s.alignLeft) x = 0;
      else if (s.alignRight) x = W - t;
    }
    PDF_CALL_AS(ctx, TextTo, "TextTo", x, y);
  }
  if (int r = PDF_CALL(ctx, SetWriteDirect, int32_t(0), int32_t(0))) return r;
  if (int r = PDF_CALL_AS(ctx, ShowTextU, "ShowText", text.c_str())) return r;
  MarkApplied(ctx, Option::kTextWatermark);
  return 0;
}

int DrawTextLine(PDEV* pdev, std::u16string_view text, float x, float y, float width) {
  if (text.empty()) return 0;
  PdfOutputContext* ctx = pdev->job.pdf_context.get();
  const std::u16string copy(text);
  float t = 0;
  if (int r = MeasureText(ctx, copy, &t)) return r;
  const float spacing = width == 0.0f ? 1.0f : (width - t) / float(copy.size());
  if (int r = PDF_CALL(ctx, SetTextParas, kCharSpacing, spacing)) return r;
  if (int r = PDF_CALL_AS(ctx, TextTo, "TextTo", x, y)) return r;
  return PDF_CALL_AS(ctx, ShowTextU, "ShowText", copy.c_str());
}

bool DrawPageHeaderText(PDEV* pdev, float /*W*/, float /*H*/) {
  const JobSettings& s = pdev->jobSettings;
  if (!s.headerOn) return true;
  PdfOutputContext* ctx = pdev->job.pdf_context.get();
  const std::u16string face = PageHeaderFaceName();
  if (PdfSelectFont(pdev, face, 10.0f, false, false, 400, 0)) {
    CheckPdfResult(ctx, kErrInitiatePdfDevice, "WaterMark Font Error!");
    return true;
  }
  if (!s.headerTextOn || !s.headerText) return true;
  const std::u16string& text = *s.headerText;
  std::vector<std::u16string_view> lines;
  size_t start = 0;
  while (true) {
    const size_t at = text.find(u"\r\n", start);
    if (at == std::u16string::npos) {
      if (start < text.size()) lines.emplace_back(text.data() + start, text.size() - start);
      break;
    }
    lines.emplace_back(text.data() + start, at - start);
    start = at + 2;
  }
  int result = 0;
  for (size_t i = 0; i < lines.size(); ++i)
    result = DrawTextLine(pdev, lines[i], 30.0f, 10.0f + 12.0f * float(i), 0.0f);
  if (result) {
    CheckPdfResult(ctx, kErrInitiatePdfDevice, "WaterMark Header Error!");
    return false;
  }
  MarkApplied(ctx, Option::kPageHeader);
  return true;
}

}  // namespace printbridge
