// The writing half of scripts/font-sweep: shows one face's sample text in one option set
// through the pl_* interface, closes the document and, when the close gave 0, runs the
// project's check helper over the file.
//
//   font_sweep <face file> <option set a..j> <output.pdf>
//
// The face file holds UTF-8 lines "key=value": family, weight, italic, text (the sample),
// source, shown and clusters (set d's source text, display text and cluster map of
// "source:shown" index pairs), glyphs (the glyph ids of the sample's characters, for sets e and f),
// lacking (characters the face lacks, for set j). The font
// configuration that names the face's folder comes from the environment.
//
// Prints, one per line: "listed <family>" for every family the font service enumerates,
// "code <n>" with the first code a call gave (0 when every call gave 0), "message <text>"
// with that code's message, "missing <hex>" for the last character the face lacked, and
// the check helper's findings after a line "check", the text check among them: the codes
// read back through the fonts as the text shown. Sets a, e and f write a second document,
// a probe held to the strict check alone: in set a the sample with characters the face
// lacks between its own, in sets e and f the sample's glyphs shown by id each for the next
// character of the sample and then each for its own, then the sample as plain text; its
// findings follow, each marked "[probe]".
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "docforge.h"
#include "fontwell.h"
#include "pdf_check.h"
#include "strict_pdf_check.h"

namespace {

std::u16string Utf16(const std::string& s) {
  std::u16string out;
  for (size_t i = 0; i < s.size();) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    const int n = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
    uint32_t cp = n == 1 ? c : n == 2 ? c & 0x1F : n == 3 ? c & 0x0F : c & 0x07;
    for (int k = 1; k < n && i + k < s.size(); ++k) cp = cp << 6 | (static_cast<unsigned char>(s[i + k]) & 0x3F);
    i += n;
    if (cp >= 0x10000) {
      cp -= 0x10000;
      out += static_cast<char16_t>(0xD800 + (cp >> 10));
      out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
    } else {
      out += static_cast<char16_t>(cp);
    }
  }
  return out;
}

std::string Utf8(const std::u16string& s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    uint32_t cp = s[i];
    if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF)
      cp = 0x10000 + ((cp - 0xD800) << 10) + (s[++i] - 0xDC00);
    if (cp < 0x80) {
      out += static_cast<char>(cp);
    } else if (cp < 0x800) {
      out += static_cast<char>(0xC0 | cp >> 6);
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
      out += static_cast<char>(0xE0 | cp >> 12);
      out += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | cp >> 18);
      out += static_cast<char>(0x80 | (cp >> 12 & 0x3F));
      out += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    }
  }
  return out;
}

// The units of one character at `at`: a surrogate pair or one unit.
size_t CharacterUnits(const std::u16string& text, size_t at) {
  return at + 1 < text.size() && text[at] >= 0xD800 && text[at] <= 0xDBFF ? 2 : 1;
}

struct Face {
  std::u16string family;
  int32_t weight = 400;
  bool italic = false;
  std::u16string text, source, shown, lacking;
  std::vector<ClusterRecord> clusters;
  std::vector<uint32_t> glyphs;
};

bool ReadFace(const char* path, Face& face) {
  std::ifstream in(path);
  if (!in) return false;
  std::map<std::string, std::string> values;
  for (std::string line; std::getline(in, line);) {
    const size_t eq = line.find('=');
    if (eq != std::string::npos) values[line.substr(0, eq)] = line.substr(eq + 1);
  }
  face.family = Utf16(values["family"]);
  face.weight = std::atoi(values["weight"].c_str());
  face.italic = values["italic"] == "1";
  face.text = Utf16(values["text"]);
  face.source = Utf16(values["source"]);
  face.shown = Utf16(values["shown"]);
  face.lacking = Utf16(values["lacking"]);
  std::istringstream clusters(values["clusters"]);
  for (std::string pair; clusters >> pair;) {
    const size_t colon = pair.find(':');
    if (colon == std::string::npos) continue;
    face.clusters.push_back({static_cast<uint16_t>(std::atoi(pair.c_str())),
                             static_cast<uint16_t>(std::atoi(pair.c_str() + colon + 1))});
  }
  std::istringstream glyphs(values["glyphs"]);
  for (uint32_t g = 0; glyphs >> g;) face.glyphs.push_back(g | 600u << 16);
  return !face.family.empty() && !face.text.empty();
}

// Records the first code a call gives; later calls are skipped once one failed.
struct Steps {
  PL_HANDLE h = nullptr;
  int code = 0;
  bool Do(int rc) {
    if (code == 0 && rc != 0) code = rc;
    return code == 0;
  }
};

void ShowText(Steps& s, const Face& face, char set) {
  switch (set) {
    case 'b': {  // one character per call, at the measured advance
      float x = 40;
      for (size_t i = 0, n = 1; i < face.text.size() && s.code == 0; i += n) {
        n = CharacterUnits(face.text, i);
        const std::u16string one = face.text.substr(i, n);
        float w = 0;
        s.Do(pl_TextTo(s.h, x, 700)) && s.Do(pl_ShowTextU(s.h, one.c_str())) &&
            s.Do(pl_GetStrWidthU(s.h, one.c_str(), &w));
        x += w;
      }
      return;
    }
    case 'd':
      s.Do(pl_ShowTextU2(s.h, face.source.c_str(), face.shown.c_str(), static_cast<int32_t>(face.clusters.size()),
                         face.clusters.data()));
      return;
    case 'e':
    case 'f': {
      std::vector<ClusterRecord> clusters;
      // One cluster per glyph: glyph i draws the i-th character of the text.
      for (size_t i = 0, unit = 0; i < face.glyphs.size() && unit < face.text.size(); ++i) {
        clusters.push_back({static_cast<uint16_t>(unit), static_cast<uint16_t>(i)});
        unit += CharacterUnits(face.text, unit);
      }
      s.Do(pl_ShowTextGI(s.h, face.text.c_str(), static_cast<int32_t>(face.glyphs.size()), face.glyphs.data(),
                         static_cast<int32_t>(clusters.size()), clusters.data()));
      return;
    }
    case 'h': {  // vertical, a character at a time down a column
      s.Do(pl_SetWriteDirect(s.h, 1, 0));
      float y = 780;
      for (size_t i = 0, n = 1; i < face.text.size() && s.code == 0; i += n) {
        n = CharacterUnits(face.text, i);
        const std::u16string one = face.text.substr(i, n);
        float w = 0;
        s.Do(pl_TextTo(s.h, 300, y)) && s.Do(pl_ShowTextU(s.h, one.c_str())) &&
            s.Do(pl_GetStrWidthU(s.h, one.c_str(), &w));
        y -= w > 0 ? w : 12;
      }
      return;
    }
    case 'j':  // only characters the face lacks: a subset of .notdef alone
      s.Do(pl_ShowTextU(s.h, face.lacking.c_str()));
      return;
    default:
      s.Do(pl_ShowTextU(s.h, face.text.c_str()));
  }
}

// The probe of set a, e or f (see the head of the file); the text it shows.
std::u16string ShowProbe(Steps& s, const Face& face, char set) {
  std::vector<size_t> starts;
  for (size_t i = 0; i < face.text.size(); i += CharacterUnits(face.text, i)) starts.push_back(i);
  auto character = [&](size_t k) {
    const size_t at = starts[k % starts.size()];
    return face.text.substr(at, CharacterUnits(face.text, at));
  };
  if (set == 'a') {
    // U+2269 and U+2708 are lacking from most faces; a face that has them shows them.
    std::u16string text = character(0) + u"\u2269" + character(1) + u" \u2708\u2269" + character(2) + character(0);
    s.Do(pl_ShowTextU(s.h, text.c_str()));
    return text;
  }
  // Each glyph for the next character, then each for its own.
  std::u16string source;
  std::vector<ClusterRecord> clusters;
  std::vector<uint32_t> glyphs;
  for (size_t turn : {1, 0}) {
    for (size_t k = 0; k < face.glyphs.size() && k < starts.size(); ++k) {
      clusters.push_back({static_cast<uint16_t>(source.size()), static_cast<uint16_t>(glyphs.size())});
      glyphs.push_back(face.glyphs[k]);
      source += character(k + turn);
    }
  }
  s.Do(pl_ShowTextGI(s.h, source.c_str(), static_cast<int32_t>(glyphs.size()), glyphs.data(),
                     static_cast<int32_t>(clusters.size()), clusters.data())) &&
      s.Do(pl_TextTo(s.h, 40, 650)) && s.Do(pl_ShowTextU(s.h, face.text.c_str()));
  return source + face.text;
}

// Writes the set's document, or its probe; the text its pages show goes to `shown`.
int Write(const Face& face, char set, const std::string& out, bool probe, std::u16string* shown) {
  Steps s;
  pl_Initial(&s.h, nullptr);
  PL_EmbedFontEntry listed{};
  for (size_t i = 0; i < face.family.size() && i < 79; ++i) listed.name[i] = face.family[i];
  listed.weight = face.weight;
  listed.italic = face.italic;
  EmbedOptions options{};
  options.mode = set == 'c' ? 0 : 1;
  if (set == 'c') {
    options.count = 1;
    options.fonts = &listed;
    options.strict = 1;
  }
  options.unicodeCmapForGlyphs = set == 'e' ? 1 : 0;
  options.symbolicSubset = set == 'g' ? 1 : 0;
  s.Do(pl_SetPdfVersion(s.h, set == 'i' ? PL_PDF15 : PL_PDF14));
  if (set == 'i') s.Do(pl_SetObjOpt(s.h, 1)) && s.Do(pl_PutASCIIFilter(s.h, 1));
  s.Do(pl_PutEmbOpt(s.h, &options));
  s.Do(pl_OpenPdf(s.h, out.c_str(), 0, 595, 842)) && s.Do(pl_CreatePage(s.h)) &&
      s.Do(pl_SetPagePaper(s.h, 595, 842));
  if (set == 'c') s.Do(pl_InitFonts(s.h));
  FontRequest request{};
  for (size_t i = 0; i < face.family.size() && i < 79; ++i) request.face[i] = face.family[i];
  // Small enough that the whole sample stays on the page.
  request.size = std::min(16.0f, 450.0f / static_cast<float>(face.text.size()));
  request.weight = face.weight;
  request.flags = face.italic ? PL_FONT_ITALIC : 0;
  request.colorMode = 4097;
  *shown = set == 'd' ? face.source : set == 'j' ? face.lacking : face.text;
  if (s.Do(pl_SetFont(s.h, &request)) && s.Do(pl_TextTo(s.h, 40, 700))) {
    if (probe) *shown = ShowProbe(s, face, set);
    else ShowText(s, face, set);
  }
  uint16_t missing = 0;
  pl_GetMissGlyphChar(s.h, &missing);
  const int page = pl_ClosePage(s.h, 0);
  const int close = pl_ClosePdf(s.h);
  s.Do(page) && s.Do(close);
  if (probe) {
    pl_Finish(&s.h);
    return s.code;
  }
  std::printf("code %d\n", s.code);
  if (s.code != 0) std::printf("message %s\n", Utf8(pl_GetErrorMessage(s.h)).c_str());
  std::printf("missing %04X\n", missing);
  pl_Finish(&s.h);
  return s.code;
}

int32_t ListFamily(zuf::FS_LOGFONT* font, zuf::FS_NEWTEXTMETRICEX*, int32_t, intptr_t user) {
  reinterpret_cast<std::set<std::string>*>(user)->insert(Utf8(font->familyName));
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  Face face;
  if (argc != 4 || argv[2][0] < 'a' || argv[2][0] > 'j' || !ReadFace(argv[1], face)) {
    std::fprintf(stderr, "usage: font_sweep <face file> <option set a..j> <output.pdf>\n");
    return 2;
  }
  std::set<std::string> families;
  FS_EnumFontFamilies(nullptr, ListFamily, reinterpret_cast<intptr_t>(&families));
  for (const std::string& family : families) std::printf("listed %s\n", family.c_str());
  const char set = argv[2][0];
  std::u16string shown;
  if (Write(face, set, argv[3], false, &shown) != 0) return 0;
  std::printf("check\n%s", pptest::CheckPdf(argv[3], {}, &shown).c_str());
  if ((set == 'a' || ((set == 'e' || set == 'f') && !face.glyphs.empty())) && face.text.size() > 1) {
    const std::string probe = std::string(argv[3]) + ".probe.pdf";
    const int code = Write(face, set, probe, true, &shown);
    // The face and options served the main document, so they serve the probe too.
    const std::string findings =
        code == 0 ? pptest::StrictPdfCheck(probe, {}, &shown) : "code " + std::to_string(code) + "\n";
    for (size_t at = 0, end; at < findings.size(); at = end + 1) {
      end = findings.find('\n', at);
      if (end == std::string::npos) end = findings.size();
      std::printf("[probe] %s\n", findings.substr(at, end - at).c_str());
    }
    std::remove(probe.c_str());
  }
  return 0;
}
