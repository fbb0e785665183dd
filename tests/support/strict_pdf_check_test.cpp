/*
 * Tests StrictPdfCheck by writing small PDFs into a temporary directory and checking the findings
 * it returns. Document builds the object bodies of one page from a Parts value, and TextDocument
 * builds a page that shows text through one font. PdfFileOf wraps the bodies into a file, and
 * Write saves it. Each test then expects either "" or a substring of the findings. Each loop
 * reuses one file name, so every case overwrites the file of the one before it. One test runs the
 * external qpdf program and is skipped when qpdf is not installed.
 */
#include "strict_pdf_check.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "pdf_bytes.h"
#include "process.h"
#include "temp_dir.h"

namespace pptest {
namespace {

// /Length is the data size plus length_error, so a positive error runs the length into
// "\nendstream" and a negative one stops inside the data. For example, "0 0 2 2 re f" is 12 bytes,
// and an error of 3 gives /Length 15. `dict` is pasted straight after the number, so it must be
// empty or begin with a space.
std::string StreamObject(const std::string& dict, const std::string& data, int length_error = 0) {
  return "<< /Length " + std::to_string(int(data.size()) + length_error) + dict + " >>\nstream\n" + data +
         "\nendstream";
}

// Every object gets generation 0, which is why the expected findings name objects as "N 0".
std::string Object(int number, const std::string& body) {
  return std::to_string(number) + " 0 obj\n" + body + "\nendobj\n";
}

// The defaults make a document the checker passes, and each test changes one field. The default
// page ends with /Fm0 Do so that the form stream is checked as drawn. The default glyph opens with
// d1, as a Type 3 glyph description must.
struct Parts {
  std::string page = "q 1 0 0 1 10 10 cm 0 0 m 10 10 l S Q BT /F1 12 Tf 10 10 Td (Hi) Tj ET /Fm0 Do";
  std::string form = "0 0 m 5 5 l S";
  std::string glyph = "500 0 0 0 400 400 d1 0 0 400 400 re f";
  std::string appearance = "/Tx BMC q BT /F1 9 Tf 2 2 Td (a) Tj ET Q EMC";
  // Added to the /Length of the page content stream (object 4) only.
  int length_error = 0;
  // Appended after `page`, and counted in the stream's /Length.
  std::string inside_content;  // bytes written into the page's content stream
};

// One page with a font, a Type 3 font, a form, a coloured tiling pattern, a shading, a
// named colour space, a graphics state, a property list and an annotation appearance.
std::string Document(const Parts& p) {
  std::string body;
  body += Object(1, "<< /Type /Catalog /Pages 2 0 R >>");
  // The resource dictionary (object 5) hangs on the Pages node, so page 3 inherits it rather than
  // holding its own.
  body += Object(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 /Resources 5 0 R >>");
  body += Object(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 4 0 R /Annots [11 0 R] >>");
  // The page content stream is the only one that takes the damage fields of Parts.
  body += Object(4, StreamObject("", p.page + p.inside_content, p.length_error));
  // /CS0 is CalRGB with 3 components and /CS1 is a Pattern space over DeviceGray. The colour tests
  // count sc operands against these.
  body += Object(5,
                 "<< /Font << /F1 6 0 R /T3 10 0 R >> /XObject << /Fm0 7 0 R >> /Pattern << /P0 8 0 R >>"
                 " /Shading << /Sh0 9 0 R >> /ExtGState << /G0 << /CA 0.5 >> >>"
                 " /ColorSpace << /CS0 [/CalRGB << /WhitePoint [0.95 1 1.09] >>] /CS1 [/Pattern /DeviceGray] >>"
                 " /Properties << /MC0 << /Metadata null >> >> >>");
  body += Object(6, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
  body += Object(7, StreamObject(" /Type /XObject /Subtype /Form /BBox [0 0 10 10]", p.form));
  // A coloured tiling pattern (PaintType 1) with empty resources of its own.
  body += Object(8, StreamObject(" /PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 4 4] /XStep 4 /YStep 4"
                                 " /Resources << >>",
                                 "0 0 2 2 re f"));
  body += Object(9, "<< /ShadingType 2 /ColorSpace /DeviceGray /Coords [0 0 1 0] /Function << /FunctionType 2"
                    " /Domain [0 1] /C0 [0] /C1 [1] /N 1 >> >>");
  // Code 97 ("a") draws glyph /a, whose description is object 12.
  body += Object(10, "<< /Type /Font /Subtype /Type3 /FontBBox [0 0 500 500] /FontMatrix [0.001 0 0 0.001 0 0]"
                     " /CharProcs << /a 12 0 R >> /Encoding << /Differences [97 /a] >> /FirstChar 97 /LastChar 97"
                     " /Widths [500] >>");
  // The widget's normal appearance is object 13. Its own resources hold only /F1, so an appearance
  // that uses /F2 is reported.
  body += Object(11, "<< /Type /Annot /Subtype /Widget /Rect [0 0 20 20] /AP << /N 13 0 R >> >>");
  body += Object(12, StreamObject("", p.glyph));
  body += Object(13, StreamObject(" /Type /XObject /Subtype /Form /BBox [0 0 20 20] /Resources << /Font << /F1 6 0 R >> >>",
                                  p.appearance));
  return body;
}

// Writes through a temporary stream that is flushed and closed before the path is returned, so the
// file is complete when the checker reads it.
std::string Write(const TempDir& dir, const std::string& name, const std::string& bytes) {
  const std::string path = dir.file(name);
  std::ofstream(path, std::ios::binary) << bytes;
  return path;
}

TEST(StrictPdfCheck, CleanFilesPass) {
  TempDir dir;
  Parts numbers;
  // Number forms with a leading point, a trailing point, a sign, and every path construction
  // operator, followed by the fill-and-stroke b*.
  numbers.page = ".5 -.5 5. +1 re W n 0 0 m 1 1 l h 2 2 m 3 3 4 4 5 5 c 6 6 7 7 v 8 8 9 9 y b*";
  Parts colours;
  // Both the coloured pattern /P0 under plain /Pattern and /P0 under /CS1 are expected to pass.
  colours.page = "/CS0 cs .1 .2 .3 sc /CS0 CS 1 1 1 SC /Pattern cs /P0 scn /CS1 cs /P0 scn 0 0 9 9 re f"
                 " 1 0 0 rg 0 0 0 1 K .5 g";
  Parts sections;
  // BX ... EX must let the unknown operator zz through. The ' and " operators show text after T*
  // and Tm state.
  sections.page = "/Sh0 sh /G0 gs /OC /MC0 BDC /Span << /ActualText (x) >> BDC EMC EMC BX /Any 1 zz EX"
                  " BT /F1 9 Tf [(a) -20 (b)] TJ (c) ' 1 2 (d) \" T* 1 0 0 1 5 5 Tm ET BT /T3 10 Tf (a) Tj ET";
  Parts images;
  // The first image is 2x2 at 8 bits, so 4 bytes, and its data "EIEI" holds EI bytes that must not
  // end the image early. The second is ASCIIHex data ended by '>'. The third is a 3x1 mask at 1
  // bit, so a single byte, \x80.
  images.page = "BI /W 2 /H 2 /BPC 8 /CS /G ID EIEI\nEI BI /W 2 /H 1 /BPC 8 /CS /G /F /AHx ID 0a0b> EI"
                " q 10 0 0 10 0 0 cm BI /IM true /W 3 /H 1 ID \x80 EI Q";
  // On failure the page content of the case is printed.
  for (const Parts& parts : {Parts{}, numbers, colours, sections, images}) {
    const std::string path = Write(dir, "clean.pdf", PdfFileOf(Document(parts)));
    EXPECT_EQ(StrictPdfCheck(path), "") << parts.page;
  }
}

TEST(StrictPdfCheck, ObjectStreamsAndEncryptedFilesPass) {
  if (!HaveProgram("qpdf")) GTEST_SKIP() << "qpdf missing";
  TempDir dir;
  const std::string plain = Write(dir, "plain.pdf", PdfFileOf(Document(Parts{})));
  struct Case {
    std::vector<std::string> options;
    std::string password;
  };
  // Object streams, 128-bit RC4 (--use-aes=n), 40-bit RC4, and an empty user password combined
  // with object streams, which the check opens with "".
  const Case cases[] = {
      {{"--object-streams=generate"}, ""},
      {{"--allow-weak-crypto", "--encrypt", "user", "owner", "128", "--use-aes=n", "--"}, "user"},
      {{"--allow-weak-crypto", "--encrypt", "user", "owner", "40", "--"}, "user"},
      {{"--allow-weak-crypto", "--object-streams=generate", "--encrypt", "", "owner", "128", "--use-aes=n", "--"}, ""},
  };
  for (const Case& c : cases) {
    std::vector<std::string> argv = {"qpdf"};
    argv.insert(argv.end(), c.options.begin(), c.options.end());
    // qpdf takes the input and output file names after the "--" that ends the --encrypt options.
    argv.insert(argv.end(), {plain, dir.file("out.pdf")});
    const CommandResult made = RunCommand(argv);
    ASSERT_EQ(made.exit_code, 0) << made.err;
    EXPECT_EQ(StrictPdfCheck(dir.file("out.pdf"), c.password), "") << c.options[0];
  }
}

TEST(StrictPdfCheck, ReportsDamagedFiles) {
  TempDir dir;
  Parts long_stream;
  long_stream.length_error = 3;
  Parts short_stream;
  short_stream.length_error = -2;
  // A length that stops short of trailing white space, which qpdf skips on its own.
  Parts before_space;
  before_space.inside_content = "  ";
  before_space.length_error = -2;
  Parts inside;
  // An object header placed as data inside the page stream and covered by its /Length.
  inside.inside_content = "\n14 0 obj\n<< /Type /Lost >>\nendobj\n";
  struct Case {
    std::string name, file, expected;
  };
  const Case cases[] = {
      {"offset one byte late", PdfFileOf(Document(Parts{}), 6, 1), "[strict] object 6 0: offset"},
      {"offset one byte early", PdfFileOf(Document(Parts{}), 6, -1), "[strict] object 6 0: offset"},
      {"length too long", PdfFileOf(Document(long_stream)), "endstream"},
      {"length too short", PdfFileOf(Document(short_stream)), "endstream"},
      {"length before white space", PdfFileOf(Document(before_space)), "does not end right before endstream"},
      {"object inside a stream", PdfFileOf(Document(inside)), "object 14 0 begins inside the stream of object 4 0"},
  };
  for (const Case& c : cases) {
    const std::string findings = StrictPdfCheck(Write(dir, "bad.pdf", c.file));
    // The search is for a substring, so other findings may appear alongside it.
    EXPECT_NE(findings.find(c.expected), std::string::npos) << c.name << "\n" << findings;
  }
}

TEST(StrictPdfCheck, ReportsContentAgainstTheOperatorRules) {
  TempDir dir;
  struct Case {
    std::string page, form, expected;
  };
  // Offsets count bytes into the checked stream. In "10 10 l S", the l sits at byte 6. In the form
  // "1 1 5 5 10 10 c S", the c sits at byte 14. In ".5 sc", the sc sits at byte 3. An empty form
  // keeps the default drawing.
  const Case cases[] = {
      {"10 10 l S", "", "page 1: offset 6: l without a current point"},
      {"h", "", "h without a current point"},
      {"", "1 1 5 5 10 10 c S", "page 1 drawn form stream 7 0: offset 14: c without a current point"},
      {"S", "", "S without a current point"},
      {"q q Q", "", "1 q without Q"},
      {"Q", "", "Q without q"},
      {"(x) Tj", "", "Tj in page level"},
      {"5 5 Td", "", "Td in page level"},
      {"BT BT ET ET", "", "BT in a text object"},
      {"BT /F1 9 Tf", "", "BT without ET"},
      {"BT (x) Tj ET", "", "Tj shows text before any Tf"},
      {"BT q ET", "", "q in a text object"},
      {"0 0 m 1 1 l W 1 w n", "", "w in a path object after W or W*"},
      {"0 0 m 1 1 l", "", "path not painted"},
      {"/CS0 cs 0.5 sc", "", "sc has 1 operands where the colour space has 3"},
      {"", ".2 .3 .4 sc", "sc has 3 operands where the colour space has 1"},
      {"/CS0 cs", ".5 sc 0 0 1 1 re f", "drawn form stream 7 0: offset 3: sc has 1 operands where the colour space has 3"},
      {"/CS0 cs", ".1 .2 .3 sc 0 0 1 1 re f", ""},
      {"1 0 RG 0 0 m S", "", "RG takes 3 operands, has 2"},
      {"/Pattern cs 1 scn", "", "without a pattern name"},
      {"/CS1 cs /P0 scn", "", ""},
      {"/DeviceRGB cs /P0 scn", "", "names a pattern while the colour space is not a Pattern space"},
      {"/F9 12 Tf", "", "/F9 is not defined in the /Font resources"},
      {"/X9 Do", "", "/X9 is not defined in the /XObject resources"},
      {"/CS9 cs", "", "/CS9 is not defined in the /ColorSpace resources"},
      {"/G9 gs", "", "/G9 is not defined in the /ExtGState resources"},
      {"/Sh9 sh", "", "/Sh9 is not defined in the /Shading resources"},
      {"/OC /MC9 BDC EMC", "", "/MC9 is not defined in the /Properties resources"},
      {"/Pattern cs /P9 scn", "", "/P9 is not defined in the /Pattern resources"},
      {"1 2 w", "", "w takes 1 operands, has 2"},
      {"(a) w", "", "w operand 1 has the wrong type"},
      {"foo", "", "unknown operator foo"},
      {"(abc", "", "unterminated literal string"},
      {"EMC", "", "EMC without BMC/BDC"},
      {"BX", "", "BX without EX"},
      {"0 0 d0", "", "d0 outside the start of a glyph description"},
      {"BI /W 2 /H 2 /BPC 8 /CS /G ID ab", "", "inline image data not followed by EI"},
  };
  for (const Case& c : cases) {
    Parts parts;
    // The form is drawn after the page content, so page state such as "/CS0 cs" carries into it.
    // This is why ".5 sc" in the form is held to 3 components.
    parts.page = c.page + " /Fm0 Do";
    if (!c.form.empty()) parts.form = c.form;
    const std::string findings = StrictPdfCheck(Write(dir, "content.pdf", PdfFileOf(Document(parts))));
    if (c.expected.empty()) {
      EXPECT_EQ(findings, "") << c.page;
    } else {
      EXPECT_NE(findings.find(c.expected), std::string::npos) << c.page << c.form << "\n" << findings;
      // rfind from position 0 checks that the findings begin with "[strict] ".
      EXPECT_EQ(findings.rfind("[strict] ", 0), 0u) << findings;
    }
  }
}

// Replaces only the first match. A missing pattern records a test failure and returns the text
// unchanged, so a case cannot pass by leaving the clean document untouched.
std::string Replace(std::string text, const std::string& from, const std::string& to) {
  const size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  return at == std::string::npos ? text : text.replace(at, from.size(), to);
}

TEST(StrictPdfCheck, ReportsPagesShadingsAndDestinationsReadersRefuse) {
  TempDir dir;
  const std::string clean = Document(Parts{});
  struct Case {
    std::string from, to, expected;
  };
  const Case cases[] = {
      {"/MediaBox [0 0 200 200]", "/MediaBox [0 0 0 0]", "page 1: /MediaBox [ 0 0 0 0 ] has no area"},
      {"/MediaBox [0 0 200 200]", "", "page 1: no /MediaBox of four numbers"},
      {"/Coords [0 0 1 0]", "/Coords [0 0 1 0 5]", "shading /Sh0: /Coords is not 4 numbers"},
      {"/Function << /FunctionType 2", "/Function 0 0 R /Unused << /FunctionType 2",
       "shading /Sh0: /Function is not a function"},
      {"/ShadingType 2", "/ShadingType 8", "/ShadingType is not 1 to 7"},
      {"/Subtype /Widget", "/Subtype /Link /Dest /Nowhere", "annotation 1: destination \"Nowhere\" is not defined"},
  };
  for (const Case& c : cases) {
    const std::string findings = StrictPdfCheck(Write(dir, "bad.pdf", PdfFileOf(Replace(clean, c.from, c.to))));
    EXPECT_NE(findings.find(c.expected), std::string::npos) << c.to << "\n" << findings;
  }
  // A catalog /Dests entry naming "There" makes the same link destination acceptable.
  const std::string defined = Replace(Replace(clean, "/Subtype /Widget", "/Subtype /Link /Dest /There"),
                                      "/Type /Catalog", "/Type /Catalog /Dests << /There [3 0 R /Fit] >>");
  EXPECT_EQ(StrictPdfCheck(Write(dir, "dest.pdf", PdfFileOf(defined))), "");
}

TEST(StrictPdfCheck, ChecksGlyphDescriptionsAndAppearances) {
  TempDir dir;
  Parts glyph;
  // A glyph description without d0 or d1 first.
  glyph.glyph = "0 0 400 400 re f";
  Parts appearance;
  appearance.appearance = "BT /F2 9 Tf (a) Tj ET";
  EXPECT_NE(StrictPdfCheck(Write(dir, "glyph.pdf", PdfFileOf(Document(glyph)))).find("Type 3 font /T3 glyph /a"),
            std::string::npos);
  const std::string findings = StrictPdfCheck(Write(dir, "ap.pdf", PdfFileOf(Document(appearance))));
  EXPECT_NE(findings.find("annotation 1 appearance /N"), std::string::npos) << findings;
  EXPECT_NE(findings.find("/F2 is not defined in the /Font resources"), std::string::npos) << findings;
}

// One page that shows `content` with font /F1, whose dictionary holds `font` and, when
// `to_unicode` is not empty, a ToUnicode CMap with those mappings (the CMap's body between
// its code space range and endcmap).
std::string TextDocument(const std::string& content, const std::string& font, const std::string& to_unicode,
                         const std::string& codespace = "<00> <FF>") {
  std::string body;
  body += Object(1, "<< /Type /Catalog /Pages 2 0 R >>");
  body += Object(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  body += Object(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 4 0 R"
                    " /Resources << /Font << /F1 5 0 R >> >> >>");
  body += Object(4, StreamObject("", content));
  // The font refers to a ToUnicode object 6 only when mappings are given. The default code space
  // is one byte, and the CID case passes a two-byte range.
  body += Object(5, "<< /Type /Font " + font + (to_unicode.empty() ? "" : " /ToUnicode 6 0 R") + " >>");
  if (!to_unicode.empty()) {
    body += Object(6, StreamObject("", "/CIDInit /ProcSet findresource begin 12 dict begin begincmap\n"
                                       "/CMapName /T def /CMapType 2 def\n1 begincodespacerange " +
                                           codespace + " endcodespacerange\n" + to_unicode +
                                           "\nendcmap CMapName currentdict /CMap defineresource pop end end"));
  }
  return PdfFileOf(body);
}

TEST(StrictPdfCheck, ReadsTheShownTextThroughTheFonts) {
  TempDir dir;
  // Code 1 is remapped by /Differences. The map reads code 01 as U+2708, and reads codes 61 and 62
  // as "a" and "b" through the bfrange.
  const std::string simple = "/Subtype /Type1 /BaseFont /Helvetica /Encoding << /BaseEncoding /WinAnsiEncoding"
                             " /Differences [1 /a118] >>";
  const std::string map = "3 beginbfchar <01> <2708> <20> <0020> <48> <0048> endbfchar\n"
                          "1 beginbfrange <61> <62> <0061> endbfrange";
  // Identity-H makes the shown codes two bytes each, which matches the "<0000> <FFFF>" code space
  // given by the two-byte case.
  const std::string cid = "/Subtype /Type0 /BaseFont /X /Encoding /Identity-H /DescendantFonts [<< /Type /Font"
                          " /Subtype /CIDFontType2 /BaseFont /X /CIDSystemInfo << /Registry (Adobe) /Ordering"
                          " (Identity) /Supplement 0 >> /FontDescriptor << /Type /FontDescriptor /FontName /X"
                          " /Flags 4 /FontBBox [0 0 1 1] /ItalicAngle 0 /Ascent 1 /Descent 0 /CapHeight 1"
                          " /StemV 1 >> >>]";
  struct Case {
    const char* label;
    std::string file;
    // An empty `shown` passes a null pointer, so the read-back text is not compared.
    std::u16string shown;  // empty: no text given
    const char* finding;   // empty: clean
  };
  const Case cases[] = {
      {"each code as shown", TextDocument("BT /F1 9 Tf (\001 Hab) Tj [(a) 5 (H)] TJ ET", simple, map),
       u"\u2708 HabaH", ""},
      // A simple Type 1 font leaves out a character it has no code for (one beyond the Basic
      // Multilingual Plane its face lacks): it reads back as nothing.
      {"a lacking character left out", TextDocument("BT /F1 9 Tf <012048> Tj ET", simple, map),
       u"\u2708\u2269 H\u2269", ""},
      // Only a character none of the font's codes reads back as may be missing.
      {"a character of the font left out", TextDocument("BT /F1 9 Tf <2048> Tj ET", simple, map),
       u" aH", "reads back as \"H\" where the text shown is \"a\""},
      // Drawn as code 0 without a text, pdf.js reads it back as U+0000; poppler as nothing.
      {"a code without text below 32", TextDocument("BT /F1 9 Tf <0100204800> Tj ET", simple, map),
       u"\u2708\u2269 H\u2269", "code <00> has no text, so pdf.js reads it back as the control character U+0000"},
      {"two-byte codes", TextDocument("BT /F1 9 Tf <00010002> Tj ET", cid,
                                      "2 beginbfchar <0001> <0041> <0002> <d83dde00> endbfchar", "<0000> <FFFF>"),
       u"A\U0001F600", ""},
      {"WinAnsiEncoding without a CMap", TextDocument("BT /F1 9 Tf (\351t\351) Tj ET",
                                                      "/Subtype /TrueType /BaseFont /X /Encoding /WinAnsiEncoding", ""),
       u"\u00e9t\u00e9", ""},
      {".notdef read back as text", TextDocument("BT /F1 9 Tf <01004800> Tj ET", simple,
                                                 map + "\n1 beginbfchar <00> <0048> endbfchar"),
       u"", "code <00>, which draws .notdef, reads back as \"H\""},
      {"a code given two texts", TextDocument("BT /F1 9 Tf (a) Tj ET", simple, map + "\n1 beginbfchar <61> <0042> endbfchar"),
       u"", "code <61> maps to \"a\" and to \"B\""},
      // The space's code taken by glyph text for "C" reads back as C in plain text.
      {"a code read back as another character",
       TextDocument("BT /F1 9 Tf (H H) Tj ET", simple, "2 beginbfchar <20> <0043> <48> <0048> endbfchar"),
       u"H H", "code <20> of font /F1 (object 5 0) reads back as \"C\" where the text shown is \" \""},
      {"text not read back", TextDocument("BT /F1 9 Tf (Ha) Tj ET", simple, map), u"Hab",
       "\"b\" is not read back"},
  };
  for (const Case& c : cases) {
    const std::string path = Write(dir, "text.pdf", c.file);
    const std::string findings = StrictPdfCheck(path, {}, c.shown.empty() ? nullptr : &c.shown);
    if (std::string(c.finding).empty()) {
      EXPECT_EQ(findings, "") << c.label;
    } else {
      EXPECT_NE(findings.find(c.finding), std::string::npos) << c.label << "\n" << findings;
    }
  }
}

TEST(StrictPdfCheck, SurvivesTruncatedAndMissingFiles) {
  TempDir dir;
  const std::string whole = PdfFileOf(Document(Parts{}));
  // Cuts at 0 bytes, 9 bytes, half the file and 10 bytes short of its end must each still produce
  // a finding rather than "".
  for (size_t cut : {size_t(0), size_t(9), whole.size() / 2, whole.size() - 10}) {
    EXPECT_NE(StrictPdfCheck(Write(dir, "cut.pdf", whole.substr(0, cut))), "") << cut;
  }
  // A path that was never written must be reported too.
  EXPECT_NE(StrictPdfCheck(dir.file("missing.pdf")), "");
}

}  // namespace
}  // namespace pptest
