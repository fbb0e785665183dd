// A line of Japanese in a CID-keyed OpenType CFF face embedded as a subset: the embedded
// program holds the source's charstrings byte for byte, draws the same outlines through
// the subroutines it kept, carries only the Font DICTs its glyphs use, and the whole file
// stays small; fontTools is the judge of the program.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "text_document_fixture.h"

namespace docforge::test {
namespace {

constexpr const char* kNotoCjk = "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc";

// Prints "programs glyphs" and then one word for every mismatch between each embedded
// CFF program's glyphs and the same CIDs of the source face: its charstring bytes, its
// outline as a recording pen sees it, its Font DICT's name and Private values; and
// "unused" for a Font DICT no glyph uses.
constexpr const char* kCompareScript = R"(
import io, sys, pikepdf
from fontTools.ttLib import TTFont
from fontTools.cffLib import CFFFontSet
from fontTools.pens.recordingPen import RecordingPen
pdf = pikepdf.open(sys.argv[1])
src = TTFont(sys.argv[2], fontNumber=int(sys.argv[3]))['CFF '].cff.topDictIndex[0]
def font_dict(top, name):
    return top.FDArray[top.FDSelect[top.CharStrings.charStrings[name]]]
def private(fd):
    return {k: v for k, v in fd.Private.rawDict.items() if k != 'Subrs'}
programs = glyphs = 0
bad = []
for key, font in pdf.pages[0].Resources.Font.items():
    if font.Subtype != '/Type0':
        continue
    descriptor = font.DescendantFonts[0].FontDescriptor
    if '/FontFile3' not in descriptor:
        continue
    programs += 1
    cff = CFFFontSet()
    cff.decompile(io.BytesIO(descriptor.FontFile3.read_bytes()), None)
    top = cff.topDictIndex[0]
    used = set()
    for name in top.charset:
        glyphs += 1
        ours, theirs = top.CharStrings[name], src.CharStrings[name]
        if ours.bytecode != theirs.bytecode:
            bad.append(name + ':bytes')
        a, b = RecordingPen(), RecordingPen()
        ours.draw(a)
        theirs.draw(b)
        if a.value != b.value:
            bad.append(name + ':outline')
        fa, fb = font_dict(top, name), font_dict(src, name)
        used.add(fa.FontName)
        if fa.FontName != fb.FontName or private(fa) != private(fb):
            bad.append(name + ':fontdict')
    if len(used) != len(top.FDArray):
        bad.append('unused')
print(programs, glyphs, *bad)
)";

struct FaceLine {
  const char16_t* family;
  const char* file;
  const char* face;  // index in the collection
  std::u16string line;
  std::string utf8;
};

// Runs the comparison script on the document; "" when every glyph matches.
std::string CompareWithSource(const TextDocumentFile& doc, const FaceLine& c) {
  std::string result = pptest::RunCommand({"/usr/bin/python3", "-c", kCompareScript, doc.path(), c.file, c.face}).out;
  std::istringstream words(result);
  int programs = 0, glyphs = 0;
  std::string rest;
  words >> programs >> glyphs;
  std::getline(words, rest);
  // .notdef and most of the line's distinct characters.
  if (programs < 1 || glyphs < 10 || !rest.empty()) return result.empty() ? "no output" : result;
  return {};
}

TEST(CffSubsetText, LinesOfEachCjkFaceEmbedOnlyWhatTheirGlyphsNeedWithTheSourceCharstrings) {
  // Kanji, kana, hangul and Latin letters: glyphs of several Font DICTs, whose local
  // Subrs INDEXes take every bias.
  const std::vector<FaceLine> cases = {
      {u"Noto Sans CJK JP", kNotoCjk, "0", u"日本語のテキストとLatin文字を混ぜた行。",
       "日本語のテキストとLatin文字を混ぜた行。"},
      {u"Noto Sans CJK KR", kNotoCjk, "1", u"한국어 텍스트와 Latin 글자", "한국어텍스트와Latin글자"},
      {u"Noto Serif CJK SC", "/usr/share/fonts/opentype/noto/NotoSerifCJK-Regular.ttc", "2",
       u"简体中文的测试与Latin字母", "简体中文的测试与Latin字母"},
  };
  for (const FaceLine& c : cases) {
    SCOPED_TRACE(c.utf8);
    TextDocumentFile doc(1);
    ASSERT_NO_FATAL_FAILURE(WriteText(doc, c.family, 16, c.line, 72, 700));
    EXPECT_EQ(WithoutBlanks(doc.PdfToText()), c.utf8);
    EXPECT_EQ(CompareWithSource(doc, c), "");
  }
}

TEST(CffSubsetText, JapaneseLineIsNoLargerThanCairosFile) {
  const std::u16string line = u"日本語のテキストとLatin文字を混ぜた行。";
  ASSERT_EQ(line.size(), 22u);
  TextDocumentFile doc(1);
  ASSERT_NO_FATAL_FAILURE(WriteText(doc, u"Noto Sans CJK JP", 16, line, 72, 700));
  // Each of the face's subroutines used to be copied whole: over a megabyte. A subset of
  // the glyphs and what they call is no larger than cairo's 61,709 bytes for this line.
  EXPECT_LE(std::filesystem::file_size(doc.path()), 61709u);
}

}  // namespace
}  // namespace docforge::test
