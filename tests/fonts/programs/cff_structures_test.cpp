// The CFF structure readers on hand-made bytes and on damaged copies of real programs:
// every damage gives the malformed-font code, never a crash or a read past the bytes.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <string>

#include "programs/cff/cff_charstring.h"
#include "programs/cff/cff_dict.h"
#include "programs/cff/cff_index.h"
#include "programs/cff/cff_program.h"
#include "programs/cff/cff_subset.h"
#include "programs/cff/ps_outline_font.h"
#include "font_fixtures.h"
#include "process.h"
#include "temp_dir.h"

namespace {

// The faces made by the CFF route tests' fixture script, in a folder of this run.
const std::string& CffFixtureFolder() {
  static pptest::TempDir dir;
  static const std::string folder = [] {
    pptest::CommandResult made = pptest::RunCommand(
        {"/usr/bin/python3", pptest::SourcePath("tests/pdf/text/make_cff_faces.py"), dir.path()});
    EXPECT_EQ(made.exit_code, 0) << made.err;
    return dir.path();
  }();
  return folder;
}
const std::string kAccents = CffFixtureFolder() + "/Accents.otf";
const std::string kTwoFonts = CffFixtureFolder() + "/TwoFonts.otf";

TEST(CffDict, OperandFormsDecodeAndARealIsPassedOver) {
  // 28 FF FF (-1), 139 (0), 247 0 (108), 251 0 (-108), 29 00 01 00 00 (65536),
  // a real 1.5 (30 1a 5f), then operator 17.
  std::vector<uint8_t> dict = {28, 0xFF, 0xFF, 139, 247, 0, 251, 0, 29, 0, 1, 0, 0, 30, 0x1a, 0x5f, 17};
  std::vector<zuf::CffDictEntry> entries;
  ASSERT_EQ(zuf::ParseCffDict(dict.data(), dict.size(), entries), 0);
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].op, 17);
  EXPECT_EQ(entries[0].operands, (std::vector<int32_t>{-1, 0, 108, -108, 65536, 0}));
  EXPECT_TRUE(entries[0].hasReal);
  EXPECT_EQ(entries[0].end, dict.size());
}

TEST(CffDict, ReservedBytesTruncationsAndUnendedRealsAreMalformed) {
  std::vector<std::vector<uint8_t>> cases = {
      {139, 22},           // reserved operand byte
      {139, 255},          // reserved operand byte
      {29, 0, 0},          // cut long integer
      {30, 0x11, 0x11},    // real without its end nibble
      {139, 12},           // escape without its second byte
      {139, 139},          // operands without an operator
  };
  std::vector<uint8_t> many(49, 139);  // more operands than a DICT may hold
  many.push_back(17);
  cases.push_back(many);
  for (const auto& dict : cases) {
    std::vector<zuf::CffDictEntry> entries;
    EXPECT_EQ(zuf::ParseCffDict(dict.data(), dict.size(), entries), zuf::FS_ERR_MALFORMED) << dict.size();
  }
}

TEST(CffIndex, EmptyIndexTakesTwoBytesAndLyingOffsetsAreRefused) {
  std::vector<uint8_t> empty = {0, 0, 9};
  zuf::CffIndex index;
  ASSERT_EQ(zuf::ReadCffIndex(empty.data(), empty.size(), 0, index), 0);
  EXPECT_EQ(index.end, 2u);
  std::vector<uint8_t> good = {0, 2, 1, 1, 2, 4, 'a', 'b', 'c'};
  ASSERT_EQ(zuf::ReadCffIndex(good.data(), good.size(), 0, index), 0);
  EXPECT_EQ(index.ElementLength(1), 2u);
  EXPECT_EQ(index.end, good.size());
  for (auto bad : std::vector<std::vector<uint8_t>>{
           {0, 2, 1, 1, 2, 9, 'a', 'b', 'c'},  // last offset past the data
           {0, 2, 1, 1, 3, 2, 'a', 'b', 'c'},  // offsets going back
           {0, 2, 1, 0, 2, 4, 'a', 'b', 'c'},  // first offset not 1
           {0, 2, 5, 1, 2, 4, 'a', 'b', 'c'},  // offset size 5
           {0xFF, 0xFF, 4, 0, 0, 0, 1},        // count past the bytes
           {0, 1}}) {
    EXPECT_EQ(zuf::ReadCffIndex(bad.data(), bad.size(), 0, index), zuf::FS_ERR_MALFORMED);
  }
}

TEST(CffIndex, WrittenOffsetSizeGrowsWithTheData) {
  for (auto [length, offSize] : std::vector<std::pair<size_t, uint8_t>>{{254, 1}, {255, 2}, {65535, 3}}) {
    std::vector<uint8_t> data(length, 7), out;
    ASSERT_EQ(zuf::WriteCffIndex(out, {{data.data(), data.size()}}), 0);
    EXPECT_EQ(out[2], offSize) << length;
    zuf::CffIndex back;
    ASSERT_EQ(zuf::ReadCffIndex(out.data(), out.size(), 0, back), 0);
    EXPECT_EQ(back.ElementLength(0), length);
  }
}

// The "CFF " table of a face, as its master reads it.
std::vector<uint8_t> CffTable(const char* path, uint32_t faceOffset = 0) {
  zuf::CFS_PsOutline font;
  font.InitTables();
  font.SetFaceOffset(faceOffset);
  font.OpenFontFile(path);
  zuf::FS_FACEINFO info;
  info.fontType = zuf::FS_RECORD_OPENTYPE_CFF;
  EXPECT_EQ(font.GetFontInfo(&info), 0);
  font.CloseFontFile();
  return font.Program() ? font.Program()->Bytes() : std::vector<uint8_t>{};
}

// A small CID-keyed program: the subset of a few glyphs of the Noto CJK face.
std::vector<uint8_t> SmallCidProgram() {
  zuf::CffProgram noto;
  EXPECT_EQ(noto.Parse(CffTable("/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc", 52)), 0);
  std::vector<uint16_t> glyphs = {1, 2, 3, 500, 20000};
  std::vector<uint8_t> out;
  EXPECT_EQ(zuf::WriteCidCffSubset(noto, glyphs.data(), static_cast<int>(glyphs.size()), out), 0);
  return out;
}

std::vector<uint8_t> Element(const zuf::CffProgram& p, const zuf::CffIndex& index, uint32_t i) {
  const uint8_t* at = p.Bytes().data() + index.ElementPos(i);
  return {at, at + index.ElementLength(i)};
}

struct CffDamage {
  const char* what;
  // Damages the bytes, given the parsed original.
  std::function<void(std::vector<uint8_t>&, const zuf::CffProgram&)> apply;
};

void Put(std::vector<uint8_t>& b, size_t at, std::vector<uint8_t> bytes) {
  for (size_t i = 0; i < bytes.size() && at + i < b.size(); ++i) b[at + i] = bytes[i];
}

std::vector<CffDamage> Damages() {
  return {
      {"truncated header", [](auto& b, auto&) { b.resize(3); }},
      {"truncated at half", [](auto& b, auto&) { b.resize(b.size() / 2); }},
      {"header size past the end", [](auto& b, auto&) { b[2] = 0xFF; }},
      {"name count past the end", [](auto& b, auto& p) { Put(b, p.NameIndex().start, {0xFF, 0xFF}); }},
      {"name offset size 5", [](auto& b, auto& p) { Put(b, p.NameIndex().start + 2, {5}); }},
      {"reserved byte in the Top DICT", [](auto& b, auto& p) { Put(b, p.TopDictIndex().ElementPos(0), {22}); }},
      {"charstrings count past the end",
       [](auto& b, auto& p) { Put(b, static_cast<size_t>(p.Top().charStrings), {0xFF, 0xFF, 4}); }},
      {"charset format 7", [](auto& b, auto& p) { Put(b, static_cast<size_t>(p.Top().charset), {7}); }},
      {"string count past the end", [](auto& b, auto& p) { Put(b, p.StringIndex().start, {0xFF, 0xF0, 4}); }},
  };
}

std::vector<CffDamage> CidDamages() {
  return {
      {"fdselect format 5", [](auto& b, auto& p) { Put(b, static_cast<size_t>(p.Top().fdSelect), {5}); }},
      {"fdselect index past the fdarray",
       [](auto& b, auto& p) { Put(b, static_cast<size_t>(p.Top().fdSelect) + 2, {200}); }},
      {"fdarray count past the end", [](auto& b, auto& p) { Put(b, static_cast<size_t>(p.Top().fdArray), {0xFF, 0xFF}); }},
      {"cut before the private dicts", [](auto& b, auto& p) { b.resize(p.FdArrayIndex().end + 1); }},
  };
}

// Damages of one kept charstring, which the subset writes as an empty glyph.
std::vector<CffDamage> CharstringDamages() {
  return {
      {"reserved operator in a kept charstring",
       [](auto& b, auto& p) { Put(b, p.CharStringsIndex().ElementPos(1), {2}); }},
      {"kept charstring calling past the global subrs",
       [](auto& b, auto& p) { Put(b, p.CharStringsIndex().ElementPos(1), {250, 0xFF, 29}); }},
      {"kept charstring cut inside a number",
       [](auto& b, auto& p) { Put(b, p.CharStringsIndex().ElementPos(2) - 1, {255}); }},
  };
}

void ExpectDamagesRefused(const std::vector<uint8_t>& original, const std::vector<CffDamage>& damages,
                          bool subsetToo) {
  zuf::CffProgram parsed;
  ASSERT_EQ(parsed.Parse(original), 0);
  for (const CffDamage& d : damages) {
    std::vector<uint8_t> bytes = original;
    d.apply(bytes, parsed);
    zuf::CffProgram program;
    int rc = program.Parse(bytes);
    if (rc == 0 && subsetToo) {
      // What parses must still not yield a broken subset.
      uint16_t glyph = 1;
      std::vector<uint8_t> out;
      rc = zuf::WriteCidCffSubset(program, &glyph, 1, out);
    }
    EXPECT_EQ(rc, zuf::FS_ERR_MALFORMED) << d.what;
  }
}

TEST(CffProgram, DamagedNameKeyedProgramsAreMalformed) {
  ExpectDamagesRefused(CffTable("/usr/share/fonts/opentype/urw-base35/NimbusSans-Regular.otf"), Damages(), false);
}

TEST(CffProgram, DamagedCidKeyedProgramsAreMalformedForTheReaderOrTheSubsetWriter) {
  std::vector<uint8_t> cid = SmallCidProgram();
  ExpectDamagesRefused(cid, Damages(), true);
  ExpectDamagesRefused(cid, CidDamages(), true);
}

TEST(CffProgram, UndrawableCharstringIsWrittenAsAnEmptyGlyph) {
  std::vector<uint8_t> cid = SmallCidProgram();
  zuf::CffProgram parsed;
  ASSERT_EQ(parsed.Parse(cid), 0);
  for (const CffDamage& d : CharstringDamages()) {
    std::vector<uint8_t> bytes = cid;
    d.apply(bytes, parsed);
    zuf::CffProgram program;
    ASSERT_EQ(program.Parse(bytes), 0) << d.what;
    EXPECT_EQ(zuf::CheckCffGlyph(program, 1).state, zuf::CffGlyphCheck::kUnreadable) << d.what;
    EXPECT_EQ(zuf::CheckCffGlyph(program, 3).state, zuf::CffGlyphCheck::kReadable) << d.what;
    std::vector<uint16_t> glyphs = {1, 3};
    std::vector<uint8_t> out;
    ASSERT_EQ(zuf::WriteCidCffSubset(program, glyphs.data(), 2, out), 0) << d.what;
    zuf::CffProgram subset;
    ASSERT_EQ(subset.Parse(out), 0) << d.what;
    EXPECT_EQ(Element(subset, subset.CharStringsIndex(), 1), std::vector<uint8_t>{14}) << d.what;  // endchar
    EXPECT_EQ(Element(subset, subset.CharStringsIndex(), 2), Element(program, program.CharStringsIndex(), 3));
  }
}

TEST(CffProgram, ATableNamingTwoFontsIsMalformed) {
  zuf::CffProgram program;
  pptest::CommandResult raw = pptest::RunCommand(
      {"/usr/bin/python3", "-c",
       "import sys\nfrom fontTools.ttLib import TTFont\nsys.stdout.buffer.write(TTFont(sys.argv[1]).reader['CFF '])",
       kTwoFonts});
  std::vector<uint8_t> bytes(raw.out.begin(), raw.out.end());
  ASSERT_GT(bytes.size(), 100u);
  EXPECT_EQ(program.Parse(bytes), zuf::FS_ERR_MALFORMED);
}

TEST(CffProgram, ASubsetOfTheSubsetIsTheSameProgram) {
  // The writer reads its own output: Private DICTs and Subrs placed anywhere are followed.
  std::vector<uint8_t> cid = SmallCidProgram();
  zuf::CffProgram first;
  ASSERT_EQ(first.Parse(cid), 0);
  std::vector<uint16_t> all = {1, 2, 3, 4, 5};
  std::vector<uint8_t> again;
  ASSERT_EQ(zuf::WriteCidCffSubset(first, all.data(), 5, again), 0);
  EXPECT_EQ(again, cid);
}

// The source glyph of each output glyph, matched through the CIDs.
std::vector<uint32_t> SourceGlyphs(const zuf::CffProgram& source, const zuf::CffProgram& subset) {
  std::vector<uint32_t> glyphs(subset.GlyphCount(), 0);
  for (uint32_t g = 0, k = 1; g < source.GlyphCount() && k < subset.GlyphCount(); ++g)
    if (source.GlyphToSid(g) == subset.GlyphToSid(k)) glyphs[k++] = g;
  return glyphs;
}

TEST(CffProgram, SubsetKeepsItsCharstringsAndTheirSubroutinesByteForByteAndOnlyTheirFontDicts) {
  zuf::CffProgram noto;
  ASSERT_EQ(noto.Parse(CffTable("/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc", 52)), 0);
  // Latin, kana and kanji glyphs of several Font DICTs.
  std::vector<uint16_t> glyphs = {34, 66, 1200, 1300, 17000, 20000, 30000};
  std::vector<uint8_t> out;
  ASSERT_EQ(zuf::WriteCidCffSubset(noto, glyphs.data(), static_cast<int>(glyphs.size()), out), 0);
  zuf::CffProgram subset;
  ASSERT_EQ(subset.Parse(out), 0);
  ASSERT_EQ(subset.GlyphCount(), glyphs.size() + 1);
  // Every subroutine of the source was copied before; a few glyphs need a few of them.
  EXPECT_LT(out.size(), noto.Bytes().size() / 50);

  std::vector<uint32_t> from = SourceGlyphs(noto, subset);
  std::set<uint8_t> sourceFds;
  for (uint32_t k = 0; k < subset.GlyphCount(); ++k) {
    EXPECT_EQ(Element(subset, subset.CharStringsIndex(), k), Element(noto, noto.CharStringsIndex(), from[k])) << k;
    sourceFds.insert(noto.GlyphToFd(from[k]));
  }
  ASSERT_GT(sourceFds.size(), 2u);
  EXPECT_EQ(subset.FdArrayIndex().count, sourceFds.size());
  // Output Font DICT i is the i-th used one of the source: same entries but Private.
  std::vector<uint8_t> ordered(sourceFds.begin(), sourceFds.end());
  for (uint32_t k = 0; k < subset.GlyphCount(); ++k) {
    ASSERT_LT(subset.GlyphToFd(k), ordered.size());
    EXPECT_EQ(ordered[subset.GlyphToFd(k)], noto.GlyphToFd(from[k])) << k;
  }
  // The global subroutines stay at their numbers: each kept one is the source's.
  const zuf::CffIndex& kept = subset.GlobalSubrIndex();
  ASSERT_GT(kept.count, 0u);
  ASSERT_LE(kept.count, noto.GlobalSubrIndex().count);
  EXPECT_EQ(zuf::CffSubrBias(kept.count), zuf::CffSubrBias(noto.GlobalSubrIndex().count));
  uint32_t nonEmpty = 0;
  for (uint32_t i = 0; i < kept.count; ++i) {
    if (kept.ElementLength(i) == 0) continue;
    ++nonEmpty;
    EXPECT_EQ(Element(subset, kept, i), Element(noto, noto.GlobalSubrIndex(), i)) << i;
  }
  EXPECT_GT(nonEmpty, 0u);
  EXPECT_LT(nonEmpty, kept.count / 4);
}

TEST(CffProgram, OneGlyphSubsetHasTwoCharstringsOneCharsetRangeAndAThreeByteFdSelect) {
  zuf::CffProgram source;
  ASSERT_EQ(source.Parse(SmallCidProgram()), 0);
  // Glyph 0 and repeats in the list change nothing: .notdef is always output glyph 0.
  std::vector<uint16_t> glyphs = {3, 0, 3};
  std::vector<uint8_t> out;
  ASSERT_EQ(zuf::WriteCidCffSubset(source, glyphs.data(), 3, out), 0);
  zuf::CffProgram subset;
  ASSERT_EQ(subset.Parse(out), 0);
  EXPECT_EQ(subset.GlyphCount(), 2u);
  EXPECT_EQ(subset.GlyphToSid(1), source.GlyphToSid(3));
  const std::vector<uint8_t>& b = subset.Bytes();
  size_t charset = static_cast<size_t>(subset.Top().charset);
  EXPECT_EQ(b[charset], 2);                       // format 2
  EXPECT_EQ(b[charset + 3] << 8 | b[charset + 4], 0);  // one range, nLeft 0
  EXPECT_EQ(static_cast<size_t>(subset.Top().fdSelect), charset + 5);
  EXPECT_EQ(static_cast<size_t>(subset.Top().charStrings), charset + 5 + 3);  // format 0 and two indexes
}

using fonttest::kNimbusSans;
using fonttest::kNotoCjk;

// Reads a subset back with fontTools and draws each named output glyph beside the source
// glyph given for it, accented glyphs with their base and accent: prints the program's ROS ("names" for a name-keyed one), its glyph
// count, then the name of every output glyph whose outline differs.
constexpr const char* kDrawsOracle = R"(
import io, sys
from fontTools.ttLib import TTFont
from fontTools.cffLib import CFFFontSet
from fontTools.pens.recordingPen import DecomposingRecordingPen
source = TTFont(sys.argv[1], fontNumber=int(sys.argv[2]))
order = source.getGlyphOrder()
glyphs = source.getGlyphSet()
cff = CFFFontSet()
cff.decompile(io.BytesIO(open(sys.argv[3], 'rb').read()), None)
top = cff.topDictIndex[0]
bad = []
for pair in sys.argv[4].split(','):
    name, glyph = pair.split('=')
    ours, theirs = DecomposingRecordingPen(top.CharStrings), DecomposingRecordingPen(glyphs)
    top.CharStrings[name].draw(ours)
    glyphs[order[int(glyph)]].draw(theirs)
    if ours.value != theirs.value:
        bad.append(name)
ros = '-'.join(str(x) for x in top.ROS) if hasattr(top, 'ROS') else 'names'
print(ros, len(top.charset), *bad)
)";

// The oracle's answer for a written subset; `pairs` names each output glyph's source
// glyph ("name=glyph,...").
std::string DrawsLikeSource(const char* file, const char* face, const std::vector<uint8_t>& subset,
                            const std::string& pairs) {
  pptest::TempDir dir;
  std::string path = dir.file("subset.cff");
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(subset.data()),
                                              static_cast<std::streamsize>(subset.size()));
  pptest::CommandResult r = pptest::RunCommand({"/usr/bin/python3", "-c", kDrawsOracle, file, face, path, pairs});
  return r.out + r.err;
}

// The glyph of a name-keyed program with the given name; 0 when it has none.
uint16_t GlyphNamed(const zuf::CffProgram& program, const std::string& name) {
  for (uint32_t g = 1; g < program.GlyphCount(); ++g)
    if (program.StringOf(program.GlyphToSid(g)) == name) return static_cast<uint16_t>(g);
  return 0;
}

TEST(CffSubsetForms, NameKeyedSubsetDrawsItsGlyphsUnderTheirNamesWithinFontToolsSize) {
  zuf::CffProgram nimbus;
  ASSERT_EQ(nimbus.Parse(CffTable(kNimbusSans)), 0);
  // The glyphs of "Hello world fi", the ligature included.
  const std::vector<std::string> names = {"H", "e", "l", "o", "space", "w", "r", "d", "f", "i", "fi"};
  std::vector<uint16_t> glyphs;
  std::string pairs;
  for (const std::string& name : names) {
    glyphs.push_back(GlyphNamed(nimbus, name));
    ASSERT_NE(glyphs.back(), 0) << name;
    pairs += (pairs.empty() ? "" : ",") + name + "=" + std::to_string(glyphs.back());
  }
  std::vector<uint8_t> out;
  ASSERT_EQ(zuf::WriteNameCffSubset(nimbus, glyphs.data(), static_cast<int>(glyphs.size()), out), 0);
  EXPECT_EQ(DrawsLikeSource(kNimbusSans, "0", out, pairs), "names 12\n");
  zuf::CffProgram subset;
  ASSERT_EQ(subset.Parse(out), 0);
  EXPECT_FALSE(subset.Top().cidKeyed);
  EXPECT_EQ(subset.Top().encoding, 0);  // the Standard Encoding
  // fontTools' subsetter keeps the same glyphs in a CFF table of this many bytes.
  std::string theirs = pptest::RunCommand({"/usr/bin/python3", "-c",
                                           "import sys\nfrom fontTools import subset\n"
                                           "from fontTools.ttLib import TTFont\n"
                                           "f=TTFont(sys.argv[1])\ns=subset.Subsetter(subset.Options())\n"
                                           "s.populate(glyphs=sys.argv[2].split(','))\ns.subset(f)\n"
                                           "print(len(f['CFF '].compile(f)))",
                                           kNimbusSans, "H,e,l,o,space,w,r,d,f,i,fi"})
                           .out;
  ASSERT_GT(std::atoi(theirs.c_str()), 0) << theirs;
  EXPECT_LE(out.size() * 2, static_cast<size_t>(std::atoi(theirs.c_str())) * 3) << out.size() << " " << theirs;
}

// The code-to-name table of a subset's own encoding, as fontTools reads it: "code=name"
// for every code that reaches a glyph, in code order.
std::string OwnEncoding(const std::vector<uint8_t>& subset) {
  pptest::TempDir dir;
  std::string path = dir.file("subset.cff");
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(subset.data()),
                                              static_cast<std::streamsize>(subset.size()));
  pptest::CommandResult r = pptest::RunCommand(
      {"/usr/bin/python3", "-c",
       "import sys\nfrom fontTools.cffLib import CFFFontSet\ncff=CFFFontSet()\n"
       "cff.decompile(open(sys.argv[1],'rb'),None)\ne=cff.topDictIndex[0].Encoding\n"
       "print(e if isinstance(e,str) else ' '.join('%d=%s'%(c,n) for c,n in enumerate(e) if n!='.notdef'))",
       path});
  return r.out + r.err;
}

// Given the codes a simple font shows, the subset's own encoding reaches each glyph by
// its lowest code, codes out of order too; a glyph without a code (an accent a reference
// brings in) takes a code nothing uses; .notdef alone still gets an encoding, so that
// readers build a character map.
TEST(CffSubsetForms, EncodedNameKeyedSubsetReachesEachGlyphByItsCode) {
  zuf::CffProgram program;
  ASSERT_EQ(program.Parse(CffTable(kAccents.c_str())), 0);
  auto named = [&](const char* name) { return GlyphNamed(program, name); };
  const std::vector<zuf::CffCodeGlyph> codes = {
      {0x41, named("A")}, {0xC0, named("Agrave")}, {0x20, named("space")}, {0x61, named("A")}, {0x42, named("B")}};
  std::vector<uint8_t> out;
  ASSERT_EQ(zuf::WriteEncodedNameCffSubset(program, codes.data(), static_cast<int>(codes.size()), out), 0);
  // Output glyphs: .notdef, space, A, grave, Agrave, B; grave takes code 1.
  EXPECT_EQ(OwnEncoding(out), "1=grave 32=space 65=A 66=B 192=Agrave\n");
  zuf::CffProgram subset;
  ASSERT_EQ(subset.Parse(out), 0);
  EXPECT_GT(subset.Top().encoding, 1);  // neither the Standard nor the Expert Encoding
  EXPECT_EQ(DrawsLikeSource(kAccents.c_str(), "0", out,
                            "Agrave=" + std::to_string(named("Agrave")) + ",B=" + std::to_string(named("B"))),
            "names 6\n");
  ASSERT_EQ(zuf::WriteEncodedNameCffSubset(program, nullptr, 0, out), 0);
  EXPECT_EQ(OwnEncoding(out), "\n");
  ASSERT_EQ(subset.Parse(out), 0);
  EXPECT_GT(subset.Top().encoding, 1);
  EXPECT_EQ(subset.GlyphCount(), 1u);
}

struct GivenCidsCase {
  const char* label;
  const char* file;
  const char* face;
  uint32_t faceOffset;
  std::vector<zuf::CffCidGlyph> entries;  // glyph 0 stands for the case's glyph `named`
};

TEST(CffSubsetForms, EachGivenCidDrawsItsGlyphAndOneGlyphMayTakeSeveral) {
  const std::vector<GivenCidsCase> cases = {
      // A name-keyed program turned CID-keyed; glyph 34 answers to two CIDs.
      {"name-keyed", kNimbusSans, "0", 0, {{34, 34}, {35, 34}, {700, 40}, {900, 3}}},
      // A CID-keyed program under new CIDs, from several Font DICTs.
      {"cid-keyed", kNotoCjk, "0", 52, {{1, 1200}, {2, 1200}, {40000, 34}, {5, 20000}}},
  };
  for (const GivenCidsCase& c : cases) {
    SCOPED_TRACE(c.label);
    zuf::CffProgram program;
    ASSERT_EQ(program.Parse(CffTable(c.file, c.faceOffset)), 0);
    std::vector<uint8_t> out;
    ASSERT_EQ(zuf::WriteCffSubsetWithCids(program, c.entries.data(), static_cast<int>(c.entries.size()), out), 0);
    std::string pairs;
    for (const zuf::CffCidGlyph& e : c.entries) {
      char name[16];
      std::snprintf(name, sizeof name, "cid%05u", e.cid);
      pairs += (pairs.empty() ? "" : ",") + std::string(name) + "=" + std::to_string(e.glyph);
    }
    EXPECT_EQ(DrawsLikeSource(c.file, c.face, out, pairs),
              "Adobe-Identity-0 " + std::to_string(c.entries.size() + 1) + "\n");
    zuf::CffProgram subset;
    ASSERT_EQ(subset.Parse(out), 0);
    // The duplicated glyph's charstring is in the program twice, byte for byte.
    EXPECT_EQ(Element(subset, subset.CharStringsIndex(), 1), Element(subset, subset.CharStringsIndex(), 2));
  }
}

TEST(CffSubsetForms, ContradictoryCidsAndGlyphsBeyondTheProgramAreRefused) {
  zuf::CffProgram nimbus, noto;
  ASSERT_EQ(nimbus.Parse(CffTable(kNimbusSans)), 0);
  ASSERT_EQ(noto.Parse(SmallCidProgram()), 0);
  const uint16_t beyond = static_cast<uint16_t>(nimbus.GlyphCount());
  const std::vector<std::pair<const char*, std::vector<zuf::CffCidGlyph>>> given = {
      {"CID 0 drawing a glyph", {{0, 5}}},
      {"one CID, two glyphs", {{7, 5}, {7, 6}}},
      {"glyph beyond the program", {{7, beyond}}},
  };
  for (const auto& [what, entries] : given) {
    std::vector<uint8_t> out;
    EXPECT_EQ(zuf::WriteCffSubsetWithCids(nimbus, entries.data(), static_cast<int>(entries.size()), out),
              zuf::FS_ERR_MALFORMED)
        << what;
  }
  std::vector<uint8_t> out;
  uint16_t one = 1;
  EXPECT_EQ(zuf::WriteNameCffSubset(noto, &one, 1, out), zuf::FS_ERR_MALFORMED);  // CID-keyed
  EXPECT_EQ(zuf::WriteNameCffSubset(nimbus, &beyond, 1, out), zuf::FS_ERR_MALFORMED);
  EXPECT_EQ(zuf::WriteNameCffSubset(nimbus, &one, -1, out), zuf::FS_ERR_MALFORMED);
}

// An accented glyph made by reference keeps its base and accent under their names in a
// name-keyed subset, and is drawn as plain outlines under a CID: both draw like the source.
TEST(CffSubsetForms, AccentedGlyphKeepsItsBaseAndAccentOrIsFlattened) {
  zuf::CffProgram program;
  ASSERT_EQ(program.Parse(CffTable(kAccents.c_str())), 0);
  const uint16_t agrave = GlyphNamed(program, "Agrave"), eacute = GlyphNamed(program, "Eacute");
  zuf::CffGlyphCheck check = zuf::CheckCffGlyph(program, agrave);
  EXPECT_EQ(check.state, zuf::CffGlyphCheck::kAccented);
  EXPECT_EQ(check.base, GlyphNamed(program, "A"));
  EXPECT_EQ(check.accent, GlyphNamed(program, "grave"));
  std::vector<uint16_t> glyphs = {agrave, eacute};
  std::vector<uint8_t> out;
  ASSERT_EQ(zuf::WriteNameCffSubset(program, glyphs.data(), 2, out), 0);
  std::string pairs = "Agrave=" + std::to_string(agrave) + ",Eacute=" + std::to_string(eacute);
  EXPECT_EQ(DrawsLikeSource(kAccents.c_str(), "0", out, pairs), "names 7\n");
  zuf::CffProgram subset;
  ASSERT_EQ(subset.Parse(out), 0);
  std::set<std::string> names;
  for (uint32_t g = 0; g < subset.GlyphCount(); ++g) names.insert(subset.StringOf(subset.GlyphToSid(g)));
  EXPECT_EQ(names, (std::set<std::string>{".notdef", "A", "E", "grave", "acute", "Agrave", "Eacute"}));

  std::vector<zuf::CffCidGlyph> entries = {{1, agrave}, {2, eacute}};
  ASSERT_EQ(zuf::WriteCffSubsetWithCids(program, entries.data(), 2, out), 0);
  EXPECT_EQ(DrawsLikeSource(kAccents.c_str(), "0", out,
                            "cid00001=" + std::to_string(agrave) + ",cid00002=" + std::to_string(eacute)),
            "Adobe-Identity-0 3\n");
  ASSERT_EQ(subset.Parse(out), 0);
  for (uint32_t g = 1; g < 3; ++g) EXPECT_EQ(zuf::CheckCffGlyph(subset, g).state, zuf::CffGlyphCheck::kReadable);
}

// An accented glyph whose base is missing, or whose accent is accented itself, cannot be
// drawn; it is written as an empty glyph.
TEST(CffSubsetForms, AccentedGlyphWithoutItsPartsIsUndrawable) {
  zuf::CffProgram source;
  ASSERT_EQ(source.Parse(CffTable(kAccents.c_str())), 0);
  const uint16_t agrave = GlyphNamed(source, "Agrave");
  const uint32_t at = source.CharStringsIndex().ElementPos(agrave);
  // The charstring is 600 100 300 65 193 endchar: 65 becomes 66 (B, present), 67 (C,
  // absent), and 193 becomes 232 (Lslash, absent).
  const std::vector<std::pair<std::vector<uint8_t>, zuf::CffGlyphCheck::State>> cases = {
      {{66 + 139, 193 - 108}, zuf::CffGlyphCheck::kAccented},
      {{67 + 139, 193 - 108}, zuf::CffGlyphCheck::kUnreadable},
      {{65 + 139, 232 - 108}, zuf::CffGlyphCheck::kUnreadable},
  };
  for (const auto& [codes, state] : cases) {
    std::vector<uint8_t> bytes = source.Bytes();
    const uint32_t base = at + static_cast<uint32_t>(source.CharStringsIndex().ElementLength(agrave)) - 4;
    ASSERT_EQ(bytes[base], 65 + 139);
    bytes[base] = codes[0];
    bytes[base + 2] = static_cast<uint8_t>(codes[1]);
    zuf::CffProgram program;
    ASSERT_EQ(program.Parse(bytes), 0);
    EXPECT_EQ(zuf::CheckCffGlyph(program, agrave).state, state) << int(codes[0]);
    std::vector<uint8_t> out;
    ASSERT_EQ(zuf::WriteNameCffSubset(program, &agrave, 1, out), 0);
    zuf::CffProgram subset;
    ASSERT_EQ(subset.Parse(out), 0);
    const bool empty = state == zuf::CffGlyphCheck::kUnreadable;
    EXPECT_EQ(subset.GlyphCount(), empty ? 2u : 4u);
    if (empty) {
      EXPECT_EQ(Element(subset, subset.CharStringsIndex(), 1), std::vector<uint8_t>{14});
    }
  }
}

}  // namespace
