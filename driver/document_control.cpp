// Document options, pages and the close of a job's PDF.
#include "document_control.h"

#include <algorithm>
#include <array>
#include <cfloat>
#include <cstdio>
#include <string_view>
#include <vector>

#include "document_asks.h"
#include "graphics_state.h"
#include "pdev.h"
#include "pdf_calls.h"
#include "win/module.h"
#include "win/text.h"

namespace printbridge {

namespace {

// Tried in order by StripApplicationPrefix; the first prefix that starts the name is the only one
// removed.
constexpr std::array<const char*, 6> kAppPrefixTable{
    "Microsoft Word - ", "Microsoft PowerPoint - ", "Visio-", "Taro13-", "Taro-", "MIW("};

// The side is taken as thousandths of a millimetre: side/100 gives tenths (254 to the inch), +127
// rounds to the nearest pixel. For example, 210000 at 300 dpi gives (2100*300+127)/254 = 2480
// pixels, then 2480*72/300 = 595.2 points. dpi must not be 0; PageSizeOf guarantees that.
float SideInPoints(int32_t side, int32_t dpi) {
  const int64_t pixels = (int64_t(side / 100) * dpi + 127) / 254;
  return float(double(pixels) * 72.0 / dpi);
}

// A password as the library takes it: 8-bit characters, at most 32 and a terminator.
void CopyPassword(const std::u16string& text, char (&out)[33]) {
  std::string bytes = win::ToUtf8(text);
  // Cut by bytes, then the buffer is zeroed first, so out[32] always stays a terminator and
  // shorter passwords are zero-padded.
  if (bytes.size() > 32) bytes.resize(32);
  std::fill(std::begin(out), std::end(out), '\0');
  std::copy(bytes.begin(), bytes.end(), out);
}

// Settings 0 to 4 map to the library's method numbers; anything else gives 0.
int32_t CompressMethod(int32_t setting) {
  static constexpr int32_t kMap[] = {0, 1, 2, 4, 3};
  return setting >= 0 && setting <= 4 ? kMap[setting] : 0;
}
// Unlike CompressMethod, setting 0 maps to 4, while out-of-range settings still give 0.
int32_t MonoMethod(int32_t setting) {
  static constexpr int32_t kMap[] = {4, 1, 0, 2, 3};
  return setting >= 0 && setting <= 4 ? kMap[setting] : 0;
}
// `method` is the raw setting, as ApplyPdfSettings passes it. Quality indexes 0 to 4 pick a
// percentage, and an unknown index gives 80. The two tables differ only at index 3 (90 against
// 95), and any other method gives 0.
int32_t CompressQuality(int32_t method, int32_t quality) {
  static constexpr int32_t kPlain[] = {60, 70, 80, 90, 100};
  static constexpr int32_t kFine[] = {60, 70, 80, 95, 100};
  const bool known = quality >= 0 && quality <= 4;
  if (method == 0) return known ? kPlain[quality] : 80;
  if (method == 1 || method == 3 || method == 4) return known ? kFine[quality] : 80;
  return 0;
}
int32_t DownsampleMode(int32_t mode) { return mode >= 0 && mode <= 3 ? mode : 0; }

EncryptOptions MakeEncryptOptions(const JobSettings& s) {
  EncryptOptions e{};
  CopyPassword(s.userPassword.text, e.userPassword);
  CopyPassword(s.ownerPassword.text, e.ownerPassword);
  // The lowest version uses revision 2 with a 40-bit key, and each permission is added unless
  // forbidden. For example, forbidPrint alone gives 8+16+32 = 56.
  if (s.pdfVersion == 0) {
    e.revision = 2;
    e.keyLength = 40;
    e.permissions = (s.forbidPrint ? 0 : 4) + (s.forbidModify ? 0 : 8) + (s.forbidCopy ? 0 : 16) +
                    (s.forbidAnnotations ? 0 : 32);
  } else {
    e.revision = 3;
    e.keyLength = 128;
    static constexpr int32_t kChanges[] = {0, 0x100, 0x120, 0x128, 0x400, 0x528};
    // Later versions OR the bits together. For example, changesAllowed 2, printingAllowed 2 and
    // allowCopy give 0x120|0x804|0x10 = 0x934.
    int32_t p = s.changesAllowed >= 1 && s.changesAllowed <= 5 ? kChanges[s.changesAllowed] : 0;
    if (s.printingAllowed == 1) p |= 0x4;
    if (s.printingAllowed == 2) p |= 0x804;
    if (s.allowCopy) p |= 0x10;
    if (s.allowAccessibility) p |= 0x200;
    e.permissions = p;
  }
  return e;
}

const char16_t* TextOrNull(const HeapText& text) { return text ? text->c_str() : nullptr; }

// Longest text after a document name's last dot that is taken for its extension.
constexpr size_t kMostExtensionUnits = 5;

// Whether the text after a document name's last dot is an extension ("doc", "xlsx"),
// not part of the name ("Invoice No. 42", "Minutes 16.12.2026", "Report v1.2 final"):
// a few letters or digits, not all digits. Nothing after the dot ends the name as
// before.
bool LooksLikeExtension(std::u16string_view text) {
  // Traces: "doc" passes; "2026" fails as all digits; "2 final" fails on the space; "report" fails
  // as longer than 5; "" passes, since both all_of calls are true on empty text.
  if (text.size() > kMostExtensionUnits) return false;
  const auto ascii_digit = [](char16_t c) { return c >= u'0' && c <= u'9'; };
  const auto ascii_letter = [](char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); };
  return std::all_of(text.begin(), text.end(), [&](char16_t c) { return ascii_digit(c) || ascii_letter(c); }) &&
         (text.empty() || !std::all_of(text.begin(), text.end(), ascii_digit));
}

}  // namespace

PageSizePoints PageSizeOf(const PDEV* pdev) {
  // A missing or negative resolution falls back to 300 dpi; bit 2 of dmOrientation is the
  // landscape orientation.
  const int32_t dpi = pdev->resolution > 0 ? pdev->resolution : 300;
  PageSizePoints size{SideInPoints(pdev->formSize.width, dpi),
                      SideInPoints(pdev->formSize.height, dpi)};
  if (pdev->devmode.pub.dmOrientation & 2) std::swap(size.width, size.height);
  return size;
}

std::string MakeDefaultPdfName(const std::u16string& documentName) {
  const size_t slash = documentName.rfind(u'\\');
  const size_t start = slash == std::u16string::npos ? 0 : slash + 1;
  // A dot before `start` lies in a folder name and is ignored. Without an extension, `dot` becomes
  // the last unit, so the whole name is kept. For example, "C:\\a\\report.doc" keeps "report." and
  // gets "pdf"; "" gives ".pdf".
  size_t dot = documentName.rfind(u'.');
  const bool has_dot = dot != std::u16string::npos && dot >= start &&
                       LooksLikeExtension(std::u16string_view(documentName).substr(dot + 1));
  if (!has_dot) dot = documentName.empty() ? 0 : documentName.size() - 1;
  std::string name;
  if (!documentName.empty() && dot >= start)
    name = win::ToUtf8(documentName.substr(start, dot - start + 1));
  name += has_dot ? "pdf" : ".pdf";
  if (name.size() > 512) name.resize(512);
  return name;
}

std::string StripApplicationPrefix(std::string name) {
  for (const std::string prefix : kAppPrefixTable) {
    // The name must be longer than the prefix, so the result is never empty.
    if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0) continue;
    std::string rest = name.substr(prefix.size());
    // For the parenthesised prefix, the rest is cut before its last ')', unless that is its first
    // character.
    if (prefix == "MIW(") {
      const size_t close = rest.rfind(')');
      if (close != std::string::npos && close > 0) rest.resize(close);
    }
    return rest;
  }
  return name;
}

int ApplyPdfSettings(PdfOutputContext* ctx, const JobSettings& s) {
  // pdfVersion 0 and 1 pass through, and any other value becomes 2.
  if (int r = PDF_RECORD(ctx, SetPdfVersion, int32_t(s.pdfVersion == 0 ? 0 : s.pdfVersion == 1 ? 1 : 2)))
    return r;
  // Each option is marked only after its calls. MarkApplied counts nothing once the context holds
  // an error, so an early return leaves the later options unmarked, and DecideDocumentOptions then
  // fails the document.
  MarkApplied(ctx, Option::kVersion);

  std::vector<PL_EmbedFontEntry> fonts;
  EmbedOptions embed{};
  embed.mode = s.embedAllFonts == 1 ? 1 : 0;
  if (!embed.mode) {
    for (const std::u16string& name : s.embedFontNames) {
      PL_EmbedFontEntry entry{};
      // Names are cut to 79 units in the zero-initialised entry. `fonts` must outlive PutEmbOpt,
      // since embed.fonts points into it.
      std::copy_n(name.begin(), std::min<size_t>(name.size(), 79), entry.name);
      entry.weight = 400;
      fonts.push_back(entry);
    }
    embed.count = int32_t(fonts.size());
    embed.fonts = fonts.empty() ? nullptr : fonts.data();
  }
  embed.strict = s.embedFlagA != 1;
  embed.unicodeCmapForGlyphs = 1;
  embed.symbolicSubset = 1;
  embed.embedStandard14 = s.embedFlagD == 1;
  if (int r = PDF_RECORD(ctx, PutEmbOpt, static_cast<const EmbedOptions*>(&embed))) return r;
  MarkApplied(ctx, Option::kEmbedding);

  // Encryption is applied under the same condition AsksOf uses to ask for it, so an unencrypted
  // job is never failed for it.
  if (AsksForEncryption(s)) {
    const EncryptOptions encrypt = MakeEncryptOptions(s);
    if (int r = PDF_RECORD(ctx, PutEncryptOpt, &encrypt)) return r;
    MarkApplied(ctx, Option::kEncryption);
  }
  // Results here are not checked directly; the last line returns any error the context recorded.
  PDF_RECORD(ctx, PutASCIIFilter, int32_t(s.asciiFilter != 0));

  const CompressOptions2 compress{CompressMethod(s.colourMethod),
                                  CompressQuality(s.colourMethod, s.colourQuality),
                                  CompressMethod(s.greyMethod),
                                  CompressQuality(s.greyMethod, s.greyQuality),
                                  MonoMethod(s.monoMethod), int32_t(s.compressTextAndArt != 0)};
  PDF_RECORD(ctx, PutCompressOpt2, &compress);
  const DownsampleOptions down{
      {DownsampleMode(s.colourDownsampleMode), s.colourThresholdDpi, s.colourTargetDpi},
      {DownsampleMode(s.greyDownsampleMode), s.greyThresholdDpi, s.greyTargetDpi},
      {DownsampleMode(s.monoDownsampleMode), s.monoThresholdDpi, s.monoTargetDpi}};
  PDF_RECORD(ctx, PutDownSampling, &down);
  MarkApplied(ctx, Option::kCompression);

  if (int r = PDF_CALL(ctx, InitFonts)) return r;

  const PL_DocInfo info{TextOrNull(s.docAuthor), nullptr, TextOrNull(s.docTitle),
                        TextOrNull(s.docSubject), TextOrNull(s.docKeywords)};
  if (int r = PDF_RECORD(ctx, SetDocInfo, &info)) return r;
  MarkApplied(ctx, Option::kDocumentInfo);

  static constexpr int32_t kLayouts[] = {0, 1, 2, 4, 6};
  PDF_RECORD(ctx, PutPageLayoutOpt,
             int32_t(s.pageLayout >= 0 && s.pageLayout <= 4 ? kLayouts[s.pageLayout] : 0));
  if (s.pageMode || s.fullScreen) {
    // Full screen overrides the page mode, and a page mode outside 1 to 3 becomes 0.
    const int32_t mode = s.fullScreen ? 4 : (s.pageMode >= 1 && s.pageMode <= 3 ? s.pageMode : 0);
    PDF_RECORD(ctx, PutPageModeOpt, mode);
  }
  PL_ViewerPreferences prefs{};
  prefs.flags = (s.hideToolbar == 1 ? 1 : 0) | (s.hideMenubar == 1 ? 2 : 0) |
                (s.hideWindowUI == 1 ? 4 : 0) | (s.fitWindow == 1 ? 8 : 0) |
                (s.centerWindow == 1 ? 16 : 0) | (s.displayDocTitle == 1 ? 32 : 0);
  // Page mode 2 maps to 1 and page mode 3 maps to 2; any other mode gives 0.
  prefs.nonFullScreenPageMode = s.pageMode == 2 ? 1 : s.pageMode == 3 ? 2 : 0;
  prefs.direction = s.direction == 1 ? 1 : 0;
  PDF_RECORD(ctx, PutViewPreferences, static_cast<const PL_ViewerPreferences*>(&prefs));
  PDF_RECORD(ctx, SetObjOpt, int32_t(s.objectStreams != 0));
  MarkApplied(ctx, Option::kViewer);
  return ctx && ctx->errorCode ? ctx->errorCode : 0;
}

int OpenPdfDocument(PdfOutputContext* ctx, const std::string& path, float width, float height) {
  if (ctx) {
    ctx->pageWidth = width;
    ctx->pageHeight = height;
    // The size and path are stored even when the open fails.
    ctx->outputPath = path;
  }
  if (int r = PDF_CALL(ctx, OpenPdf, path.c_str(), uint8_t(PL_OPEN_Y_DOWN), width, height)) return r;
  ctx->pagesBegun = 0;
  if (int r = PDF_CALL(ctx, CreatePages)) return r;
  // The pages tree counts as one open level, so a document with no page open sits at 1.
  ctx->openLevels += 1;
  return 0;
}

int BeginPdfPage(PdfOutputContext* ctx, float width, float height, const JobSettings& s) {
  // The page is counted before it is created, so the first page is number 1, as openActionPage and
  // DecideDocumentOptions' per-page totals expect.
  if (ctx) ctx->pagesBegun += 1;
  if (int r = PDF_CALL(ctx, CreatePage)) return r;
  ctx->openLevels += 1;
  // A page starts with a graphics state of its own, and no font in it.
  ctx->textFace = TextFace::kRunFace;
  ctx->fallbackFace.clear();
  ctx->savedTextFaces.clear();
  if (int r = PDF_CALL(ctx, SetPagePaper, width, height)) return r;
  // The paper itself, opaque white: raster operations drawn as blends (difference,
  // multiply, lighten) then meet white where nothing was drawn, as on paper, instead of the
  // page's transparent backdrop, against which a blend is a plain copy.
  if (s.pdfVersion != 0) {
    int r = PdfSetColor(ctx, false, 0xFFFFFF);
    // Only for versions above 0; a failure in any of the three steps stops the page.
    if (!r) r = PdfRect(ctx, 0, width, 0, height);
    if (!r) r = PDF_CALL(ctx, Paint, int32_t(PL_PAINT_FILL));
    if (r) return r;
  }
  // An openActionPage of 0 never matches. Views 0 to 3 pick destination types 1 to 4 with FLT_MAX
  // as unset coordinates, and any other view keeps type 0 with zeros.
  if (ctx->pagesBegun == s.openActionPage) {
    constexpr float kNull = FLT_MAX;
    DestParams d{0, {0, 0, 0, 0}, s.openActionPage};
    switch (s.openActionView) {
      case 0: d = {1, {0, 0, 0, kNull}, s.openActionPage}; break;
      case 1: d = {2, {kNull, kNull, kNull, kNull}, s.openActionPage}; break;
      case 2: d = {3, {0, kNull, kNull, kNull}, s.openActionPage}; break;
      case 3: d = {4, {0, kNull, kNull, kNull}, s.openActionPage}; break;
      default: break;
    }
    if (int r = PDF_CALL(ctx, PutOpenAction, static_cast<const DestParams*>(&d))) return r;
  }
  return 0;
}

int EndPdfPage(PdfOutputContext* ctx) {
  if (int r = PDF_CALL(ctx, ClosePage, int32_t(0))) return r;
  // The open level drops only when the page really closed.
  ctx->openLevels -= 1;
  return 0;
}

int ClosePdfDocument(PdfOutputContext* ctx, void* outpickerModule, const std::string& path,
                     int openWhenDone) {
  if (!ctx) return kErrUnknown;
  // A document whose pages are all closed is written only when it holds what was asked.
  bool failed = ctx->errorCode != 0 || (ctx->openLevels <= 1 && DecideDocumentOptions(ctx) != 0);
  if (!failed) {
    // DrvEndDoc has closed the pages already of a job that reached it.
    if (ctx->openLevels > 0) {
      PDF_RECORD(ctx, ClosePages);
      ctx->openLevels -= 1;
    }
    PDF_RECORD(ctx, ClosePdf);
    // placedKnown is true only when GetPlacedFile returns exactly 1; CloseDocument reports the
    // device and inode.
    ctx->placedKnown = PDF_TRY(ctx, GetPlacedFile, &ctx->placedDevice, &ctx->placedInode) == 1;
    PDF_RECORD(ctx, FinishFonts);
    failed = ctx->errorCode != 0;
  }
  // The handle ends on every path, failed or not.
  FinishPdf(ctx);
  // The PDF library puts the document at the output path only when its close succeeds,
  // so a failed or unfinished job leaves whatever was there as it was.
  if (failed || ctx->openLevels != 0) return failed ? kErrUnknown : 0;
  if (openWhenDone) {
    using OpenFn = int (*)(const char*);
    // The file is opened only when outpicker exports that name; its result is ignored.
    if (auto open_pdf = win::GetProc<OpenFn>(outpickerModule, "OpenPDFfile")) open_pdf(path.c_str());
  }
  return 0;
}

}  // namespace printbridge
