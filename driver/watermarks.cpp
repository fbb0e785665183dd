#include "watermarks.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>

#include "bitmap_output.h"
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

// A page the page reader cannot take (a damaged file, a later version, one encrypted with
// AES) is left out: the message says so, the log keeps docforge's reason, and the document
// is printed without it, as docforge counts such a refusal against nothing. Only a failure
// while the page is written into the document ends the job.
// `held` is the path docforge read the file by, said in the log by the name the job gave.
void LeaveOutWatermark(PDEV* pdev, PdfOutputContext* ctx, const std::string& held, const std::string& name) {
  ShowMessage(pdev->job.log.get(), "Cannot import the pdf to watermark", "ZUO PDF driver");
  std::string why = win::ToUtf8(LibraryMessage(ctx));
  if (!held.empty() && held != name)
    for (size_t at = why.find(held); at != std::string::npos; at = why.find(held, at + name.size()))
      why.replace(at, held.size(), name);
  if (!why.empty()) LogLine(pdev, why.c_str());
}

// `held` names the very file the gate checked (the descriptor held as /proc/self/fd/<n>).
int DrawPdfPageWatermark(PDEV* pdev, const std::string& held, const std::string& name, float W, float H,
                         const JobSettings& s) {
  PdfOutputContext* ctx = pdev->job.pdf_context.get();
  ImportHandle import = nullptr;
  if (CallPdf<ImpInitialFn>(ctx, "ImpPdf_Initial", OnFailure::kUnchecked, held.c_str(), &import) != 0) {
    LeaveOutWatermark(pdev, ctx, held, name);
    return 0;
  }
  auto finish = [&] {
    if (auto fn = reinterpret_cast<ImpFinishFn>(BindOperation(ctx, "ImpPdf_Finish")))
      fn(static_cast<PL_HANDLE>(ctx->pdfHandle), &import);
  };
  float w = 0, h = 0;
  if (CallPdf<ImpCheckFn>(ctx, "ImpPdf_Check", OnFailure::kUnchecked, import) != 0 ||
      CallPdf<ImpSetPgNoFn>(ctx, "ImpPdf_SetPgNo", OnFailure::kUnchecked, import, uint32_t(1)) != 0 ||
      CallPdf<ImpGetPgSizeFn>(ctx, "ImpPdf_GetPgSize", OnFailure::kUnchecked, import, &w, &h) != 0) {
    LeaveOutWatermark(pdev, ctx, held, name);
    finish();
    return 0;
  }
  if (w <= 0 || h <= 0) {
    finish();
    return 0;
  }
  const float scale = s.watermarkScale ? float(s.watermarkScale) / 100.0f : std::min(W / w, H / h);
  const float iw = w * scale, ih = h * scale;
  const WatermarkPlace at = AlignWatermark(s, W, H, iw, ih);
  if (int r = CallPdf<ImpDoFn>(ctx, "ImpPdf_Do", OnFailure::kRecord, import, at.x, at.y + ih, iw, ih)) return r;
  finish();
  return 0;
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
  std::string name = win::ToUtf8(s.watermarkFile.text);
  if (name.size() > 256) name.resize(256);
  std::replace(name.begin(), name.end(), '\\', '/');
  // A missing file draws nothing; one that is no regular file (a FIFO would never answer)
  // draws nothing either, and the log says why.
  std::string why;
  const int file = win::OpenNamedFile(name, O_RDONLY, 0, &why);
  if (file < 0) {
    if (errno != ENOENT) LogLine(pdev, ("the watermark file is not drawn: " + why).c_str());
    return 0;
  }
  if (EndsWithPdf(name)) {
    // The page reader reads the file checked, through its descriptor, never the name again.
    const std::string held = win::PathOfOpenedFile(file, name);
    const int r = held.empty() ? 0 : DrawPdfPageWatermark(pdev, held, name, W, H, s);
    if (held.empty()) LogLine(pdev, ("the watermark file is not drawn: " + name + " was replaced meanwhile").c_str());
    close(file);
    return r;
  }
  close(file);
  PdfOutputContext* ctx = pdev->job.pdf_context.get();
  float w = 0, h = 0;
  if (PDF_TRY(ctx, CheckImage, name.c_str()) != 0) return 0;
  if (PDF_TRY(ctx, GetImageWH, name.c_str(), &w, &h) != 0 || w <= 0 || h <= 0) return 0;
  const float scale = s.watermarkScale ? float(s.watermarkScale) / 100.0f : std::min(W / w, H / h);
  const float iw = w * scale, ih = h * scale;
  const WatermarkPlace at = AlignWatermark(s, W, H, iw, ih);
  return PdfPlaceImage(ctx, name, "", at.x, at.y, iw, ih);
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
  return PDF_CALL_AS(ctx, ShowTextU, "ShowText", text.c_str());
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
  return true;
}

}  // namespace printbridge
