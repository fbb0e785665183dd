/*
 * Writes an annotation record as PDF objects. WriteAnnotation allocates object numbers and hands
 * WriteObject a writer. WriteAnnotationDict emits the common entries, the kind's own entries, the
 * markup entries and appearances, then closes the dictionary. Secondary objects (popup, file
 * specifications, embedded file, sound, appearance form) get their numbers while the dictionary is
 * written and are passed to WriteObject with captured data. A popup set on its own becomes two
 * objects, a Text note and the popup. A free-text annotation gets /AP only when its look form
 * already has a number.
 */
#include "interactive/annot_kind_writer.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/document_context.h"
#include "core/error_report.h"
#include "core/file_io.h"
#include "core/output_sink.h"
#include "core/pdf_date.h"
#include "core/serializer.h"
#include "core/u16_string.h"
#include "interactive/annot_common_writer.h"
#include "interactive/annot_entries.h"
#include "interactive/border_style.h"
#include "interactive/fixed_number.h"
#include "interactive/text_box.h"
#include "interactive/text_field.h"

namespace docforge {
namespace {

// Files are copied in blocks of at most 65536 bytes.
inline constexpr size_t kFileBlock = 65536;

bool HasMarkup(uint32_t kind) {
  // These kinds write none of the markup entries and never get a separate popup object.
  return kind != kAnnotLink && kind != kAnnotMovie && kind != kAnnotPopup && kind != kAnnotFileAttachment;
}

bool AllZero(const std::array<float, 4>& v) {
  // This tests for exact zeros, unlike the 1e-3 tests used elsewhere.
  return std::all_of(v.begin(), v.end(), [](float x) { return x == 0; });
}

std::string RectText(const std::array<float, 4>& r) {
  return "[ " + FixedText(r[0], 3) + " " + FixedText(r[1], 3) + " " + FixedText(r[2], 3) + " " +
         FixedText(r[3], 3) + " ]";
}

// Numbers of appearance content: trailing zeros cut, a value next to zero without its sign.
std::string ContentNumber(float v, int decimals) {
  if (std::fabs(v) < 1e-3f) v = std::fabs(v);
  return FormatReal(v, decimals) + " ";
}

FilterList StreamFilters(const DocumentContext& ctx) {
  FilterList filters{StreamFilter::kFlate};
  // Flate is always applied. ASCII85 is added when ascii_filter is on.
  if (ctx.ascii_filter) filters.push_back(StreamFilter::kASCII85);
  return filters;
}

ErrorCode PutNameEntry(DocumentContext& ctx, const std::string& icon) {
  // An empty icon writes no /Name at all.
  if (icon.empty()) return kOk;
  if (ErrorCode rc = PutName(ctx, "Name")) return rc;
  if (ErrorCode rc = PutName(ctx, icon)) return rc;
  return PutNewline(ctx);
}

ErrorCode WritePopupAnnot(DocumentContext& ctx, const AnnotPopupPart& popup, ObjectRef parent) {
  // /Parent points back at the markup annotation, whose /Popup points at this object.
  std::string text = "<<\n/Type /Annot\n/Subtype /Popup\n/Rect " + RectText(popup.rect) + "\n/Parent " +
                     std::to_string(parent.number) + " " + std::to_string(parent.generation) + " R\n";
  if (popup.open) text += "/Open true\n";
  ErrorCode rc = OutPrintf(ctx, "%s>>\n", text.c_str());
  ctx.column = 0;
  return rc;
}

// /T, /Subj, /CA, /CreationDate and /Popup; the popup object follows the annotation.
ErrorCode WriteMarkupEntries(DocumentContext& ctx, const AnnotRecord& record, ObjectRef self, ObjectRef popup) {
  // no_markup, set when no markup was given, skips every markup entry and the popup object.
  if (record.no_markup) return kOk;
  const AnnotPopupPart& p = record.popup;
  if (!p.title.empty()) {
    if (ErrorCode rc = WriteTextEntry(ctx, "T", p.title)) return rc;
  }
  if (!p.subject.empty() && ctx.version_level >= kPdf15) {
    if (ErrorCode rc = WriteTextEntry(ctx, "Subj", p.subject)) return rc;
  }
  // /CA is written only when markup flag bit 1 is set, the level is at least 1.4, and the opacity
  // differs from 1 by more than 1e-3. An opacity of 0.9995 writes nothing.
  if ((p.markup_flags & 1) && ctx.version_level >= kPdf14 && std::fabs(p.opacity - 1.0f) > 1e-3f) {
    if (ErrorCode rc = PutEntry(ctx, "/CA " + FixedText(p.opacity, 3) + "\n")) return rc;
  }
  if (ctx.version_level >= kPdf15) {
    if (ErrorCode rc = PutName(ctx, "CreationDate")) return rc;
    if (ErrorCode rc = PutTextString(ctx, PdfDateString())) return rc;
    if (ErrorCode rc = PutNewline(ctx)) return rc;
  }
  // Number 0 means WriteAnnotation allocated no popup object for this record.
  if (popup.number == 0) return kOk;
  if (ErrorCode rc = OutPrintf(ctx, "/Popup %u 0 R\n", popup.number)) return rc;
  // The popup part is copied into the writer, so the popup object does not read the record.
  AnnotPopupPart part = p;
  return WriteObject(ctx, kKindPopupAnnot, popup.number,
                     [part, self](DocumentContext& c) { return WritePopupAnnot(c, part, self); });
}

// A form XObject over `box` whose content is `content`.
ErrorCode WriteAppearanceForm(DocumentContext& ctx, const std::array<float, 4>& box, const std::string& content) {
  // The matrix shifts by minus the box's first two numbers. A box of [100 200 300 400] gives
  // Matrix [1 0 0 1 -100 -200].
  std::string dict = "<<\n/Type /XObject /Subtype /Form /BBox " + RectText(box) + " /FormType 1 /Matrix [1 0 0 1 " +
                     FixedText(-box[0], 3) + " " + FixedText(-box[1], 3) +
                     "]\n/Resources << /ProcSet [ /PDF ] >>\n";
  if (ErrorCode rc = OutPrintf(ctx, "%s", dict.c_str())) return rc;
  ctx.column = 0;
  return WriteStreamObject(ctx, reinterpret_cast<const uint8_t*>(content.data()), content.size(),
                           StreamFilters(ctx));
}

// The attached file, copied in blocks so that a large file never sits in memory whole.
ErrorCode WriteEmbeddedFile(DocumentContext& ctx, const std::string& path) {
  FileHandle file;
  if (ErrorCode rc = FileOpen(ctx, path, "rb", &file)) return rc;
  int64_t length = rk_length(file.get());
  if (length < 0) return FileRead(ctx, nullptr, 1, 1, nullptr, path);
  // /Size is the file's length as read, before any filter.
  if (ErrorCode rc = OutPrintf(ctx, "<<\n/Type /EmbeddedFile\n/Params << /Size %lld >>\n", (long long)length))
    return rc;
  ctx.column = 0;
  FilterList filters = StreamFilters(ctx);
  WriteRequest length_request;
  int64_t data_start = 0;
  // length_request and data_start from the begin call are handed to EndFilteredStream once the
  // data is written.
  if (ErrorCode rc = BeginFilteredStream(ctx, length_request, &data_start, filters)) return rc;
  if (ErrorCode rc = DeflateBegin(ctx)) return rc;
  bool encrypt = EncryptionOn(ctx);
  if (encrypt) {
    if (ErrorCode rc = BeginEncryptBuffer(ctx)) return rc;
  }
  // The buffer is no larger than the file or one block. A zero-length file gives an empty buffer
  // and no reads.
  std::vector<uint8_t> block(size_t(std::min<int64_t>(length, int64_t(kFileBlock))));
  ErrorCode rc = kOk;
  // The loop stops at the first read or write failure.
  for (int64_t left = length; left > 0 && rc == kOk;) {
    size_t n = size_t(std::min<int64_t>(left, int64_t(block.size())));
    rc = FileRead(ctx, block.data(), 1, n, file.get(), path);
    if (rc == kOk) rc = OutWrite(ctx, block.data(), n);
    left -= int64_t(n);
  }
  // DeflateEnd and the buffered encryption run even after a failure. The first error is the one
  // returned.
  ErrorCode end = DeflateEnd(ctx);
  if (rc == kOk) rc = end;
  if (encrypt) {
    ErrorCode enc = EncryptBuffered(ctx, EncryptedForm::kRaw);
    if (rc == kOk) rc = enc;
  }
  // The stream is ended only when every step succeeded.
  if (rc != kOk) return rc;
  return EndFilteredStream(ctx, length_request, data_start);
}

ErrorCode WriteEmbeddedFileSpec(DocumentContext& ctx, const std::string& path) {
  if (ErrorCode rc = OutPrintf(ctx, "<<\n")) return rc;
  ctx.column = 0;
  if (ErrorCode rc = PutName(ctx, "F")) return rc;
  // /F carries only the part after the last separator, not the directories.
  std::string name = FileNamePart(path);
  if (ErrorCode rc = PutTextString(ctx, name)) return rc;
  // A name beyond ASCII is given as text too, so readers show its characters.
  if (std::any_of(name.begin(), name.end(), [](char ch) { return uint8_t(ch) >= 0x80; })) {
    if (ErrorCode rc = PutName(ctx, "UF")) return rc;
    if (ErrorCode rc = PutTextStringU16(ctx, MbsToU16(name))) return rc;
  }
  // The embedded file's number is taken here, and its object is written through WriteObject with
  // the path copied in.
  uint32_t file = NewObjectNumber(ctx);
  if (ErrorCode rc = OutPrintf(ctx, "\n/Type /Filespec\n/EF << /F %u 0 R >>\n>>\n", file)) return rc;
  ctx.column = 0;
  return WriteObject(ctx, kKindEmbeddedFile, file, [path](DocumentContext& c) { return WriteEmbeddedFile(c, path); });
}

// "<< /F (path) /Type /Filespec >>" for a file outside the document.
ErrorCode WriteOutsideFileSpec(DocumentContext& ctx, const std::string& path) {
  if (ErrorCode rc = OutPrintf(ctx, "<<\n")) return rc;
  ctx.column = 0;
  if (ErrorCode rc = PutName(ctx, "F")) return rc;
  if (ErrorCode rc = PutTextString(ctx, PdfFilePath(path))) return rc;
  ErrorCode rc = OutPrintf(ctx, "\n/Type /Filespec\n>>\n");
  ctx.column = 0;
  return rc;
}

ErrorCode WriteSoundObject(DocumentContext& ctx, const AnnotKindData& d) {
  static constexpr const char* kCompressions[] = {nullptr,      "FlateDecode",     "ASCIIHexDecode", "ASCII85Decode",
                                                  "LZWDecode",  "RunLengthDecode", "CCITTFaxDecode", "DCTDecode"};
  static constexpr const char* kEncodings[] = {"Raw", "Signed", "muLaw", "ALaw"};
  std::string dict = "<<\n";
  // /CO is written only for embedded samples with compression 1 to 7; 1 writes /CO /FlateDecode.
  // Compression 0 writes nothing.
  if (d.sound_mode == 0 && d.compression > 0 && d.compression < 8)
    dict += std::string("/CO /") + kCompressions[d.compression] + "\n";
  // /R is written for outside sounds as well as embedded ones.
  dict += "/Type /Sound\n/R " + FixedText(d.rate, 3) + "\n";
  if (d.sound_mode == 0) {
    if (d.channels) dict += "/C " + std::to_string(d.channels) + "\n";
    if (d.bits) dict += "/B " + std::to_string(d.bits) + "\n";
    // Encoding 0 (Raw) is not written. Values 1 to 3 write Signed, muLaw or ALaw.
    if (d.encoding > 0 && d.encoding < 4) dict += std::string("/E /") + kEncodings[d.encoding] + "\n";
  }
  if (ErrorCode rc = OutPrintf(ctx, "%s", dict.c_str())) return rc;
  ctx.column = 0;
  // Sound samples, noisy as photographs are, come out shorter under zlib.
  if (d.sound_mode == 0)
    return WriteStreamObject(ctx, d.samples.data(), d.samples.size(), StreamFilters(ctx), FlateRoute::kZlib);
  // A sound object is a stream; an outside sound's data is the file its /F names. The
  // empty /Filter keeps readers from taking /F for the abbreviated filter key.
  if (ErrorCode rc = PutName(ctx, "F")) return rc;
  if (ErrorCode rc = PutTextString(ctx, PdfFilePath(d.path))) return rc;
  if (ErrorCode rc = OutPrintf(ctx, "\n/Filter [ ]\n")) return rc;
  ctx.column = 0;
  // The stream is empty and has no filters, because the data lives in the named file.
  return WriteStreamObject(ctx, nullptr, 0, {});
}

std::string MovieEntries(const AnnotKindData& d, uint32_t file) {
  static constexpr const char* kModes[] = {"Once", "Open", "Repeat", "Palindrome"};
  // /F refers to the file specification numbered `file`, which WriteKindEntries writes next.
  std::string text = "/Movie << /F " + std::to_string(file) + " 0 R /Aspect [" + FixedText(d.aspect[0], 3) + " " +
                     FixedText(d.aspect[1], 3) + " ]" + (d.poster ? " /Poster true" : " /Poster false");
  if (d.rotation != 0) text += " /Rotate " + std::to_string(d.rotation);
  text += ">>\n";
  // Without activation_dict, /A is a plain boolean taken from activation.
  if (!d.activation_dict) return text + (d.activation ? "/A true\n" : "/A false\n");
  // Play modes outside 0 to 3 fall back to Once.
  const char* mode = d.play_mode >= 0 && d.play_mode < 4 ? kModes[d.play_mode] : kModes[0];
  text += "/A << /FWScale [" + FixedText(d.scale[0], 3) + " " + FixedText(d.scale[1], 3) + "] /Mode /" + mode + " ";
  if (d.synchronous) text += "/Synchronous true\n";
  const std::pair<const char*, float> times[] = {
      {"Start", d.start}, {"Duration", d.duration}, {"Rate", d.movie_rate}, {"Volume", d.volume}};
  for (const auto& [key, value] : times) {
    // A zero start, duration, rate or volume is left out.
    if (value != 0) text += std::string("/") + key + " " + FixedText(value, 3) + "\n";
  }
  if (d.show_controls) text += "/ShowControls true\n";
  return text + ">>\n";
}

// "/AP << /N n 0 R >>" and the form, which follows the annotation; each appearance is
// written once, with its annotation.
ErrorCode WriteAppearance(DocumentContext& ctx, const std::array<float, 4>& box, const std::string& content) {
  // The form's number is allocated here, and the form is written through WriteObject with the box
  // and content copied in.
  uint32_t form = NewObjectNumber(ctx);
  if (ErrorCode rc = OutPrintf(ctx, "/AP << /N %u 0 R >>\n", form)) return rc;
  return WriteObject(ctx, kKindAppearanceForm, form,
                     [box, content](DocumentContext& c) { return WriteAppearanceForm(c, box, content); });
}

// The kind's own entries between the common ones and the markup entries.
ErrorCode WriteKindEntries(DocumentContext& ctx, const AnnotRecord& record) {
  const AnnotKindData& d = *record.data;
  int32_t level = ctx.version_level;
  switch (record.kind) {
    case kAnnotText:
    case kAnnotStamp:
      // Text and stamp write only their icon name.
      return PutNameEntry(ctx, d.icon);
    case kAnnotLine: {
      std::string text = "/L [" + FixedText(d.line[0], 3) + " " + FixedText(d.line[1], 3) + " " +
                         FixedText(d.line[2], 3) + " " + FixedText(d.line[3], 3) + "]\n";
      // /L is always written. /LE and /IC appear only when the level and values allow, and all go
      // out in one PutEntry.
      return PutEntry(ctx, text + LineEndingsEntry(level, d.start_ending, d.end_ending) +
                               InteriorColorEntry(level, d.interior));
    }
    case kAnnotSquare:
    case kAnnotCircle:
      return PutEntry(ctx, InteriorColorEntry(level, d.interior) +
                               BorderEffectEntry(level, d.effect_style, d.effect_intensity) +
                               RectDifferencesEntry(level, d.rect_diff));
    case kAnnotPolyLine:
    case kAnnotPolygon: {
      // The order is interior colour, the kind's own border style with a line feed, then /LE
      // (polyline) or /BE (polygon), then /Vertices.
      if (ErrorCode rc = PutEntry(ctx, InteriorColorEntry(level, d.interior))) return rc;
      if (ErrorCode rc = WriteBorderStyleDict(ctx, d.border)) return rc;
      if (ErrorCode rc = PutNewline(ctx)) return rc;
      std::string text = record.kind == kAnnotPolyLine ? LineEndingsEntry(level, d.start_ending, d.end_ending)
                                                       : BorderEffectEntry(level, d.effect_style, d.effect_intensity);
      return PutEntry(ctx, text + VerticesEntry(level, d.points));
    }
    case kAnnotCaret:
      // Symbol 1 writes /Sy /P after the optional /RD.
      return PutEntry(ctx, RectDifferencesEntry(level, d.rect_diff) + (d.caret_symbol == 1 ? "/Sy /P\n" : ""));
    case kAnnotStrikeOut:
    case kAnnotHighlight:
    case kAnnotUnderline:
    case kAnnotSquiggly:
      // /QuadPoints is written at every level, even with no quadrilaterals.
      return PutEntry(ctx, QuadPointsEntry(d.quads));
    case kAnnotInk: {
      // Each stroke becomes one bracketed array, each number followed by a space, with no version
      // check.
      std::string text = "/InkList [ \n";
      for (const auto& stroke : d.strokes) {
        text += "[ ";
        for (float v : stroke) text += FixedText(v, 3) + " ";
        text += "]\n";
      }
      return PutEntry(ctx, text + "]\n");
    }
    case kAnnotFileAttachment: {
      if (ErrorCode rc = PutNameEntry(ctx, d.icon)) return rc;
      // The specification's number is taken now, and its object goes to WriteObject with the path
      // copied.
      uint32_t spec = NewObjectNumber(ctx);
      if (ErrorCode rc = OutPrintf(ctx, "/FS %u 0 R\n", spec)) return rc;
      std::string path = d.path;
      return WriteObject(ctx, kKindEmbeddedFileSpec, spec,
                         [path](DocumentContext& c) { return WriteEmbeddedFileSpec(c, path); });
    }
    case kAnnotSound: {
      if (ErrorCode rc = PutNameEntry(ctx, d.icon)) return rc;
      uint32_t sound = NewObjectNumber(ctx);
      if (ErrorCode rc = OutPrintf(ctx, "/Sound %u 0 R\n", sound)) return rc;
      // Only a pointer to the kind data is captured, so the record must still exist when the sound
      // object is written.
      const AnnotKindData* data = &d;
      return WriteObject(ctx, kKindSoundObject, sound, [data](DocumentContext& c) { return WriteSoundObject(c, *data); });
    }
    case kAnnotMovie: {
      // The movie's file specification is written first, then its appearance.
      uint32_t file = NewObjectNumber(ctx);
      if (ErrorCode rc = PutEntry(ctx, MovieEntries(d, file))) return rc;
      std::string path = d.path;
      if (ErrorCode rc = WriteObject(ctx, kKindMovieFileSpec, file,
                                     [path](DocumentContext& c) { return WriteOutsideFileSpec(c, path); }))
        return rc;
      // Readers that cannot play the movie show its (empty) appearance instead.
      return WriteAppearance(ctx, record.common.rect, std::string());
    }
    case kAnnotPopup:
      // A popup set on its own writes /Open only when it is open.
      return PutEntry(ctx, d.popup_open ? "/Open true\n" : "");
    case kAnnotFreeText:
      // Free text writes its default appearance from the look and font.
      return WriteDefaultAppearance(ctx, d.look, d.font);
    default:
      return kOk;
  }
}


// `popup`: a markup annotation's popup, or the note a popup of its own belongs to.
ErrorCode WriteAnnotationDict(DocumentContext& ctx, const AnnotRecord& record, ObjectRef self, ObjectRef popup) {
  AnnotCommon common = record.common;
  // A popup of its own has one rectangle: its popup rectangle when one was given.
  if (record.kind == kAnnotPopup && !AllZero(record.data->popup_rect)) common.rect = record.data->popup_rect;
  if (ErrorCode rc = WriteAnnotCommon(ctx, common, record.kind)) return rc;
  if (ErrorCode rc = WriteKindEntries(ctx, record)) return rc;
  if (record.kind == kAnnotPopup) {
    // For a popup record, `popup` is the Text note, so /Parent names the note.
    if (ErrorCode rc = OutPrintf(ctx, "/Parent %u %u R\n", popup.number, popup.generation)) return rc;
  }
  if (HasMarkup(record.kind)) {
    if (ErrorCode rc = WriteMarkupEntries(ctx, record, self, popup)) return rc;
  }
  // Ink gets a stroke appearance generated from its points, over the common rectangle.
  if (record.kind == kAnnotInk) {
    std::string content = InkAppearanceContent(record.common, record.data->strokes);
    if (ErrorCode rc = WriteAppearance(ctx, record.common.rect, content)) return rc;
  }
  const ObjectRef& look = record.data->look.form;
  // Free text refers to the form already drawn by DrawFreeTextAppearance, when it has a number.
  if (record.kind == kAnnotFreeText && look.number != 0) {
    if (ErrorCode rc = OutPrintf(ctx, "/AP << /N %u %u R >>\n", look.number, look.generation)) return rc;
  }
  ErrorCode rc = OutPrintf(ctx, ">>\n");
  ctx.column = 0;
  return rc;
}

// The Text note a popup defined on its own belongs to: readers show a popup only through
// its parent, whose /Contents it displays. The note takes the common entries, at the
// common rectangle or, without one, at the popup's.
ErrorCode WritePopupNote(DocumentContext& ctx, const AnnotRecord& record, ObjectRef popup) {
  AnnotCommon common = record.common;
  // An all-zero common rectangle takes the popup's rectangle instead.
  if (AllZero(common.rect)) common.rect = record.data->popup_rect;
  if (ErrorCode rc = WriteAnnotCommon(ctx, common, kAnnotText)) return rc;
  // The note's /Popup names the popup object, whose /Parent names this note.
  std::string text = "/Popup " + std::to_string(popup.number) + " " + std::to_string(popup.generation) + " R\n";
  if (record.data->popup_open) text += "/Open true\n";
  ErrorCode rc = OutPrintf(ctx, "%s>>\n", text.c_str());
  ctx.column = 0;
  return rc;
}

}  // namespace

std::string InkAppearanceContent(const AnnotCommon& common, const std::vector<std::vector<float>>& strokes) {
  // The stroke colour comes from the common colour's first three values, even when no colour space
  // was set. "1 J" asks for round line caps.
  std::string text = ContentNumber(common.color[0], 3) + ContentNumber(common.color[1], 3) +
                     ContentNumber(common.color[2], 3) + "RG\n1 J\n";
  for (const auto& stroke : strokes) {
    // Numbers are read as x,y pairs. The first pair starts a subpath, later pairs draw lines, and
    // an odd last number is dropped. [10 20 30 40] gives a move to 10 20, a line to 30 40, then S.
    for (size_t i = 0; i + 1 < stroke.size(); i += 2)
      text += ContentNumber(stroke[i], 4) + ContentNumber(stroke[i + 1], 4) + (i == 0 ? "m\n" : "l\n");
    text += "S\n";
  }
  return text;
}

std::string PdfFilePath(const std::string& path) {
  std::string text = path;
  // Backslashes become slashes before the drive-letter test, so "C:\dir\a" becomes "/C/dir/a".
  // "C:a" becomes "/C/a".
  std::replace(text.begin(), text.end(), '\\', '/');
  // "C:/dir/a" is "/C/dir/a" in a file specification.
  if (text.size() >= 2 && text[1] == ':' && std::isalpha(static_cast<unsigned char>(text[0])))
    text = "/" + text.substr(0, 1) + (text.size() > 2 && text[2] == '/' ? "" : "/") + text.substr(2);
  return text;
}

std::string FileNamePart(const std::string& path) {
  // The result is the text after the last slash or backslash: "dir\a.txt" gives "a.txt". A path
  // with no separator is returned whole.
  size_t at = path.find_last_of("/\\");
  return at == std::string::npos ? path : path.substr(at + 1);
}

ErrorCode DrawFreeTextAppearance(DocumentContext& ctx, AnnotRecord& record) {
  AnnotKindData* d = record.data.get();
  // This draws nothing unless the record is free text with stored data and no form yet, so a
  // second call draws nothing.
  if (record.kind != kAnnotFreeText || !d || !d->data_set || d->look.form.number != 0) return kOk;
  const AnnotCommon& c = record.common;
  TextBoxLayout layout = BoxOfRect(c.rect);
  layout.border = c.border;
  // The border takes the text's colour; the annotation's colour fills the box.
  layout.border_color = TextColorAsRgb(d->font);
  // The box is filled only when a colour space was set.
  layout.background = {c.color_space != 0, {c.color[0], c.color[1], c.color[2]}};
  layout.alignment = d->quadding;
  layout.multiline = true;
  return DrawTextBoxAppearance(ctx, layout, d->font, c.contents, &d->look);
}

ErrorCode WriteAnnotation(DocumentContext& ctx, AnnotRecord& record) {
  // Records without data, whose kinds the version lacks, write nothing and get no object numbers.
  if (!record.data) return kOk;
  // The record outlives the write: page annotations are written while no other object is
  // open, so the object is written before WriteObject returns.
  const AnnotRecord* r = &record;
  if (record.kind == kAnnotPopup) {
    // The note takes the first number and the popup the second. Each names the other: the note's
    // /Popup names self, and the popup's /Parent names the note.
    ObjectRef note{NewObjectNumber(ctx), 0};
    ObjectRef self{NewObjectNumber(ctx), 0};
    // references receives every object number this record is given, in allocation order.
    record.references.push_back(note);
    record.references.push_back(self);
    ErrorCode rc = WriteObject(ctx, kKindAnnotation, note.number,
                               [r, self](DocumentContext& c) { return WritePopupNote(c, *r, self); });
    if (rc != kOk) return rc;
    return WriteObject(ctx, kKindAnnotation, self.number, [r, self, note](DocumentContext& c) {
      return WriteAnnotationDict(c, *r, self, note);
    });
  }
  ObjectRef self{NewObjectNumber(ctx), 0};
  record.references.push_back(self);
  ObjectRef popup;
  // A separate popup object is given only for markup kinds with markup and a popup whose rectangle
  // is not all exact zeros.
  if (HasMarkup(record.kind) && !record.no_markup && record.popup.has_popup && !AllZero(record.popup.rect)) {
    popup = {NewObjectNumber(ctx), 0};
    record.references.push_back(popup);
  }
  // A text field record is written by WriteTextField instead of WriteAnnotationDict.
  if (record.kind == kAnnotTextField)
    return WriteObject(ctx, kKindTextField, self.number,
                       [r, self](DocumentContext& c) { return WriteTextField(c, *r, self); });
  // popup stays default-constructed when none was allocated. WriteMarkupEntries then skips /Popup.
  return WriteObject(ctx, kKindAnnotation, self.number, [r, self, popup](DocumentContext& c) {
    return WriteAnnotationDict(c, *r, self, popup);
  });
}

}  // namespace docforge
