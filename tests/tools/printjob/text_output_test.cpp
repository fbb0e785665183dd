// Text played through the driver: searchable at its positions in every transform case,
// web addresses as blue underlined links, glyph-index text through the glyph table, and
// the failures of font selection and showing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "job_runner.h"
#include "pdf_check.h"
#include "process.h"
#include "temp_dir.h"

namespace fs = std::filesystem;

namespace {

using jobtest::CountOf;
using jobtest::Lines;
using jobtest::MakeProduct;
using jobtest::PixelAt;
using jobtest::RunJob;

constexpr const char* kDejaVu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr float kPageHeight = 841.92f;

// A one-page job drawing the given statements.
std::string WriteJob(const pptest::TempDir& dir, const std::string& body) {
  const std::string job = dir.file("text.job");
  std::ofstream(job) << "printer default\nenable\nstartdoc Text\nstartpage\nbrush 000000\n" << body
                     << "\nsendpage\nenddoc\ndisable\n";
  return job;
}

// The operations of a job as the recording docforge2 saw them, one per line.
std::string RecordedCalls(const std::string& job) {
  pptest::TempDir dir;
  const std::string record = dir.file("calls.txt");
  const auto run = RunJob(dir, MakeProduct(dir, true), job, {{"PP_DOCFORGE2_RECORD", record}});
  EXPECT_EQ(run.result.exit_code, 0) << run.result.out;
  if (pptest::FileExists(run.pdf)) pptest::ExpectValidPdf(run.pdf);
  return pptest::ReadFileBytes(record);
}

// The text pdftotext finds in a region of page 1 given in points.
std::string TextIn(const std::string& pdf, int x, int y, int w, int h) {
  return pptest::RunCommand({"pdftotext", "-r", "72", "-x", std::to_string(x), "-y", std::to_string(y),
                             "-W", std::to_string(w), "-H", std::to_string(h), "-layout", pdf, "-"})
      .out;
}

struct Box {
  float x_min = 0, y_min = 0, x_max = 0, y_max = 0;
};

// The box of a word on page 1 (points, y downwards) as pdftotext sees it.
Box WordBox(const std::string& pdf, const std::string& word) {
  const std::string html = pptest::RunCommand({"pdftotext", "-bbox", pdf, "-"}).out;
  const size_t end = html.find("\">" + word + "</word>");
  const size_t start = end == std::string::npos ? end : html.rfind("<word ", end);
  Box b;
  if (start != std::string::npos)
    std::sscanf(html.c_str() + start, "<word xMin=\"%f\" yMin=\"%f\" xMax=\"%f\" yMax=\"%f\"", &b.x_min,
                &b.y_min, &b.x_max, &b.y_max);
  return b;
}

// The link annotations of page 1: "URI x1 y1 x2 y2" per line, as pikepdf reads them.
std::vector<std::string> LinkAnnotations(const std::string& pdf) {
  const auto r = pptest::RunCommand(
      {"/usr/bin/python3", "-c",
       "import sys, pikepdf\n"
       "pdf = pikepdf.open(sys.argv[1])\n"
       "for a in pdf.pages[0].get('/Annots', []):\n"
       "    if a.Subtype == '/Link' and a.A.S == '/URI':\n"
       "        print(str(a.A.URI), *(round(float(v), 1) for v in a.Rect))\n",
       pdf});
  return Lines(r.out);
}

// The colours of a region of page 1 rendered at 600 dpi, "RRGGBB" each.
std::set<std::string> ColoursIn(const std::string& pdf, int x, int y, int w, int h) {
  const auto r = pptest::RunCommand({"pdftoppm", "-r", "600", "-f", "1", "-l", "1", "-x", std::to_string(x),
                                     "-y", std::to_string(y), "-W", std::to_string(w), "-H",
                                     std::to_string(h), pdf});
  std::set<std::string> colours;
  const size_t pixels = size_t(w) * size_t(h);
  if (r.out.size() < pixels * 3) return colours;
  const auto* rgb = reinterpret_cast<const unsigned char*>(r.out.data() + r.out.size() - pixels * 3);
  for (size_t i = 0; i < pixels; ++i) {
    char hex[8];
    std::snprintf(hex, sizeof hex, "%02X%02X%02X", rgb[3 * i], rgb[3 * i + 1], rgb[3 * i + 2]);
    colours.insert(hex);
  }
  return colours;
}

TEST(TextOutput, SampleTextIsSearchableAtItsPositions) {
  pptest::TempDir dir;
  const auto run = RunJob(dir, MakeProduct(dir, false), pptest::SourcePath("samples/text.job"));
  EXPECT_EQ(run.result.exit_code, 0) << run.result.out;
  ASSERT_TRUE(pptest::FileExists(run.pdf)) << run.result.out;
  pptest::ExpectValidPdf(run.pdf);
  // Regions in points around each string's position (pixels × 72 / 600).
  struct Case {
    int x, y, w, h;
    const char* text;
  } cases[] = {
      {60, 70, 300, 20, "DejaVu Sans at 12 points"},
      {60, 96, 400, 30, "Liberation Serif at 24 points"},
      {60, 134, 300, 12, "Liberation Sans Bold at 8 points"},
      {60, 155, 300, 20, "Green DejaVu Serif, made italic"},
      {60, 190, 500, 20, "Visit www.example.org for more, or https://example.com/docs today."},
      {480, 240, 60, 200, "縦書きの日本語"},                 // turned vertical face
      {50, 300, 40, 240, "Rotated by 90 degrees"},
      {60, 600, 250, 30, "横に寝た縦書き"},                  // vertical face drawn upright
      {60, 700, 300, 30, "Glyphs: Latin text"},
      {60, 795, 300, 30, "In batches of four"},
  };
  for (const Case& c : cases)
    EXPECT_NE(TextIn(run.pdf, c.x, c.y, c.w, c.h).find(c.text), std::string::npos)
        << c.text << "\n" << TextIn(run.pdf, c.x, c.y, c.w, c.h);
  // The joined Arabic letters, handed over as glyphs in visual order, come back as the
  // characters of their forms in reading order.
  const std::string arabic = TextIn(run.pdf, 60, 745, 300, 30);
  EXPECT_NE(arabic.find("\uFEE3\uFEAE\uFEA3\uFE92\uFE8E"), std::string::npos) << arabic;
}

// An address found by its "www." links to it over http, as a URI without a scheme would be
// read relative to the document.
TEST(TextOutput, WebAddressesBecomeBlueUnderlinedLinksOverTheirCharacters) {
  pptest::TempDir dir;
  const std::string job = WriteJob(dir, std::string("font ") + kDejaVu +
                                            " 100\ntext 600 1700 Visit www.example.org for more, "
                                            "or https://example.com/docs");
  const auto run = RunJob(dir, MakeProduct(dir, false), job);
  ASSERT_TRUE(pptest::FileExists(run.pdf)) << run.result.out;
  pptest::ExpectValidPdf(run.pdf);
  const std::vector<std::string> links = LinkAnnotations(run.pdf);
  ASSERT_EQ(links.size(), 2u) << run.result.out;
  struct Case {
    std::string uri;
    Box word;
  } cases[] = {{"http://www.example.org", WordBox(run.pdf, "www.example.org")},
               {"https://example.com/docs", WordBox(run.pdf, "https://example.com/docs")}};
  for (size_t i = 0; i < 2; ++i) {
    SCOPED_TRACE(cases[i].uri);
    std::istringstream fields(links[i]);
    std::string uri;
    float x1, y1, x2, y2;
    fields >> uri >> x1 >> y1 >> x2 >> y2;
    EXPECT_EQ(uri, cases[i].uri);
    // The link covers the address's characters: from its first character to the one
    // after it, or to the background box's end for the address that ends the string.
    EXPECT_NEAR(x1, cases[i].word.x_min, 0.5);
    EXPECT_NEAR(x2, cases[i].word.x_max, 1.0);
    EXPECT_NEAR(y1, kPageHeight - cases[i].word.y_max, 1.0);
    EXPECT_NEAR(y2, kPageHeight - cases[i].word.y_min, 1.0);
  }
  // The address is blue with a blue underline (1.5 pt below the baseline at 1700); the
  // words after it are black again and not underlined.
  const Box address = cases[0].word;
  const int address_x = int((address.x_min + 10) * 600 / 72);
  const int after_x = int((address.x_max + 30) * 600 / 72);
  EXPECT_EQ(PixelAt(run.pdf, 1, address_x, 1712), "0000FF");
  EXPECT_EQ(PixelAt(run.pdf, 1, after_x, 1712), "FFFFFF");
  EXPECT_TRUE(ColoursIn(run.pdf, address_x, 1610, 200, 90).count("0000FF"));
  const std::set<std::string> after = ColoursIn(run.pdf, after_x, 1610, 200, 90);
  EXPECT_TRUE(after.count("000000"));
  EXPECT_FALSE(after.count("0000FF"));
}

TEST(TextOutput, TextAfterALinkReturnsToItsItalicFont) {
  pptest::TempDir dir;
  const std::string job = WriteJob(dir, std::string("font ") + kDejaVu + " 100 italic\ntext 600 700 See www.a.org now");
  const auto run = RunJob(dir, MakeProduct(dir, false), job);
  ASSERT_TRUE(pptest::FileExists(run.pdf)) << run.result.out;
  pptest::ExpectValidPdf(run.pdf);
  // The font of each text-showing run in the page's content, in order.
  const auto fonts = pptest::RunCommand(
      {"/usr/bin/python3", "-c",
       "import sys, pikepdf\n"
       "pdf = pikepdf.open(sys.argv[1])\n"
       "page = pdf.pages[0]\n"
       "font = None\n"
       "for operands, op in pikepdf.parse_content_stream(page):\n"
       "    if str(op) == 'Tf': font = str(page.Resources.Font[operands[0]].BaseFont).split('+')[-1]\n"
       "    if str(op) in ('Tj', 'TJ'): print(font)\n",
       run.pdf});
  EXPECT_EQ(Lines(fonts.out), (std::vector<std::string>{"DejaVuSans-Oblique", "DejaVuSans", "DejaVuSans-Oblique"}))
      << fonts.out << fonts.err;
}

// Punctuation and brackets around an address are the sentence's, not the link's: each
// link is the address alone, its rectangle as wide as that of the address standing
// alone in the next line.
TEST(TextOutput, LinksEndBeforeThePunctuationAroundTheirAddresses) {
  struct Case {
    std::string line, address, uri;
  } cases[] = {
      {"See <https://example.com/a>.", "https://example.com/a", "https://example.com/a"},
      {"(see https://example.com/b), then", "https://example.com/b", "https://example.com/b"},
      {"Go to https://example.com/c.", "https://example.com/c", "https://example.com/c"},
      {"Say \"https://example.com/d\" now", "https://example.com/d", "https://example.com/d"},
      {"Ask at www.example.org?!", "www.example.org", "http://www.example.org"},
      {"Read https://en.example.org/Foo_(bar); it is short", "https://en.example.org/Foo_(bar)",
       "https://en.example.org/Foo_(bar)"},
  };
  pptest::TempDir dir;
  std::string body = std::string("font ") + kDejaVu + " 100";
  int y = 600;
  for (const Case& c : cases) {
    body += "\ntext 600 " + std::to_string(y) + " " + c.line;
    body += "\ntext 600 " + std::to_string(y + 150) + " " + c.address + " alone";
    y += 400;
  }
  const auto run = RunJob(dir, MakeProduct(dir, false), WriteJob(dir, body));
  ASSERT_TRUE(pptest::FileExists(run.pdf)) << run.result.out;
  pptest::ExpectValidPdf(run.pdf);
  const std::vector<std::string> links = LinkAnnotations(run.pdf);
  ASSERT_EQ(links.size(), 2 * std::size(cases)) << run.result.out;
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].line);
    std::string uri[2];
    float x1[2], y1[2], x2[2], y2[2];
    for (int k = 0; k < 2; ++k) {
      std::istringstream fields(links[2 * i + size_t(k)]);
      fields >> uri[k] >> x1[k] >> y1[k] >> x2[k] >> y2[k];
      EXPECT_EQ(uri[k], cases[i].uri);
    }
    EXPECT_NEAR(x2[0] - x1[0], x2[1] - x1[1], 0.2);
  }
}

// The text of a statement is all after the one space behind y: an indented line starts
// its four spaces to the right of a flush one, whether shown by character or by glyph.
TEST(TextOutput, LeadingSpacesOfATextStatementIndentIt) {
  // DejaVu Sans's space is 651 of 2048 units; at 100 pixels 72 / 600 points each.
  const float four_spaces = 4 * 651.0f / 2048 * 100 * 72 / 600;
  for (const char* verb : {"text", "glyph-text"}) {
    SCOPED_TRACE(verb);
    pptest::TempDir dir;
    const std::string body = std::string("font ") + kDejaVu + " 100\n" + verb + " 600 1100 four\n" + verb +
                             " 600 1300     fours";
    const auto run = RunJob(dir, MakeProduct(dir, false), WriteJob(dir, body));
    ASSERT_TRUE(pptest::FileExists(run.pdf)) << run.result.out;
    pptest::ExpectValidPdf(run.pdf);
    const Box flush = WordBox(run.pdf, "four"), indented = WordBox(run.pdf, "fours");
    ASSERT_GT(flush.x_min, 0) << run.result.out;
    EXPECT_NEAR(indented.x_min - flush.x_min, four_spaces, 0.3);
  }
}

TEST(TextOutput, LinksAreMadeInUprightTextOnly) {
  pptest::TempDir dir;
  const std::string job = WriteJob(dir, std::string("font ") + kDejaVu +
                                            " 100 angle 30\ntext 600 3000 www.turned.org\nfont " +
                                            kDejaVu + " 100\ntext 600 1700 www.upright.org");
  const auto run = RunJob(dir, MakeProduct(dir, false), job);
  ASSERT_TRUE(pptest::FileExists(run.pdf)) << run.result.out;
  // Without a settings file links are detected, in upright text only.
  const std::vector<std::string> links = LinkAnnotations(run.pdf);
  ASSERT_EQ(links.size(), 1u);
  EXPECT_EQ(links[0].substr(0, links[0].find(' ')), "http://www.upright.org");
}

TEST(TextOutput, TextIsClippedToTheClipRectangles) {
  pptest::TempDir dir;
  const std::string job = WriteJob(dir, std::string("clip rect 500 500 1200 800\nfont ") + kDejaVu +
                                            " 100\ntext 600 700 Clipped text runs on here");
  const auto run = RunJob(dir, MakeProduct(dir, false), job);
  ASSERT_TRUE(pptest::FileExists(run.pdf)) << run.result.out;
  pptest::ExpectValidPdf(run.pdf);
  EXPECT_TRUE(ColoursIn(run.pdf, 600, 610, 590, 100).count("000000"));
  EXPECT_EQ(ColoursIn(run.pdf, 1210, 610, 600, 100), std::set<std::string>{"FFFFFF"});
}

TEST(TextOutput, NoBreakSpaceIsWrittenAsASpace) {
  pptest::TempDir dir;
  const std::string job = WriteJob(dir, std::string("font ") + kDejaVu + " 100\ntext 600 700 no\u00A0break");
  const auto run = RunJob(dir, MakeProduct(dir, false), job);
  ASSERT_TRUE(pptest::FileExists(run.pdf)) << run.result.out;
  EXPECT_NE(TextIn(run.pdf, 60, 70, 200, 20).find("no break"), std::string::npos);
}

// A glyph drawn for a control character, C0 or DEL, reads back as the character's
// picture (U+2401, U+2421), never as the control itself, which no reader shows.
TEST(TextOutput, DrawnControlCharactersReadBackAsTheirPictures) {
  pptest::TempDir dir;
  const std::string job = WriteJob(dir, std::string("font ") + kDejaVu + " 100\ntext 600 700 a\x7F" "b\x01" "c");
  const auto run = RunJob(dir, MakeProduct(dir, false), job);
  ASSERT_TRUE(pptest::FileExists(run.pdf)) << run.result.out;
  pptest::ExpectValidPdf(run.pdf);
  EXPECT_EQ(pptest::PdfJsText(run.pdf), "a\u2421b\u2401c\n");
}

// A character beyond the Basic Multilingual Plane and one with a variation selector are
// each shown whole at their first position, so the line reads back as it was printed.
TEST(TextOutput, CharactersOfSeveralUnitsAreShownWhole) {
  pptest::TempDir dir;
  const std::string job = WriteJob(dir, "font /usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc 100\n"
                                        "text 600 700 A\U00020B9FB\u845B\U000E0100C\u845B\uFE00D");
  const auto run = RunJob(dir, MakeProduct(dir, false), job);
  ASSERT_TRUE(pptest::FileExists(run.pdf)) << run.result.out;
  pptest::ExpectValidPdf(run.pdf);
  // A selector of U+E0100-U+E01EF is left out of the text; U+FE00 is kept.
  EXPECT_NE(TextIn(run.pdf, 60, 70, 300, 20).find("A\U00020B9FB\u845BC\u845B\uFE00D"), std::string::npos)
      << TextIn(run.pdf, 60, 70, 300, 20);
}

// The engine may hand a string's positions in batches. A web address and a character of
// several units (a surrogate pair, a selector after its character) that straddle two
// batches stay one link and one character.
TEST(TextOutput, AddressesAndCharactersAcrossTheEnginesBatchesStayWhole) {
  for (int batch : {1, 2, 5}) {
    SCOPED_TRACE("batches of " + std::to_string(batch));
    pptest::TempDir dir;
    const std::string job =
        WriteJob(dir, "font /usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc 100\nbatch " +
                          std::to_string(batch) +
                          "\ntext 600 700 See https://example.org/x A\U00020B9FB\u845B\U000E0100C\u845B\uFE00D");
    const auto run = RunJob(dir, MakeProduct(dir, false), job);
    EXPECT_EQ(run.result.exit_code, 0) << run.result.out;
    ASSERT_TRUE(pptest::FileExists(run.pdf)) << run.result.out;
    pptest::ExpectValidPdf(run.pdf);
    const std::vector<std::string> links = LinkAnnotations(run.pdf);
    ASSERT_EQ(links.size(), 1u) << run.result.out;
    EXPECT_EQ(links[0].substr(0, links[0].find(' ')), "https://example.org/x");
    const std::string text = TextIn(run.pdf, 60, 70, 500, 20);
    EXPECT_NE(text.find("A\U00020B9FB\u845BC\u845B\uFE00D"), std::string::npos) << text;
  }
}

// A glyph of a character beyond the Basic Multilingual Plane handed over as a glyph index
// (the engine's glyph sets give it no 16-bit character) draws as that glyph, as the same
// character handed over as text does, at once and in batches.
TEST(TextOutput, GlyphsOfCharactersBeyondTheBasicPlaneDrawAsTheirGlyphs) {
  const std::string line = " 600 600 A\U0001F600B\U0001F601C";
  // Each line alone on its page, rendered at the device's resolution around the line.
  auto strip = [&](const std::string& statements) {
    pptest::TempDir run_dir;
    const auto run = RunJob(run_dir, MakeProduct(run_dir, false), WriteJob(run_dir, statements));
    EXPECT_EQ(run.result.exit_code, 0) << run.result.out;
    if (!pptest::FileExists(run.pdf)) return std::string();
    pptest::ExpectValidPdf(run.pdf);
    return pptest::RunCommand({"pdftoppm", "-gray", "-r", "600", "-x", "550", "-y", "450", "-W", "700", "-H", "250",
                               run.pdf})
        .out;
  };
  const std::string font = std::string("font ") + kDejaVu + " 100\n";
  const std::string drawn = strip(font + "text" + line);
  const size_t dark = size_t(std::count_if(drawn.begin(), drawn.end(), [](char c) { return uint8_t(c) < 128; }));
  ASSERT_GT(dark, 1000u);
  // The grey maps of the same size differ only at the edges the glyphs' placement rounds
  // (a glyph of another character, as U+FFFD's, differs in several thousand pixels).
  for (const char* statements : {"glyph-text", "batch 2\nglyph-text"}) {
    SCOPED_TRACE(statements);
    const std::string glyphs = strip(font + statements + line);
    ASSERT_EQ(glyphs.size(), drawn.size());
    size_t differing = 0;
    for (size_t i = 0; i < drawn.size(); ++i)
      differing += std::abs(int(uint8_t(glyphs[i])) - int(uint8_t(drawn[i]))) > 128;
    EXPECT_LT(differing, dark / 20);
  }
}

// The text of a glyph beyond the Basic Multilingual Plane handed over as a glyph index
// reads back as its character, which the face's 32-bit character map gives it, at once
// and in batches.
TEST(TextOutput, GlyphsOfCharactersBeyondTheBasicPlaneReadBack) {
  for (const char* statements : {"glyph-text", "batch 2\nglyph-text"}) {
    SCOPED_TRACE(statements);
    pptest::TempDir dir;
    const auto run = RunJob(dir, MakeProduct(dir, false),
                            WriteJob(dir, std::string("font ") + kDejaVu + " 100\n" + statements +
                                              " 600 600 A\U0001F600B\U0001F60EC"));
    EXPECT_EQ(run.result.exit_code, 0) << run.result.out;
    ASSERT_TRUE(pptest::FileExists(run.pdf)) << run.result.out;
    pptest::ExpectValidPdfShowing(run.pdf, u"A\U0001F600B\U0001F60EC");
  }
}

// Each transform case and each kind of string goes through its own operations.
TEST(TextOutput, EachStringKindUsesItsOperations) {
  struct Case {
    const char* name;
    std::string statements;
    std::string pattern;
    size_t count;
  } cases[] = {
      {"upright", std::string("font ") + kDejaVu + " 100\ntext 600 600 abc", "TextTo\nShowTextU\n", 3},
      {"rotated", std::string("font ") + kDejaVu + " 100 angle 90\ntext 600 3000 abc",
       "PushState\nSetCm\nShowTextU\nPopState\n", 3},
      {"vertical face upright",
       "font /usr/share/fonts/opentype/ipafont-gothic/ipag.ttf 100 vertical\ntext 600 600 縦書き",
       "PushState\nSetCm\nSetWriteDirect\nShowTextU\nPopState\n", 3},
      {"turned vertical face",
       "font /usr/share/fonts/opentype/ipafont-gothic/ipag.ttf 100 vertical angle -90\ntext 3000 600 縦書き",
       "PushState\nSetCm\nShowTextU\nPopState\n", 3},
      {"glyph indices with Arabic", std::string("font ") + kDejaVu + " 100\nglyph-text 600 600 مرحبا",
       "TextTo\nShowTextGI\n", 5},
      {"glyph indices without Arabic", std::string("font ") + kDejaVu + " 100\nglyph-text 600 600 abc",
       "TextTo\nShowTextU\n", 3},
      {"glyph indices in batches", std::string("font ") + kDejaVu + " 100\nbatch 2\nglyph-text 600 600 abc",
       "TextTo\nShowTextGI\n", 3},
      // A character beyond the Basic Multilingual Plane is one glyph.
      {"glyph indices beyond the basic plane",
       "font /usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc 100\nbatch 2\nglyph-text 600 600 A\U00020B9FB",
       "TextTo\nShowTextGI\n", 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    pptest::TempDir dir;
    const std::string calls = RecordedCalls(WriteJob(dir, c.statements));
    EXPECT_EQ(CountOf(calls, c.pattern), c.count) << calls;
  }
}

// Strings that keep the font and colour of the string before them do not set either
// again: the page's content selects the font once per size and sets each colour change
// once, and no white fill comes between the strings.
TEST(TextOutput, StringsInOneFontAndColourSetThemOnce) {
  struct Case {
    const char* name;
    std::vector<std::string> lines;  // "<pixels> <RRGGBB>" of each string, or "!" and a statement
    std::string operators;           // the font and colour operators of the page's text
  } cases[] = {
      {"one font and colour", {"100 CC0000", "100 CC0000", "100 CC0000", "100 CC0000"}, "rg 0.8 0 0|Tf 12|"},
      {"a colour change", {"100 CC0000", "100 CC0000", "100 0000CC", "100 CC0000"},
       "rg 0.8 0 0|Tf 12|rg 0 0 0.8|rg 0.8 0 0|"},
      {"a size change", {"100 000000", "200 000000", "200 000000", "100 000000"}, "rg 0 0 0|Tf 12|Tf 24|Tf 12|"},
      // A fill between two strings of one colour: the second text object sets its colour
      // and font again.
      {"a fill between", {"100 CC0000", "!brush 0000CC\nrect 600 1500 900 1600", "100 CC0000"},
       "rg 0.8 0 0|Tf 12|rg 0 0 0.8|rg 0.8 0 0|Tf 12|"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    pptest::TempDir dir;
    std::string body;
    int y = 700;
    size_t strings = 0;
    for (const std::string& line : c.lines) {
      if (line[0] == '!') {
        body += line.substr(1) + "\n";
        continue;
      }
      ++strings;
      const std::string pixels = line.substr(0, line.find(' ')), colour = line.substr(line.find(' ') + 1);
      body += std::string("font ") + kDejaVu + " " + pixels + "\nbrush " + colour + "\ntext 600 " +
              std::to_string(y) + " Line of text\n";
      y += 300;
    }
    const auto run = RunJob(dir, MakeProduct(dir, false), WriteJob(dir, body));
    ASSERT_TRUE(pptest::FileExists(run.pdf)) << run.result.out;
    pptest::ExpectValidPdf(run.pdf);
    // Fill colours and font sizes from the first text object on, with the number of
    // strings shown; the page's white background comes before it.
    const auto ops = pptest::RunCommand(
        {"/usr/bin/python3", "-c",
         "import sys, pikepdf\n"
         "pdf = pikepdf.open(sys.argv[1])\n"
         "seen, shown, out, pending = False, 0, '', ['none']\n"
         "for operands, op in pikepdf.parse_content_stream(pdf.pages[0]):\n"
         "    op = str(op)\n"
         "    if op in ('rg', 'g', 'k', 'sc', 'scn') and not seen: pending = [op] + list(operands)\n"
         "    if op == 'BT' and not seen: seen = True; out += ' '.join([pending[0]] + ['%g' % float(v) for v in pending[1:]]) + '|'\n"
         "    elif seen and op in ('rg', 'g', 'k', 'sc', 'scn'): out += ' '.join([op] + ['%g' % float(v) for v in operands]) + '|'\n"
         "    if seen and op == 'Tf': out += 'Tf %g|' % float(operands[1])\n"
         "    if op in ('Tj', 'TJ'): shown += 1\n"
         "print(out)\n"
         "print(shown)\n",
         run.pdf});
    EXPECT_EQ(Lines(ops.out), (std::vector<std::string>{c.operators, std::to_string(strings)}))
        << ops.out << ops.err;
  }
}

// The n-th (1-based) call of an operation in a job's recorded calls; 0 when none.
size_t NthCall(const std::string& job, const std::string& op) {
  pptest::TempDir dir;
  const std::string record = dir.file("calls.txt");
  RunJob(dir, MakeProduct(dir, true), job, {{"PP_DOCFORGE2_RECORD", record}});
  const std::vector<std::string> calls = Lines(pptest::ReadFileBytes(record));
  for (size_t i = 0; i < calls.size(); ++i)
    if (calls[i] == op) return i + 1;
  return 0;
}

TEST(TextOutput, ForbiddenEmbeddingStopsTheDocumentWithItsMessage) {
  pptest::TempDir dir;
  const std::string job = WriteJob(dir, std::string("font ") + kDejaVu + " 100\ntext 600 600 abc");
  const size_t nth = NthCall(job, "SetFont");
  ASSERT_GT(nth, 0u);
  for (const char* code : {"3025", "3026"}) {
    SCOPED_TRACE(code);
    pptest::TempDir run_dir;
    const auto run = RunJob(run_dir, MakeProduct(run_dir, true), job,
                            {{"PP_DOCFORGE2_FAIL_AT", std::to_string(nth)},
                             {"PP_DOCFORGE2_FAIL_CODE", code},
                             {"PP_UI_LANGUAGE", "en"}});
    EXPECT_EQ(run.result.exit_code, 1) << run.result.out;
    EXPECT_FALSE(pptest::FileExists(run.pdf));
    EXPECT_TRUE(fs::is_empty(run_dir.file("tmp")));
    EXPECT_NE(run.ini.find("ErrCode=5005"), std::string::npos) << run.ini;
    EXPECT_NE(run.log.find("Norvane OEM Pagecraft: The font \"DejaVu Sans\" cannot be embedded in a PDF"),
              std::string::npos)
        << run.log;
  }
}

TEST(TextOutput, UnselectableFontIsRetriedWithTheFallbackFaceThenLogged) {
  pptest::TempDir dir;
  const std::string job = WriteJob(dir, std::string("font ") + kDejaVu + " 100\ntext 600 600 Fallback");
  const size_t nth = NthCall(job, "SetFont");
  ASSERT_GT(nth, 0u);
  pptest::TempDir run_dir;
  const std::string record = run_dir.file("calls.txt");
  // The font service cannot read the face.
  const auto run = RunJob(run_dir, MakeProduct(run_dir, true), job,
                          {{"PP_DOCFORGE2_FAIL_AT", std::to_string(nth)},
                           {"PP_DOCFORGE2_FAIL_CODE", "1003"},
                           {"PP_DOCFORGE2_RECORD", record}});
  const std::vector<std::string> calls = Lines(pptest::ReadFileBytes(record));
  ASSERT_GT(calls.size(), nth);
  EXPECT_EQ(calls[nth - 1], "SetFont");
  // The fallback face, chosen by the first character shown, is selected before it.
  const auto next_font = std::find(calls.begin() + long(nth), calls.end(), "SetFont");
  EXPECT_LT(next_font, std::find(calls.begin() + long(nth), calls.end(), "ShowTextU"));
  EXPECT_EQ(run.result.exit_code, 0) << run.result.out;
  ASSERT_TRUE(pptest::FileExists(run.pdf));
  pptest::ExpectValidPdf(run.pdf);
  EXPECT_NE(TextIn(run.pdf, 60, 60, 200, 20).find("Fallback"), std::string::npos);
}

// The fonts a PDF embeds, by BaseFont without the subset tag, in the order pdffonts lists them.
std::vector<std::string> EmbeddedFonts(const std::string& pdf) {
  std::vector<std::string> fonts;
  const std::vector<std::string> lines = Lines(pptest::RunCommand({"pdffonts", pdf}).out);
  for (size_t i = 2; i < lines.size(); ++i) {
    const std::string name = lines[i].substr(0, lines[i].find(' '));
    fonts.push_back(name.substr(name.find('+') + 1));
  }
  return fonts;
}

// Faces the font service does not list, each under a family nothing installed has: a
// TrueType file outside every font folder (one of them with a line break in its name)
// and a bare CFF program.
void MakeUnlistedFaces(const pptest::TempDir& dir) {
  const auto made = pptest::RunCommand(
      {"/usr/bin/python3", "-c",
       "import sys\n"
       "from fontTools.ttLib import TTFont\n"
       "f = TTFont('/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf')\n"
       "for r in f['name'].names:\n"
       "    if r.nameID in (1, 4, 16): r.string = 'Zq Private Face'\n"
       "    if r.nameID == 6: r.string = 'ZqPrivateFace'\n"
       "f.save(sys.argv[1] + '/private.ttf')\n"
       "for r in f['name'].names:\n"
       "    if r.nameID in (1, 4, 16): r.string = 'Zq Broken\\nPDF file is in place'\n"
       "f.save(sys.argv[1] + '/broken.ttf')\n"
       "f = TTFont('/usr/share/fonts/opentype/urw-base35/NimbusSans-Regular.otf')\n"
       "cff = f['CFF '].cff\n"
       "cff.fontNames = ['ZqBareFace']\n"
       "cff[0].FamilyName = cff[0].FullName = 'Zq Bare Face'\n"
       "cff.compile(open(sys.argv[1] + '/bare.cff', 'wb'), f)\n",
       dir.path()});
  ASSERT_EQ(made.exit_code, 0) << made.err;
}

// A text whose face the font service does not list costs neither its page nor the
// document: it is written in the fallback face, which the log and printjob name once.
TEST(TextOutput, UnlistedFaceIsReplacedByTheFallbackFaceAndEveryPageKept) {
  pptest::TempDir fixtures;
  ASSERT_NO_FATAL_FAILURE(MakeUnlistedFaces(fixtures));
  const struct {
    const char* file;
    const char* family;
  } cases[] = {{"private.ttf", "Zq Private Face"},
               {"bare.cff", "Zq Bare Face"},
               {"broken.ttf", "Zq Broken?PDF file is in place"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    pptest::TempDir dir;
    const std::string job = dir.file("unlisted.job");
    std::ofstream(job) << "printer default\nenable\nstartdoc Unlisted\nstartpage\nbrush 000000\nfont " << kDejaVu
                       << " 100\ntext 600 600 First\nsendpage\nstartpage\nfont " << fixtures.file(c.file)
                       << " 100\ntext 600 600 Second\ntext 600 800 Again\nsendpage\nenddoc\ndisable\n";
    const auto run = RunJob(dir, MakeProduct(dir, false), job, {{"PP_UI_LANGUAGE", "en"}});
    EXPECT_EQ(run.result.exit_code, 0) << run.result.out;
    ASSERT_TRUE(pptest::FileExists(run.pdf)) << run.result.out;
    pptest::ExpectValidPdf(run.pdf);
    // The replacing face's letters stand at its own advances, so its words read whole.
    const std::string text = pptest::RunCommand({"pdftotext", run.pdf, "-"}).out;
    const size_t second_page = text.find('\f');
    EXPECT_LT(text.find("First"), second_page) << text;
    EXPECT_NE(text.find("Second", second_page), std::string::npos) << text;
    EXPECT_NE(text.find("Again", second_page), std::string::npos) << text;
    // One line each, naming the face asked for and an installed face the PDF embeds.
    const std::string said = std::string("font \"") + c.family + "\" cannot be used; \"";
    EXPECT_EQ(CountOf(run.result.out, "printjob: " + said), 1u) << run.result.out;
    EXPECT_EQ(CountOf(run.log, "\nF" + said.substr(1)), 1u) << run.log;
    const size_t used_at = run.result.out.find(said) + said.size();
    const std::string used = run.result.out.substr(used_at, run.result.out.find('"', used_at) - used_at);
    std::string used_name = used;
    std::erase(used_name, ' ');
    EXPECT_EQ(EmbeddedFonts(run.pdf), (std::vector<std::string>{"DejaVuSans", used_name})) << used;
  }
}

// The PDF embeds the face each font file holds: the widths, weights and slopes of a
// family installed whole stay apart, and a font folder holding one face of a family
// serves that face.
TEST(TextOutput, TextIsInTheFaceItsFontFileHolds) {
  const std::string dejavu = "/usr/share/fonts/truetype/dejavu/";
  const std::vector<std::string> faces = {"DejaVuSansCondensed", "DejaVuSans-ExtraLight", "DejaVuSans-Oblique",
                                          "DejaVuSansCondensed-BoldOblique", "DejaVuSans"};
  pptest::TempDir dir;
  std::string body;
  for (size_t i = 0; i < faces.size(); ++i)
    body += "font " + dejavu + faces[i] + ".ttf 100\ntext 600 " + std::to_string(600 + 200 * i) + " Line\n";
  const auto whole = RunJob(dir, MakeProduct(dir, false), WriteJob(dir, body));
  EXPECT_EQ(whole.result.exit_code, 0) << whole.result.out;
  ASSERT_TRUE(pptest::FileExists(whole.pdf)) << whole.result.out;
  pptest::ExpectValidPdf(whole.pdf);
  EXPECT_EQ(EmbeddedFonts(whole.pdf), faces);

  pptest::TempDir alone;
  fs::create_directories(alone.file("fonts"));
  fs::copy_file(dejavu + "DejaVuSansCondensed.ttf", alone.file("fonts/DejaVuSansCondensed.ttf"));
  std::ofstream(alone.file("font-config.xml"))
      << "<font-config><windows-registry reference='disable'/><font-folder path='" << alone.file("fonts")
      << "'/></font-config>";
  const std::string job = WriteJob(alone, "font " + dejavu + "DejaVuSansCondensed.ttf 100\ntext 600 600 Alone");
  const auto run = RunJob(alone, MakeProduct(alone, false), job, {{"ZU_FONT_CONFIGFILE", alone.file("font-config.xml")}});
  EXPECT_EQ(run.result.exit_code, 0) << run.result.out;
  ASSERT_TRUE(pptest::FileExists(run.pdf)) << run.result.out;
  pptest::ExpectValidPdf(run.pdf);
  EXPECT_EQ(EmbeddedFonts(run.pdf), std::vector<std::string>{"DejaVuSansCondensed"});
}

// Fixture faces made with fontTools (tests/support/font_fixtures.py: kind and file name)
// in dir/fonts, and a font configuration that lists them beside the DejaVu and
// Liberation faces (the fallback face); the configuration's path.
std::string MakeFixtureFonts(const pptest::TempDir& dir,
                             const std::vector<std::pair<std::string, std::string>>& faces) {
  fs::create_directories(dir.file("fonts"));
  for (const auto& [kind, file] : faces) {
    const auto made = pptest::RunCommand(
        {"/usr/bin/python3", pptest::SourcePath("tests/support/font_fixtures.py"), kind, dir.file("fonts/" + file)});
    EXPECT_EQ(made.exit_code, 0) << made.err;
  }
  const std::string config = dir.file("font-config.xml");
  std::ofstream(config) << "<font-config><windows-registry reference='disable'/><font-folder path='"
                        << dir.file("fonts") << "'/><font-folder path='/usr/share/fonts/truetype/dejavu'/>"
                        << "<font-folder path='/usr/share/fonts/truetype/liberation'/></font-config>";
  return config;
}

// The fixture faces whose text the library refuses: one without outlines (a colour bitmap
// face), refused whole; a colour face whose colour glyphs have no outline under them,
// each refused when shown; faces the font service lists but whose files it cannot use (a
// malformed table, no advance widths in TrueType or CFF outlines or only widths of 0, no
// cell height, a loca table no subset can be made from or read in the other format),
// refused whole; a file cut short, whose names cannot be read, named by its file; faces
// whose glyph data is damaged (noise or zeros in glyf, a zeroed loca), each glyph refused
// when shown; and faces whose every character shows .notdef (a glyph count of 1, a
// character map beyond the glyphs), refused whole.
struct RefusedFace {
  const char* kind;  // of tests/support/font_fixtures.py
  const char* file;
  const char* family;  // as printjob names the face it replaces: a face the engine substitutes by its file
  const char* refused;  // two characters of the face that the library refuses
};
constexpr RefusedFace kRefusedFaces[] = {
    {"bitmap-only", "bitmap-only.ttf", "Zq Bitmap Emoji", "\U0001F600\U0001F600"},
    {"colr-empty", "colr-empty.ttf", "Zq Colour Layers", "\u2764\u2B50"},
    {"bad-mort", "bad-mort.ttf", "Zq Bad Mort", "Ab"},
    {"no-advances", "no-advances.ttf", "no-advances.ttf", "Ab"},
    {"zeroed-hmtx", "zeroed-hmtx.ttf", "zeroed-hmtx.ttf", "Ab"},
    {"zero-cell", "zero-cell.ttf", "Zq Zero Cell", "Ab"},
    {"short-loca", "short-loca.ttf", "Zq Short Loca", "Ab"},
    {"cff-no-advances", "cff-no-advances.otf", "Zq Cff No Advances", "Ab"},
    {"flipped-loca", "flipped-loca.ttf", "Zq Flipped Loca", "Ab"},
    {"cut-short", "cut-short.ttf", "cut-short.ttf", "Ab"},
    {"random-glyf", "random-glyf.ttf", "Zq Random Glyf", "Ab"},
    {"zero-glyf", "zero-glyf.ttf", "Zq Zero Glyf", "Ab"},
    {"zero-loca", "zero-loca.ttf", "Zq Zero Loca", "Ab"},
    {"one-glyph", "one-glyph.ttf", "Zq One Glyph", "Ab"},
    {"cff-one-glyph", "cff-one-glyph.otf", "Zq Cff One Glyph", "Ab"},
    {"cff-garbled-cmap", "cff-garbled-cmap.otf", "Zq Cff Garbled Cmap", "Ab"}};

// A font configuration listing the refused faces (MakeFixtureFonts).
std::string MakeRefusedFaces(const pptest::TempDir& dir) {
  std::vector<std::pair<std::string, std::string>> faces;
  for (const RefusedFace& f : kRefusedFaces) faces.emplace_back(f.kind, f.file);
  return MakeFixtureFonts(dir, faces);
}

// A face whose glyphs have no outlines (a colour bitmap face), whose shown glyph has none
// under its colours, or whose file the font service lists but cannot use costs neither
// the lines around it nor the document: the text is drawn in the fallback face, which
// printjob names, and the page shows ink where it is.
TEST(TextOutput, FaceThatCannotDrawIsReplacedAndTheLinesAroundItKept) {
  pptest::TempDir dir;
  const std::string config = MakeRefusedFaces(dir);
  for (const RefusedFace& c : kRefusedFaces) {
    SCOPED_TRACE(c.file);
    pptest::TempDir run_dir;
    const std::string job = WriteJob(run_dir, std::string("font ") + kDejaVu + " 100\ntext 600 600 Above\nfont " +
                                                  dir.file(std::string("fonts/") + c.file) + " 100\ntext 600 800 " +
                                                  c.refused + " smile\nfont " + kDejaVu + " 100\ntext 600 1000 Below");
    const auto run = RunJob(run_dir, MakeProduct(run_dir, false), job,
                            {{"PP_UI_LANGUAGE", "en"}, {"ZU_FONT_CONFIGFILE", config}});
    EXPECT_EQ(run.result.exit_code, 0) << run.result.out;
    ASSERT_TRUE(pptest::FileExists(run.pdf)) << run.result.out;
    pptest::ExpectValidPdf(run.pdf);
    EXPECT_NE(TextIn(run.pdf, 60, 60, 200, 20).find("Above"), std::string::npos);
    EXPECT_NE(TextIn(run.pdf, 60, 100, 200, 20).find("Below"), std::string::npos);
    // Which faces have the characters is the machine's: each face used in its place is
    // named once.
    const std::string said = std::string("font \"") + c.family + "\" cannot be used; \"";
    EXPECT_GE(CountOf(run.result.out, "printjob: " + said), 1u) << run.result.out;
    for (const std::string& line : Lines(run.result.out)) {
      if (line.starts_with("printjob: " + said)) {
        EXPECT_EQ(CountOf(run.result.out, line + "\n"), 1u) << line;
      }
    }
    EXPECT_EQ(run.log.find("license"), std::string::npos) << run.log;
    // The first character's place (600 dpi pixels, the em above the baseline) has ink.
    EXPECT_GT(ColoursIn(run.pdf, 600, 720, 80, 80).size(), 1u);
  }
}

// A face the engine cannot open at all (cut short, a table zeroed, no usable units per
// em, a collection member past the end) costs neither its text nor the lines around it:
// printjob says which face and why, and the fallback face draws every character.
TEST(TextOutput, FaceTheEngineCannotOpenHasItsTextDrawnInTheFallbackFace) {
  constexpr std::pair<const char*, const char*> kUnopened[] = {
      {"cut-directory", "cut-directory.ttf"},{"cff-cut-half", "cff-cut-half.otf"}, {"cff-zeroed", "cff-zeroed.otf"},
      {"zeroed-head", "zeroed-head.ttf"}, {"em-0", "em-0.ttf"},                {"em-1", "em-1.ttf"},
      {"ttc-past-end", "ttc-past-end.ttc"}, {"zeroed-hmtx", "zeroed-hmtx.ttf"}};
  pptest::TempDir dir;
  std::vector<std::pair<std::string, std::string>> faces(std::begin(kUnopened), std::end(kUnopened));
  const std::string config = MakeFixtureFonts(dir, faces);
  for (const auto& [kind, file] : kUnopened) {
    SCOPED_TRACE(kind);
    pptest::TempDir run_dir;
    const std::string path = dir.file(std::string("fonts/") + file);
    const std::string job = WriteJob(run_dir, std::string("font ") + kDejaVu + " 100\ntext 600 600 Above\nfont " +
                                                  path + " 100\ntext 600 800 Damaged\nfont " + kDejaVu +
                                                  " 100\ntext 600 1000 Below");
    const auto run = RunJob(run_dir, MakeProduct(run_dir, false), job,
                            {{"PP_UI_LANGUAGE", "en"}, {"ZU_FONT_CONFIGFILE", config}});
    EXPECT_EQ(run.result.exit_code, 0) << run.result.out;
    ASSERT_TRUE(pptest::FileExists(run.pdf)) << run.result.out;
    pptest::ExpectValidPdf(run.pdf);
    EXPECT_NE(run.result.out.find("8: font: face 0 of font " + path + " cannot be read ("), std::string::npos)
        << run.result.out;
    EXPECT_NE(run.result.out.find(std::string("printjob: font \"") + file + "\" cannot be used; \""), std::string::npos)
        << run.result.out;
    EXPECT_NE(TextIn(run.pdf, 60, 60, 200, 20).find("Above"), std::string::npos);
    EXPECT_NE(TextIn(run.pdf, 60, 80, 200, 20).find("Damaged"), std::string::npos);
    EXPECT_NE(TextIn(run.pdf, 60, 100, 200, 20).find("Below"), std::string::npos);
  }
}

// A face without a Windows PostScript name whose family the encoding of its language
// cannot hold is named in ASCII: the document closes, its text in that face.
TEST(TextOutput, FamilyNoEncodingHoldsIsNamedInAscii) {
  pptest::TempDir dir;
  const std::string config = MakeFixtureFonts(dir, {{"foreign-name", "foreign-name.ttf"}});
  const std::string job = WriteJob(dir, "font " + dir.file("fonts/foreign-name.ttf") + " 100\ntext 600 600 Named");
  const auto run = RunJob(dir, MakeProduct(dir, false), job, {{"ZU_FONT_CONFIGFILE", config}});
  EXPECT_EQ(run.result.exit_code, 0) << run.result.out;
  ASSERT_TRUE(pptest::FileExists(run.pdf)) << run.result.out;
  pptest::ExpectValidPdf(run.pdf);
  EXPECT_NE(TextIn(run.pdf, 60, 60, 200, 20).find("Named"), std::string::npos);
  EXPECT_EQ(EmbeddedFonts(run.pdf), std::vector<std::string>{"Zqu014Aame"});
}

// The families fontconfig sorts for the fallback face that hold `c`, each once with the
// file of its first face there, as the font mapper walks them.
std::vector<std::pair<std::string, std::string>> CoveringFamilies(char32_t c) {
  const auto sorted = pptest::RunCommand({"fc-match", "-s", "Arial", "--format", "%{family[0]}|%{file}|%{charset}\n"});
  std::vector<std::pair<std::string, std::string>> families;
  for (const std::string& line : Lines(sorted.out)) {
    const size_t bar = line.find('|'), second = line.find('|', bar + 1);
    if (bar == std::string::npos || second == std::string::npos) continue;
    const std::string family = line.substr(0, bar), file = line.substr(bar + 1, second - bar - 1);
    std::istringstream ranges(line.substr(second + 1));
    bool holds = false;
    for (std::string range; !holds && ranges >> range;) {
      const size_t dash = range.find('-');
      const unsigned long first = std::stoul(range.substr(0, dash), nullptr, 16);
      const unsigned long last = dash == std::string::npos ? first : std::stoul(range.substr(dash + 1), nullptr, 16);
      holds = c >= first && c <= last;
    }
    if (holds && std::none_of(families.begin(), families.end(), [&](const auto& f) { return f.first == family; }))
      families.emplace_back(family, file);
  }
  return families;
}

// Text in a refused face is drawn in the first face with its characters that the font
// service can serve: a font folder that lacks the font mapper's first choice for a
// script (Thai, Hebrew) still has its text drawn in the next face that has it.
TEST(TextOutput, FallbackPassesOverFacesTheFontServiceCannotServe) {
  for (const auto& [character, text] : {std::pair{U'\u0E01', "\u0E01\u0E02"}, std::pair{U'\u05E9', "\u05E9\u05DC"}}) {
    SCOPED_TRACE(text);
    const auto families = CoveringFamilies(character);
    // The second family that holds the character in a TrueType file of its own.
    const auto second = std::find_if(families.begin() + std::min<size_t>(families.size(), 1), families.end(),
                                     [](const auto& f) { return f.second.ends_with(".ttf"); });
    if (second == families.end()) continue;
    pptest::TempDir dir;
    const std::string config = MakeFixtureFonts(dir, {{"bad-mort", "bad-mort.ttf"}});
    fs::copy_file(second->second, dir.file("fonts/served.ttf"));
    std::ofstream(config) << "<font-config><windows-registry reference='disable'/><font-folder path='"
                          << dir.file("fonts") << "'/></font-config>";
    const std::string job =
        WriteJob(dir, "font " + dir.file("fonts/bad-mort.ttf") + " 100\ntext 600 600 " + std::string(text));
    const auto run = RunJob(dir, MakeProduct(dir, false), job, {{"PP_UI_LANGUAGE", "en"}, {"ZU_FONT_CONFIGFILE", config}});
    EXPECT_EQ(run.result.exit_code, 0) << run.result.out;
    ASSERT_TRUE(pptest::FileExists(run.pdf)) << run.result.out;
    pptest::ExpectValidPdf(run.pdf);
    // The face used in its place is the copied one, under one of its names.
    const std::string said = "printjob: font \"Zq Bad Mort\" cannot be used; \"";
    std::vector<std::string> used;
    for (const std::string& line : Lines(run.result.out))
      if (line.starts_with(said)) used.push_back(line.substr(said.size(), line.find('"', said.size()) - said.size()));
    ASSERT_EQ(used.size(), 1u) << families.front().first << "\n" << run.result.out;
    const std::string names =
        "," + pptest::RunCommand({"fc-query", "--format", "%{family}", dir.file("fonts/served.ttf")}).out + ",";
    EXPECT_NE(names.find("," + used[0] + ","), std::string::npos) << names;
  }
}

// Every path of the driver's text (upright, under a clip, turned, vertical, a turned
// vertical face, glyph placement, link spans, batches) with a face whose glyphs are
// refused, a whole face at its selection (one without outlines, or one whose file the
// font service cannot use) or its colour glyphs each at their show, keeps the document:
// the refused text is drawn in the fallback face, and every line around it reads back. A
// turned or vertical line shows each character in its own saved state, so the second
// refused glyph of a line meets the refused face again after the first one's state was
// restored.
TEST(TextOutput, EveryTextPathWithARefusedFaceKeepsTheDocument) {
  pptest::TempDir dir;
  const std::string config = MakeRefusedFaces(dir);
  for (const RefusedFace& f : kRefusedFaces) {
    SCOPED_TRACE(f.family);
    const std::string face = dir.file(std::string("fonts/") + f.file);
    const std::string refused = f.refused;
    const struct {
      const char* path;
      std::string statements;  // the font statement's options, then the text statements
    } paths[] = {
        {"upright", " 100\ntext 600 Y " + refused + " upright"},
        {"clipped", " 100\nclip rect 500 Y0 4000 Y9\ntext 600 Y " + refused + " clipped\nclip none"},
        {"turned", " 100 angle 90\ntext 600 Y " + refused},
        {"turned 30 degrees", " 100 angle 30\ntext 600 Y " + refused},
        {"vertical", " 100 vertical\ntext 600 Y " + refused},
        {"turned vertical", " 100 vertical angle 270\ntext 4000 Y " + refused},
        {"glyph placement", " 100\nglyph-text 600 Y " + refused + " glyphs"},
        {"link spans", " 100\ntext 600 Y " + refused.substr(0, refused.size() / 2) + " see https://example.org/x " +
                           refused.substr(refused.size() / 2) + " end"},
        {"batches", " 100\nbatch 2\ntext 600 Y " + refused + " batch\nglyph-text 600 Y " + refused +
                        " glyphs\nbatch 0"},
    };
    std::string body;
    int y = 400;
    for (size_t i = 0; i < std::size(paths); ++i) {
      std::string statements = paths[i].statements;
      for (const auto& [mark, value] : {std::pair{"Y0", y - 100}, std::pair{"Y9", y + 100}, std::pair{"Y", y}})
        for (size_t at; (at = statements.find(mark)) != std::string::npos;)
          statements.replace(at, std::string(mark).size(), std::to_string(value));
      body += "font " + face + statements + "\nfont " + kDejaVu + " 100\ntext 600 " + std::to_string(y + 200) +
              " Kept" + std::to_string(i) + "\n";
      y += 700;
    }
    pptest::TempDir run_dir;
    const auto run = RunJob(run_dir, MakeProduct(run_dir, false), WriteJob(run_dir, body),
                            {{"PP_UI_LANGUAGE", "en"}, {"ZU_FONT_CONFIGFILE", config}});
    EXPECT_EQ(run.result.exit_code, 0) << run.result.out;
    ASSERT_TRUE(pptest::FileExists(run.pdf)) << run.result.out;
    pptest::ExpectValidPdf(run.pdf);
    std::string text = pptest::RunCommand({"pdftotext", run.pdf, "-"}).out;
    for (size_t i = 0; i < std::size(paths); ++i)
      EXPECT_NE(text.find("Kept" + std::to_string(i)), std::string::npos) << paths[i].path << "\n" << text;
    // A line for each face used in its place, once: a glyph the engine could not name
    // (one a damaged face's own reader cannot reach) is shown by a face that has U+FFFD.
    const std::string said = std::string("font \"") + f.family + "\" cannot be used; \"";
    EXPECT_GE(CountOf(run.result.out, "printjob: " + said), 1u) << run.result.out;
    std::vector<std::string> lines = Lines(run.result.out);
    std::erase_if(lines, [](const std::string& line) { return !line.starts_with("printjob: font"); });
    EXPECT_EQ(std::set<std::string>(lines.begin(), lines.end()).size(), lines.size()) << run.result.out;
    // The address is a link whatever face its characters are drawn in.
    const std::vector<std::string> links = LinkAnnotations(run.pdf);
    ASSERT_EQ(links.size(), 1u) << run.result.out;
    EXPECT_EQ(links[0].substr(0, links[0].find(' ')), "https://example.org/x");
  }
}

// Installed faces of four scripts cut off halfway through their outlines, as an
// interrupted download leaves them, their names lost with them: each is named by its
// file, and its text is drawn in an installed face that has its script, which the line
// names; every line reads back and the page shows it.
TEST(TextOutput, RefusedFacesOfFourScriptsAreReplacedByFacesWithTheirScripts) {
  const struct {
    const char* face;  // installed, copied and cut
    const char* text;
    char32_t first;    // the text's first character
  } scripts[] = {{"/usr/share/fonts/truetype/nanum/NanumGothic.ttf", "\uC548\uB155\uD558\uC138\uC694", 0xC548},
                 {"/usr/share/fonts/truetype/tlwg/Garuda.ttf", "\u0E2A\u0E27\u0E31\u0E2A\u0E14\u0E35", 0x0E2A},
                 {"/usr/share/fonts/truetype/lohit-devanagari/Lohit-Devanagari.ttf",
                  "\u0928\u092E\u0938\u094D\u0924\u0947", 0x0928},
                 {"/usr/share/fonts/truetype/abyssinica/AbyssinicaSIL-Regular.ttf", "\u1230\u120B\u121D", 0x1230}};
  pptest::TempDir dir;
  std::string body;
  int y = 600;
  for (const auto& script : scripts) {
    const std::string copy = dir.file("cut-" + fs::path(script.face).filename().string());
    const auto made = pptest::RunCommand({"/usr/bin/python3", pptest::SourcePath("tests/support/font_fixtures.py"),
                                          "cut-copy", copy, "--source", script.face});
    ASSERT_EQ(made.exit_code, 0) << made.err;
    body += "font " + copy + " 100\ntext 600 " + std::to_string(y) + " " + script.text + "\n";
    y += 300;
  }
  const auto run = RunJob(dir, MakeProduct(dir, false), WriteJob(dir, body), {{"PP_UI_LANGUAGE", "en"}});
  EXPECT_EQ(run.result.exit_code, 0) << run.result.out;
  ASSERT_TRUE(pptest::FileExists(run.pdf)) << run.result.out;
  pptest::ExpectValidPdf(run.pdf);
  const std::vector<std::string> embedded = EmbeddedFonts(run.pdf);
  y = 600;
  for (const auto& script : scripts) {
    SCOPED_TRACE(script.face);
    // Points: the line's baseline at y pixels of 600 dpi, the em above it.
    EXPECT_NE(TextIn(run.pdf, 60, y * 72 / 600 - 14, 300, 24).find(script.text), std::string::npos);
    EXPECT_GT(ColoursIn(run.pdf, 600, y - 100, 300, 120).size(), 1u);
    const std::string said =
        "printjob: font \"cut-" + fs::path(script.face).filename().string() + "\" cannot be used; \"";
    ASSERT_EQ(CountOf(run.result.out, said), 1u) << run.result.out;
    const size_t used_at = run.result.out.find(said) + said.size();
    std::string used = run.result.out.substr(used_at, run.result.out.find('"', used_at) - used_at);
    // The face used has the script, as the system's font list says, and is embedded.
    char charset[16];
    std::snprintf(charset, sizeof charset, ":charset=%x", unsigned(script.first));
    EXPECT_GE(CountOf(pptest::RunCommand({"fc-list", charset, "family"}).out, used), 1u) << used;
    // Embedded under its PostScript name: the family's letters, then perhaps its style.
    auto letters = [](std::string name) {
      std::erase_if(name, [](char c) { return c == ' ' || c == '-'; });
      return name;
    };
    EXPECT_TRUE(std::any_of(embedded.begin(), embedded.end(),
                            [&](const std::string& e) { return letters(e).starts_with(letters(used)); }))
        << used;
    y += 300;
  }
}

// Lines of scripts a Latin face lacks, in a copy of DejaVu Sans the font service does not
// list (its .notdef 0.6 em wide) and in a face the engine cannot read (its substitute
// half an em), are drawn in faces that have their scripts at those faces' own advances:
// no character's box overlaps the next one's, along the line or down a vertical one, and
// every line reads back whole, handed as characters or as the face's glyphs. A copy of
// DejaVu Sans under another file name draws glyphs of what it lacks as its .notdef, at its
// advances, reading back as the characters.
TEST(TextOutput, ReplacedFaceLaysItsTextOutInItsOwnAdvances) {
  pptest::TempDir fixtures;
  ASSERT_NO_FATAL_FAILURE(MakeUnlistedFaces(fixtures));
  const std::string unlisted = fixtures.file("private.ttf"), unread = fixtures.file("cut-directory.ttf");
  const auto made = pptest::RunCommand(
      {"/usr/bin/python3", pptest::SourcePath("tests/support/font_fixtures.py"), "cut-directory", unread});
  ASSERT_EQ(made.exit_code, 0) << made.err;
  const std::string copy = fixtures.file("copy-of-sans.ttf");
  fs::copy_file(kDejaVu, copy);
  const struct {
    const char* script;
    std::string font;  // the font statement's file and options
    const char* text;
    bool down;  // the line runs down the page
    const char* statement = "text";
  } lines[] = {
      {"Han", unlisted + " 100", "\u65E5\u672C\u8A9E\u306E\u6587\u5B57", false},
      {"Hangul", unread + " 100", "\uC548\uB155\uD558\uC138\uC694", false},
      {"Thai", unlisted + " 100", "\u0E2A\u0E27\u0E31\u0E2A\u0E14\u0E35\u0E04\u0E23\u0E31\u0E1A", false},
      {"Devanagari", unlisted + " 100", "\u0928\u092E\u0938\u094D\u0924\u0947\u0926\u0941\u0928\u093F", false},
      {"Ethiopic", unread + " 100", "\u1230\u120B\u121D\u12A0\u1208\u121D", false},
      {"vertical Han", unlisted + " 100 vertical angle 270", "\u65E5\u672C\u8A9E\u306E\u6587\u5B57", true},
      {"vertical face along the line", unlisted + " 100 vertical", "\u65E5\u672C\u8A9E\u306E\u6587\u5B57", false},
      {"glyphs of Han", unlisted + " 100", "\u65E5\u672C\u8A9E\u306E\u6587\u5B57", false, "glyph-text"},
      {"glyphs of Latin and Han", unlisted + " 100", "Ab\u65E5\u672C\u8A9Ecd", false, "glyph-text"},
      {"glyphs in a face the engine cannot read", unread + " 100", "Hello", false, "glyph-text"},
      {"glyphs of Hangul in a face the engine cannot read", unread + " 100", "\uC548\uB155\uD558\uC138\uC694",
       false, "glyph-text"},
      {"glyphs of Han in a copy of a listed face", copy + " 100", "Ab\u65E5\u672C\u8A9Ecd", false, "glyph-text"},
  };
  for (const auto& line : lines) {
    SCOPED_TRACE(line.script);
    pptest::TempDir dir;
    const std::string job = WriteJob(dir, "font " + line.font + "\n" + line.statement + " 600 600 " + line.text);
    const auto run = RunJob(dir, MakeProduct(dir, false), job, {{"PP_UI_LANGUAGE", "en"}});
    EXPECT_EQ(run.result.exit_code, 0) << run.result.out;
    ASSERT_TRUE(pptest::FileExists(run.pdf)) << run.result.out;
    pptest::ExpectValidPdf(run.pdf);
    std::string read = pptest::RunCommand({"pdftotext", run.pdf, "-"}).out;
    std::erase_if(read, [](char c) { return c == ' ' || c == '\n' || c == '\f'; });
    EXPECT_EQ(read, line.text);
    const std::vector<jobtest::CharBox> boxes = jobtest::CharBoxes(run.pdf);
    ASSERT_FALSE(boxes.empty());
    // Each box starts where the one before it ends, or after; marks that take no room
    // sit at the end of the letter they mark.
    for (size_t i = 1; i < boxes.size(); ++i) {
      const float start = line.down ? boxes[i].top : boxes[i].left;
      const float end = line.down ? boxes[i - 1].bottom : boxes[i - 1].right;
      EXPECT_GE(start, end - 0.05f) << i << " " << boxes[i].text;
    }
  }
}

// Faces whose OS/2 fsType sets the reserved bit 0, as released colour faces do, alone or
// beside the bit that forbids subsetting, are embedded under the default settings (every
// font embedded, strictly): a subset, and the whole program.
TEST(TextOutput, FacesWithTheReservedEmbeddingBitAreEmbedded) {
  pptest::TempDir dir;
  const std::string config =
      MakeFixtureFonts(dir, {{"fstype-1", "fstype-1.ttf"}, {"fstype-101", "fstype-101.ttf"}});
  const std::string job = WriteJob(dir, "font " + dir.file("fonts/fstype-1.ttf") + " 100\ntext 600 600 Reserved\nfont " +
                                            dir.file("fonts/fstype-101.ttf") + " 100\ntext 600 800 Whole");
  const auto run = RunJob(dir, MakeProduct(dir, false), job, {{"ZU_FONT_CONFIGFILE", config}});
  EXPECT_EQ(run.result.exit_code, 0) << run.result.out;
  ASSERT_TRUE(pptest::FileExists(run.pdf)) << run.result.out;
  pptest::ExpectValidPdfShowing(run.pdf, u"ReservedWhole");
  const std::vector<std::string> rows = Lines(pptest::RunCommand({"pdffonts", run.pdf}).out);
  ASSERT_EQ(rows.size(), 4u);
  // Name, then "emb sub" as pdffonts shows them.
  for (const auto& [name, columns] : {std::pair{"+ZqFs0001-Regular", "yes yes"}, std::pair{"ZqFs0101-Regular", "yes no"}}) {
    bool found = false;
    for (const std::string& row : rows)
      if (row.find(name) != std::string::npos) found = row.find(columns) != std::string::npos;
    EXPECT_TRUE(found) << name << "\n" << pptest::RunCommand({"pdffonts", run.pdf}).out;
  }
  // The whole program is the face's file as it is, not written again glyph by glyph.
  const auto whole = pptest::RunCommand(
      {"/usr/bin/python3", "-c",
       "import sys, pikepdf\n"
       "pdf = pikepdf.open(sys.argv[1])\n"
       "for o in pdf.objects:\n"
       "  if isinstance(o, pikepdf.Dictionary) and o.get('/FontName') == '/ZqFs0101-Regular':\n"
       "    print(o.FontFile2.read_bytes() == open(sys.argv[2], 'rb').read())\n",
       run.pdf, dir.file("fonts/fstype-101.ttf")});
  EXPECT_EQ(whole.out, "True\n") << whole.err;
}

// A face that may not be embedded, under settings that ask every font embedded, stops the
// document with a reason in the user's language that names the face and what to do; the
// message box, the automation file's ErrInfo and the job log say the same, and nothing
// blames a licence.
TEST(TextOutput, RestrictedFaceStopsTheDocumentWithItsReasonInTheUsersLanguage) {
  pptest::TempDir dir;
  const std::string config = MakeFixtureFonts(dir, {{"fstype-2", "fstype-2.ttf"}});
  const std::string job = WriteJob(dir, std::string("font ") + kDejaVu + " 100\ntext 600 600 Before\nfont " +
                                            dir.file("fonts/fstype-2.ttf") + " 100\ntext 600 800 Restricted");
  const struct {
    const char* language;
    std::vector<std::pair<std::string, std::string>> env;
    const char* reason;
  } cases[] = {
      {"English by LANG",
       {{"PP_UI_LANGUAGE", ""}, {"LC_ALL", ""}, {"LC_MESSAGES", ""}, {"LANG", "en_US.UTF-8"}},
       "The font \"Zq Fs 0002\" cannot be embedded in a PDF, and the settings ask for every font to be embedded, "
       "so no PDF was written. Print with a settings file that allows font substitution, or choose another font."},
      {"Japanese by LC_MESSAGES",
       {{"PP_UI_LANGUAGE", ""}, {"LC_ALL", ""}, {"LC_MESSAGES", "ja_JP.UTF-8"}, {"LANG", "en_US.UTF-8"}},
       "フォント「Zq Fs 0002」はPDFに埋め込めません。"},
      {"Chinese by PP_UI_LANGUAGE", {{"PP_UI_LANGUAGE", "zh"}, {"LANG", "en_US.UTF-8"}}, "字体“Zq Fs 0002”无法嵌入PDF"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.language);
    pptest::TempDir run_dir;
    auto env = c.env;
    env.emplace_back("ZU_FONT_CONFIGFILE", config);
    const auto run = RunJob(run_dir, MakeProduct(run_dir, false), job, env);
    EXPECT_EQ(run.result.exit_code, 1) << run.result.out;
    EXPECT_FALSE(pptest::FileExists(run.pdf));
    EXPECT_NE(run.result.out.find(std::string("DrvEndDoc -> 0 (") + c.reason), std::string::npos) << run.result.out;
    EXPECT_NE(run.ini.find("ErrCode=5005\nErrInfo=" + std::string(c.reason)), std::string::npos) << run.ini;
    EXPECT_NE(run.log.find(c.reason), std::string::npos) << run.log;
    for (const char* blame : {"licen", "Licen", "ライセンス", "许可证"})
      EXPECT_EQ(run.log.find(blame) + run.ini.find(blame), 2 * std::string::npos) << blame;
  }
}

TEST(TextOutput, FailingShowIsReportedUnderItsOperation) {
  struct Case {
    const char* name;
    std::string statements;
    const char* op;       // the failing call
    const char* reported; // the name it is reported under
  } cases[] = {
      {"upright", std::string("font ") + kDejaVu + " 100\ntext 600 600 abc", "ShowTextU", "ShowText"},
      {"rotated matrix", std::string("font ") + kDejaVu + " 100 angle 45\ntext 600 3000 abc", "SetCm", "ShowText"},
      {"Arabic glyphs", std::string("font ") + kDejaVu + " 100\nglyph-text 600 600 مرحبا", "ShowTextGI",
       "ShowTextGI"},
      {"position", std::string("font ") + kDejaVu + " 100\ntext 600 600 abc", "TextTo", "TextTo"},
      // A selection that cannot write the pending text ends the document; a face it
      // cannot use would not.
      {"font selection", std::string("font ") + kDejaVu + " 100\ntext 600 600 abc", "SetFont", "SetFont"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    pptest::TempDir dir;
    const std::string job = WriteJob(dir, c.statements);
    const size_t nth = NthCall(job, c.op);
    ASSERT_GT(nth, 0u);
    const auto run = RunJob(dir, MakeProduct(dir, true), job,
                            {{"PP_DOCFORGE2_FAIL_AT", std::to_string(nth)}, {"PP_DOCFORGE2_FAIL_CODE", "3001"}});
    EXPECT_EQ(run.result.exit_code, 1) << run.result.out;
    EXPECT_FALSE(pptest::FileExists(run.pdf));
    EXPECT_NE(run.ini.find(std::string("ErrInfo=Error occured when trying ") + c.reported + "\n"),
              std::string::npos)
        << run.ini;
    EXPECT_NE(run.log.find(std::string("Error occured when trying ") + c.reported + "\nErrorCode =  3001"),
              std::string::npos)
        << run.log;
  }
}

}  // namespace

namespace {

// A vertical face through the driver writes the marks of a column (comma, brackets, long
// vowel mark, full stop) as the glyphs the face's 'vert' feature gives for them.
TEST(TextOutput, VerticalFaceWritesTheVerticalGlyphsOfItsMarks) {
  pptest::TempDir dir;
  const std::string ipag = "/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf";
  const std::string job = WriteJob(dir, "font " + ipag + " 100 vertical\ntext 600 600 縦、「ー」。");
  const auto run = RunJob(dir, MakeProduct(dir, false), job);
  ASSERT_TRUE(pptest::FileExists(run.pdf)) << run.result.out;
  pptest::ExpectValidPdf(run.pdf);
  std::istringstream lines(pptest::RunCommand({"/usr/bin/python3",
                                               pptest::SourcePath("tests/support/vertical_codes.py"), run.pdf,
                                               ipag, "IPAGothic", "縦、「ー」。"})
                               .out);
  int characters = 0, turned = 0;
  std::string character;
  for (int vertical, horizontal, written; lines >> character >> vertical >> horizontal >> written; ++characters) {
    EXPECT_EQ(written, vertical) << character << " horizontal glyph " << horizontal;
    turned += vertical != horizontal;
  }
  EXPECT_EQ(characters, 6);
  EXPECT_EQ(turned, 5);
}

}  // namespace
