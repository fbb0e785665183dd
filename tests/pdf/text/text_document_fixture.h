// A whole document written through the pl_* interface, for tests of text output judged
// by the independent readers.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "docforge.h"
#include "pdf_check.h"
#include "process.h"
#include "temp_dir.h"

namespace docforge::test {

// Points the font database, built at the process's first font call, at `folder` alone
// (no registry font list) through a configuration file written at `config`.
inline void UseOnlyFontFolder(const std::string& config, const std::string& folder) {
  std::ofstream(config) << "<?xml version='1.0' encoding='UTF-8'?>\n<font-config>"
                        << "<windows-registry reference='disable'/><font-folder path='" << folder
                        << "'/></font-config>\n";
  setenv("ZU_FONT_CONFIGFILE", config.c_str(), 1);
}

inline FontRequest Request(const std::u16string& face, float size, int32_t weight = 400, uint32_t flags = 0) {
  FontRequest r{};
  for (size_t i = 0; i < face.size() && i < 79; ++i) r.face[i] = face[i];
  r.size = size;
  r.weight = weight;
  r.flags = flags;
  r.colorMode = 4097;
  return r;
}

class TextDocumentFile {
 public:
  explicit TextDocumentFile(int32_t embed_mode = 1, int32_t version = PL_PDF14) : path_(dir_.file("text.pdf")) {
    pl_Initial(&h, nullptr);
    pl_SetPdfVersion(h, version);
    EmbedOptions options{};
    options.mode = embed_mode;
    pl_PutEmbOpt(h, &options);
    pl_OpenPdf(h, path_.c_str(), 0, 595, 842);
    pl_CreatePage(h);
    pl_SetPagePaper(h, 595, 842);
  }
  ~TextDocumentFile() { pl_Finish(&h); }
  // Closes the page and the document; the result of pl_ClosePdf.
  int Close() {
    int rc = pl_ClosePage(h, 0);
    int close = pl_ClosePdf(h);
    if (const char* keep = std::getenv("PP_KEEP_PDF")) pptest::RunCommand({"cp", path_, keep});
    return rc ? rc : close;
  }
  std::string Run(std::vector<std::string> argv) {
    argv.push_back(path_);
    if (argv[0] == "pdftotext" || argv[0] == "gs") argv.push_back("-");
    return pptest::RunCommand(argv).out;
  }
  std::string PdfToText() { return Run({"pdftotext", "-layout"}); }
  std::string PdfFonts() { return Run({"pdffonts"}); }
  // The encoding of each font of page 1, a line each in resource order: its name, or the
  // name of the CMap embedded as its encoding.
  std::string Encodings() {
    return Pikepdf(
        "for k,f in sorted(pdf.pages[0].Resources.Font.items()):\n"
        "  e=f.get('/Encoding')\n"
        "  print(e.CMapName if isinstance(e,pikepdf.Stream) else e)");
  }
  // The decompressed content of page 1.
  std::string Content() {
    return Pikepdf(
        "sys.stdout.write(pdf.pages[0].Contents.read_bytes().decode('latin-1') "
        "if not isinstance(pdf.pages[0].Contents, pikepdf.Array) else "
        "''.join(c.read_bytes().decode('latin-1') for c in pdf.pages[0].Contents))");
  }
  // What a pikepdf script prints with the document open as `pdf`.
  std::string Pikepdf(const std::string& script) {
    return pptest::RunCommand(
               {"/usr/bin/python3", "-c", "import pikepdf,sys\npdf=pikepdf.open(sys.argv[1])\n" + script, path_})
        .out;
  }
  const std::string& path() const { return path_; }

  PL_HANDLE h = nullptr;

 private:
  pptest::TempDir dir_;
  std::string path_;
};

// The text without spaces, line feeds and form feeds: what a reader extracted, whatever
// its layout.
inline std::string WithoutBlanks(const std::string& s) {
  std::string out;
  for (char c : s)
    if (c != '\n' && c != '\f' && c != ' ') out += c;
  return out;
}

// The line of pdffonts output that names `font`; empty when there is none.
inline std::string FontRow(const std::string& fonts, const std::string& font) {
  size_t at = fonts.find(font);
  if (at == std::string::npos) return {};
  size_t start = fonts.rfind('\n', at);
  start = start == std::string::npos ? 0 : start + 1;
  return fonts.substr(start, fonts.find('\n', at) - start);
}

// The units from `at` that the driver shows as one character: a surrogate pair, and a
// variation selector after the character.
inline size_t CharacterUnits(const std::u16string& text, size_t at) {
  auto pair_at = [&](size_t i) {
    return i + 1 < text.size() && text[i] >= 0xD800 && text[i] <= 0xDBFF && text[i + 1] >= 0xDC00 &&
           text[i + 1] <= 0xDFFF;
  };
  size_t n = pair_at(at) ? 2 : 1;
  if (at + n < text.size() && text[at + n] >= 0xFE00 && text[at + n] <= 0xFE0F) return n + 1;
  if (pair_at(at + n) && text[at + n] == 0xDB40 && text[at + n + 1] >= 0xDD00 && text[at + n + 1] <= 0xDDEF)
    return n + 2;
  return n;
}

// The glyph entries of pl_ShowTextGI for UTF-8 `text` in `face_file`: each character's
// glyph id as fontTools reads the face's cmap, with `advance` in the high half.
inline std::vector<uint32_t> FaceGlyphEntries(const std::string& face_file, const std::string& text,
                                              uint32_t advance) {
  std::istringstream ids(pptest::RunCommand({"/usr/bin/python3", "-c",
                                             "import sys\nfrom fontTools.ttLib import TTFont\n"
                                             "f=TTFont(sys.argv[1]);c=f.getBestCmap()\n"
                                             "print(*[f.getGlyphID(c[ord(ch)]) for ch in sys.argv[2]])",
                                             face_file, text})
                             .out);
  std::vector<uint32_t> glyphs;
  for (uint32_t g = 0; ids >> g;) glyphs.push_back(g | advance << 16);
  return glyphs;
}

// Shows `text` one character at a time at its measured positions, as the driver does:
// along the line, or down the column for vertical text.
inline void ShowByCharacter(PL_HANDLE h, const std::u16string& text, float x, float y,
                            bool vertical = false) {
  for (size_t i = 0, n = 1; i < text.size(); i += n) {
    n = CharacterUnits(text, i);
    const std::u16string one = text.substr(i, n);
    const char16_t c = one[0];
    float w = 0;
    ASSERT_EQ(pl_TextTo(h, x, y), 0);
    ASSERT_EQ(pl_ShowTextU(h, one.c_str()), 0);
    if (n > 1) {
      ASSERT_EQ(pl_GetStrWidthU(h, one.c_str(), &w), 0);
    } else {
      ASSERT_EQ(pl_GetCharWidth(h, c, &w), 0);
    }
    if (vertical)
      y -= w;
    else
      x += w;
  }
}

// Shows `text` in `face` at `size` character by character from (x, y), across or down
// the column, then closes the document and checks it.
inline void WriteText(TextDocumentFile& doc, const std::u16string& face, float size, const std::u16string& text,
                      float x, float y, bool vertical = false) {
  FontRequest r = Request(face, size);
  ASSERT_EQ(pl_SetFont(doc.h, &r), 0);
  if (vertical) {
    ASSERT_EQ(pl_SetWriteDirect(doc.h, 1, 0), 0);
  }
  ShowByCharacter(doc.h, text, x, y, vertical);
  ASSERT_EQ(doc.Close(), 0);
  // Each shown code reads back through its font as the character shown.
  pptest::ExpectValidPdfShowing(doc.path(), text);
}

// The glyphs mupdf draws on page 1 (mutool trace), in order: each as the text it reads
// the glyph as, a space, and the glyph's name in the font program.
inline std::vector<std::string> DrawnGlyphs(const std::string& pdf) {
  const std::string trace = pptest::RunCommand({"mutool", "trace", pdf, "1"}).out;
  static const std::regex glyph(R"re(<g unicode="([^"]*)" glyph="([^"]*)")re");
  std::vector<std::string> out;
  for (auto it = std::sregex_iterator(trace.begin(), trace.end(), glyph); it != std::sregex_iterator(); ++it)
    out.push_back((*it)[1].str() + " " + (*it)[2].str());
  return out;
}

// For each embedded Type 1 or CFF program of page 1 that holds the glyph of the
// characters its face lacks ("notdef.missing"), "same" when that glyph's charstring is
// the program's .notdef, else "differs"; a line each.
constexpr const char* kMissingGlyphCopies = R"(import io, pikepdf, sys, tempfile
from fontTools.cffLib import CFFFontSet
from fontTools import t1Lib
pdf = pikepdf.open(sys.argv[1])
fonts = pdf.pages[0].Resources.Font
for font in (fonts[k] for k in sorted(fonts.keys())):
    d = font.get('/FontDescriptor')
    if d is None:
        continue
    if '/FontFile3' in d:
        cff = CFFFontSet()
        cff.decompile(io.BytesIO(d.FontFile3.read_bytes()), None)
        strings = cff[cff.fontNames[0]].CharStrings
        program = lambda name: strings[name].bytecode
    elif '/FontFile' in d:
        f = tempfile.NamedTemporaryFile(suffix='.pfa')
        f.write(d.FontFile.read_bytes())
        f.flush()
        t = t1Lib.T1Font(f.name, kind='OTHER')
        t.parse()
        strings = t.font['CharStrings']
        def program(name):
            strings[name].decompile()
            return strings[name].program
    else:
        continue
    if 'notdef.missing' in strings.keys():
        print('same' if program('notdef.missing') == program('.notdef') else 'differs')
)";

// The dark pixels of page 1 as poppler (pdftoppm) or mupdf (mutool) draws it in grey at
// 36 dpi; -1 when the renderer complained.
inline int DarkPixels(const std::string& pdf, bool mupdf) {
  pptest::TempDir dir;
  const std::string image = dir.file(mupdf ? "page.pgm" : "page");
  pptest::CommandResult drawn =
      mupdf ? pptest::RunCommand({"mutool", "draw", "-q", "-r", "36", "-o", image, pdf, "1"})
            : pptest::RunCommand({"pdftoppm", "-gray", "-r", "36", "-f", "1", "-l", "1", pdf, image});
  // mupdf of this system always says that it was built without colour management.
  std::string complaint = drawn.err;
  const std::string icc = "warning: ICC support is not available\n";
  if (size_t at = complaint.find(icc); at != std::string::npos) complaint.erase(at, icc.size());
  if (!complaint.empty()) {
    ADD_FAILURE() << complaint;
    return -1;
  }
  std::string pgm = pptest::RunCommand({"cat", mupdf ? image : image + "-1.pgm"}).out;
  // P5, width, height, 255, one byte per pixel.
  std::istringstream header(pgm);
  std::string magic;
  int width = 0, height = 0, top = 0;
  header >> magic >> width >> height >> top;
  const size_t pixels = static_cast<size_t>(width) * static_cast<size_t>(height);
  if (magic != "P5" || pgm.size() < pixels) return -1;
  return static_cast<int>(std::count_if(pgm.end() - static_cast<std::ptrdiff_t>(pixels), pgm.end(),
                                        [](char c) { return static_cast<uint8_t>(c) < 128; }));
}

// The bytes of the file at `path`.
inline std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// Each match's characters, but for those of `keep`, become 'x': lengths and so every
// offset stay as they were.
inline void Blank(std::string& bytes, const std::regex& what, const std::string& keep) {
  for (std::sregex_iterator it(bytes.begin(), bytes.end(), what), end; it != end; ++it) {
    for (size_t i = 0; i < static_cast<size_t>(it->length()); ++i) {
      char& c = bytes[static_cast<size_t>(it->position()) + i];
      if (keep.find(c) == std::string::npos) c = 'x';
    }
  }
}

// The file with what differs between runs of the same calls blanked out: the file
// identifier, the two dates and the subset tags.
inline std::string NormalisedPdf(const std::string& path) {
  std::string bytes = ReadAll(path);
  Blank(bytes, std::regex("/ID \\[<[0-9A-Fa-f]*> ?<[0-9A-Fa-f]*>\\]"), "/ID[]<> ");
  Blank(bytes, std::regex("/(CreationDate|ModDate) ?\\(D:[^)]*\\)"), "/CreationDateModDate (:)");
  Blank(bytes, std::regex("/[A-Z]{6}\\+"), "/+");
  return bytes;
}

}  // namespace docforge::test
