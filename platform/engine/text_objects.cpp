// String and font objects. A font object is made from a real font file through
// FreeType: its names, weight and units per em fill the metrics record, its character
// map the glyph set; a string object carries glyph handles and their positions.
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H
#include FT_ADVANCES_H
#include FT_SFNT_NAMES_H
#include FT_TRUETYPE_IDS_H
#include FT_TRUETYPE_TAGS_H

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine_objects.h"
#include "win/private_folder.h"
#include "win/text.h"

using namespace engine;

namespace {

struct FreeTypeLibrary {
  FT_Library lib = nullptr;
  ~FreeTypeLibrary() {
    if (lib) FT_Done_FreeType(lib);
  }
};
struct FreeTypeFace {
  FT_Face face = nullptr;
  ~FreeTypeFace() {
    if (face) FT_Done_Face(face);
  }
};

// An opened font file with its glyph set and the advances read so far, shared by every
// font object made from the same file: the host makes one for each size and angle, and
// opening and walking the file each time cost more than the text drawn with it.
struct Face {
  // Declared in this order so that the face is released before its library.
  FreeTypeLibrary library;
  FreeTypeFace face;
  std::vector<uint32_t> handles;
  std::vector<WCRUN> runs;
  FD_GLYPHSET glyphset{};
  // Unscaled advances by glyph, read from the face's metrics on first use; -1 unread.
  std::vector<int32_t> advances;
  // Glyphs of the characters below U+10000, in pages of 256 made on first use; a string
  // is looked up character by character, twice (its layout and its glyph positions).
  static constexpr uint32_t kUnread = 0xFFFFFFFF;
  using GlyphPage = std::array<uint32_t, 256>;
  std::array<std::unique_ptr<GlyphPage>, 256> glyphs;
  // FreeType's face is not safe for calls from two threads at once.
  std::mutex mutex;
  // Why FreeType could not open a face the file holds, for a substitute face (no
  // FreeType face, no character map, .notdef alone); empty for a face opened.
  std::string trouble;
};

struct Font {
  FONTOBJ fo{};
  IFIMETRICS ifi{};
  std::shared_ptr<Face> face;
  XFORMOBJ* xform = nullptr;
  // The transform, which stays as made, and the length along the baseline of its unit
  // advance: taken once, not for every glyph.
  XFORML matrix{};
  double advance_scale = 0;
  GLYPHDATA glyph_data{};  // the last answer of FONTOBJ_cGetGlyphs
  ~Font() { EngDeleteXform(xform); }
};

struct String {
  STROBJ so{};
  std::vector<GLYPHPOS> positions;
  std::u16string text;
  // Laying out: each glyph's unscaled advance (its cell) and the pixels it moves the next.
  std::vector<float> cells;
  std::vector<int32_t> moves;
  uint32_t batch = 0;
  size_t enum_pos = 0;
  bool all_at_once = false;

  // A new string's fields over the buffers kept.
  void Reset() {
    so = STROBJ{};
    positions.clear();
    text.clear();
    batch = 0;
    enum_pos = 0;
    all_at_once = false;
  }
};

// The host makes a string object for every string it draws and deletes it after the
// call: the last one deleted keeps its buffers for the next, so a job of many strings
// allocates them once. One for the process, not one a thread: a thread's first use of a
// thread-local allocates its storage and registers its destructor, and glibc ends the
// process when either allocation fails. It needs no destructor and is reachable at exit.
class SpareString {
 public:
  std::unique_ptr<String> Take() {
    std::lock_guard<std::mutex> hold(mutex_);
    return std::unique_ptr<String>(std::exchange(spare_, nullptr));
  }
  // Keeps the string's buffers unless another string's are kept already.
  void Keep(std::unique_ptr<String> s) {
    std::lock_guard<std::mutex> hold(mutex_);
    if (!spare_) spare_ = s.release();
  }

 private:
  std::mutex mutex_;
  String* spare_ = nullptr;
};
static_assert(std::is_trivially_destructible_v<SpareString>);
constinit SpareString spare_string;

Font* font_of(FONTOBJ* fo) { return reinterpret_cast<Font*>(fo); }
String* string_of(STROBJ* so) { return reinterpret_cast<String*>(so); }

void copy_name(char16_t (&out)[64], std::u16string_view in) {
  std::fill(std::begin(out), std::end(out), u'\0');
  std::copy_n(in.begin(), std::min<size_t>(in.size(), 63), out);
}

std::u16string latin1_name(const char* in) {
  std::u16string out;
  for (size_t i = 0; in && in[i]; ++i) out.push_back(char16_t(static_cast<unsigned char>(in[i])));
  return out;
}

// A name of the face as Windows names it, and so as the font service lists it: the
// Windows record of that name id in US English, else one of another language; not the
// typographic family FreeType prefers, under which a family's widths and weights (DejaVu
// Sans Condensed, DejaVu Sans Light) would all be one family. A face without Windows
// names keeps FreeType's own.
std::u16string windows_name(FT_Face face, FT_UShort name_id, const char* freetype_name) {
  constexpr FT_UShort kWindows = 3, kEnglishUS = 0x0409;
  std::u16string english, local;
  const FT_UInt count = FT_Get_Sfnt_Name_Count(face);
  for (FT_UInt i = 0; i < count; ++i) {
    FT_SfntName name;
    if (FT_Get_Sfnt_Name(face, i, &name) != 0 || name.platform_id != kWindows || name.encoding_id > 1 ||
        name.name_id != name_id)
      continue;
    std::u16string text;
    for (FT_UInt k = 0; k + 1 < name.string_len; k += 2)
      text.push_back(char16_t(name.string[k] << 8 | name.string[k + 1]));
    (name.language_id == kEnglishUS ? english : local) = std::move(text);
  }
  if (!english.empty()) return english;
  if (!local.empty()) return local;
  return latin1_name(freetype_name);
}

// The name of the file at `path`, without its folders ('/' or '\\'), as UTF-16.
std::u16string file_name(std::string_view path) {
  const size_t slash = path.find_last_of("/\\");
  if (slash != std::string_view::npos) path.remove_prefix(slash + 1);
  return win::ToUtf16(std::string(path));
}

// Consecutive characters of the character map become one run of glyph handles.
void build_glyphset(Face& f) {
  std::vector<std::pair<char16_t, uint32_t>> map;
  FT_UInt glyph = 0;
  for (FT_ULong c = FT_Get_First_Char(f.face.face, &glyph); glyph != 0 && c <= 0xFFFF;
       c = FT_Get_Next_Char(f.face.face, c, &glyph))
    map.emplace_back(char16_t(c), glyph);
  f.handles.reserve(map.size());
  for (size_t i = 0; i < map.size(); ++i) {
    if (i == 0 || map[i].first != map[i - 1].first + 1 || f.runs.back().cGlyphs == 0xFFFF)
      f.runs.push_back(WCRUN{map[i].first, 0, nullptr});
    ++f.runs.back().cGlyphs;
    f.handles.push_back(map[i].second);
  }
  size_t at = 0;
  for (WCRUN& r : f.runs) {
    r.phg = f.handles.data() + at;
    at += r.cGlyphs;
  }
  f.glyphset.cGlyphsSupported = uint32_t(f.handles.size());
  f.glyphset.cRuns = uint32_t(f.runs.size());
  f.glyphset.awcrun = f.runs.data();
}

// The face of a font file, opened once per file and kept while the file's size and time
// stay as they were; null when FreeType cannot open it.
// FreeType gives a face of bitmap strikes alone (a colour emoji face) no units per em and
// the advances of its strikes, not those its horizontal metrics give in its own units:
// the face's own, from its head, hhea and hmtx tables, as for a face with outlines.
struct SfntUnits {
  uint16_t units_per_em = 0;
  int16_t ascender = 0, descender = 0;
};
SfntUnits sfnt_units(FT_Face face) {
  SfntUnits u;
  if (FT_IS_SCALABLE(face) || !FT_IS_SFNT(face)) return u;
  const auto* head = static_cast<const TT_Header*>(FT_Get_Sfnt_Table(face, FT_SFNT_HEAD));
  const auto* hhea = static_cast<const TT_HoriHeader*>(FT_Get_Sfnt_Table(face, FT_SFNT_HHEA));
  if (!head || !hhea) return u;
  u.units_per_em = head->Units_Per_EM;
  u.ascender = hhea->Ascender;
  u.descender = hhea->Descender;
  return u;
}

void read_strike_face_advances(Face& f) {
  FT_Face face = f.face.face;
  if (!sfnt_units(face).units_per_em) return;
  const auto* hhea = static_cast<const TT_HoriHeader*>(FT_Get_Sfnt_Table(face, FT_SFNT_HHEA));
  FT_ULong length = 0;
  if (!hhea || FT_Load_Sfnt_Table(face, TTAG_hmtx, 0, nullptr, &length) != 0) return;
  // Each long metric is 4 bytes: the table's length bounds the count hhea claims.
  const size_t metrics = std::min<size_t>(hhea->number_Of_HMetrics, length / 4);
  if (metrics == 0) return;
  std::vector<FT_Byte> hmtx(length);
  if (FT_Load_Sfnt_Table(face, TTAG_hmtx, 0, hmtx.data(), &length) != 0) return;
  for (size_t glyph = 0; glyph < f.advances.size(); ++glyph) {
    // Glyphs past the long metrics keep the last one's advance.
    const size_t at = 4 * std::min(glyph, metrics - 1);
    f.advances[glyph] = int32_t(hmtx[at]) << 8 | hmtx[at + 1];
  }
}

// A substitute face's units per em, and the advance of its one glyph (.notdef): half an
// em, so that its text laid out without positions still runs along the line.
constexpr uint16_t kSubstituteUnitsPerEm = 1000;
constexpr int32_t kSubstituteAdvance = 500;

// Why FreeType refused a face, in words.
// False when every glyph of the face advances by 0 along the line (its horizontal metrics
// zeroed); true when one advances, or the advances cannot be read here.
bool any_glyph_advances(FT_Face face) {
  constexpr FT_UInt kBlock = 256;
  FT_Fixed advances[kBlock];
  for (FT_UInt first = 0; first < FT_UInt(face->num_glyphs); first += kBlock) {
    const FT_UInt count = std::min(kBlock, FT_UInt(face->num_glyphs) - first);
    if (FT_Get_Advances(face, first, count, FT_LOAD_NO_SCALE, advances) != 0) return true;
    for (FT_UInt i = 0; i < count; ++i)
      if (advances[i] != 0) return true;
  }
  return false;
}

std::string why_not_opened(FT_Error error) {
  switch (error) {
    case FT_Err_Unknown_File_Format: return "its bytes are no font FreeType reads";
    case FT_Err_Invalid_Stream_Operation:
    case FT_Err_Invalid_Stream_Seek:
    case FT_Err_Invalid_Stream_Skip:
    case FT_Err_Invalid_Stream_Read:
    case FT_Err_Invalid_Frame_Operation:
    case FT_Err_Invalid_Frame_Read:
    case FT_Err_Invalid_Offset: return "the file ends before the data its tables point to";
    case FT_Err_Table_Missing:
    case FT_Err_Invalid_Table:
    case FT_Err_Invalid_File_Format:
    case FT_Err_Invalid_Version: return "a table it needs is missing or damaged";
    default: return "FreeType error " + std::to_string(error);
  }
}

// Whether the file may hold face `index`: false where FreeType reads its count of faces
// and the index lies past it; a file too damaged to count its faces may.
bool holds_face(FT_Library library, const char* path, uint32_t index) {
  if (!library) return false;
  FT_Face probe = nullptr;
  if (FT_New_Face(library, path, -1, &probe) != 0) return true;
  const bool holds = FT_Long(index) < probe->num_faces;
  FT_Done_Face(probe);
  return holds;
}

std::shared_ptr<Face> open_face(const char* path, uint32_t face_index) {
  struct Key {
    std::string path;
    uint32_t index;
    bool operator<(const Key& o) const { return std::tie(path, index) < std::tie(o.path, o.index); }
  };
  struct Entry {
    std::shared_ptr<Face> face;
    off_t size = 0;
    struct timespec time {};
  };
  static std::mutex mutex;
  static std::map<Key, Entry> faces;
  // Opened by the gate (never waiting on a FIFO, never through another user's link) and
  // handed to FreeType as the descriptor held, so it reads the very file the gate took.
  const win::HeldFile held(path, O_RDONLY);
  struct stat st {};
  if (held.fd() < 0 || fstat(held.fd(), &st) != 0) return nullptr;
  const std::string reached = win::PathOfOpenedFile(held.fd(), path);
  if (reached.empty()) return nullptr;
  const std::lock_guard<std::mutex> lock(mutex);
  Entry& entry = faces[Key{path, face_index}];
  if (entry.face && entry.size == st.st_size && entry.time.tv_sec == st.st_mtim.tv_sec &&
      entry.time.tv_nsec == st.st_mtim.tv_nsec)
    return entry.face;
  auto face = std::make_shared<Face>();
  errno = 0;
  FT_Error opening = FT_Init_FreeType(&face->library.lib);
  if (opening == 0) opening = FT_New_Face(face->library.lib, reached.c_str(), FT_Long(face_index), &face->face.face);
  const int error = errno;
  if (opening == FT_Err_Cannot_Open_Resource || opening == FT_Err_Out_Of_Memory ||
      (opening != 0 && !holds_face(face->library.lib, reached.c_str(), face_index))) {
    // What the system said when FreeType could not open the file stays in errno for the
    // caller; a face index the file does not hold leaves it 0. (FreeType's readers leave
    // errno set as they try a file's format, so only its own error tells a damaged face.)
    faces.erase(Key{path, face_index});
    face.reset();
    errno = opening == FT_Err_Out_Of_Memory ? ENOMEM : opening == FT_Err_Cannot_Open_Resource ? error : 0;
    return nullptr;
  }
  // A scalable face whose every advance is 0 (its metrics zeroed) would lay every line out
  // on one spot: it is as damaged as one FreeType cannot read.
  std::string damage = opening != 0 ? why_not_opened(opening) : "";
  if (opening == 0 && FT_IS_SCALABLE(face->face.face) && face->face.face->num_glyphs > 1 &&
      !any_glyph_advances(face->face.face)) {
    damage = "every advance width in it is 0";
    FT_Done_Face(face->face.face);
    face->face.face = nullptr;
  }
  if (!damage.empty()) {
    // A face the file holds whose bytes FreeType cannot read (cut short, a table damaged)
    // is given a substitute, as the system substitutes a face it cannot load: the caller's
    // text reaches the driver, whose fallback faces draw it.
    face->trouble = damage;
    face->advances.assign(1, kSubstituteAdvance);
  } else {
    build_glyphset(*face);
    face->advances.assign(size_t(face->face.face->num_glyphs > 0 ? face->face.face->num_glyphs : 0), -1);
    read_strike_face_advances(*face);
  }
  entry = Entry{face, st.st_size, st.st_mtim};
  return face;
}

// glyph_of_locked for a character not read yet, or beyond U+FFFF.
[[gnu::noinline]] FT_UInt glyph_of_unread(Face& face, FT_ULong character) {
  if (!face.face.face) return 0;  // a substitute face shows .notdef alone
  if (character >= 0x10000) return FT_Get_Char_Index(face.face.face, character);
  std::unique_ptr<Face::GlyphPage>& page = face.glyphs[character >> 8];
  if (!page) {
    page = std::make_unique<Face::GlyphPage>();
    page->fill(Face::kUnread);
  }
  uint32_t& glyph = (*page)[character & 0xFF];
  if (glyph == Face::kUnread) glyph = FT_Get_Char_Index(face.face.face, character);
  return glyph;
}

// glyph_of with the face's lock held: a character read before is answered in place.
inline FT_UInt glyph_of_locked(Face& face, FT_ULong character) {
  if (character < 0x10000)
    if (const Face::GlyphPage* page = face.glyphs[character >> 8].get())
      if (const uint32_t glyph = (*page)[character & 0xFF]; glyph != Face::kUnread) return glyph;
  return glyph_of_unread(face, character);
}

FT_UInt glyph_of(Font& f, FT_ULong character) {
  const std::lock_guard<std::mutex> lock(f.face->mutex);
  return glyph_of_locked(*f.face, character);
}

// A device distance as a 32-bit number: held at the ends of the range (a font may be
// scaled beyond it), 0 for no number.
int32_t saturated(double v) {
  if (std::isnan(v)) return 0;
  return int32_t(std::clamp(v, double(INT32_MIN), double(INT32_MAX)));
}

// The glyph's advance in font units from the horizontal metrics, without loading its
// outline; false for a glyph the face does not have.
bool unscaled_advance_locked(Face& f, uint32_t glyph, float* advance) {
  if (glyph >= f.advances.size()) return false;
  int32_t& known = f.advances[glyph];
  if (known < 0) {
    FT_Fixed value = 0;
    if (FT_Get_Advance(f.face.face, glyph, FT_LOAD_NO_SCALE, &value) != 0) return false;
    known = int32_t(value);
  }
  *advance = float(known);
  return true;
}

bool unscaled_advance(Font& font, uint32_t glyph, float* advance) {
  const std::lock_guard<std::mutex> lock(font.face->mutex);
  return unscaled_advance_locked(*font.face, glyph, advance);
}

// An unscaled advance in device pixels along the baseline, which the transform may turn;
// a font scaled beyond the device's range is held at its ends.
int32_t pixel_advance(const Font& f, float advance) {
  return saturated(double(advance) * f.advance_scale + 0.5);
}

// std::lround without its call, for the places of a string's glyphs. Numbers beyond the
// exact integers of a double are already whole.
long round_to_long(double v) {
  if (!(std::fabs(v) < 0x1p52)) return std::lround(v);
  const long whole = long(v);
  const double part = v - double(whole);
  return part >= 0.5 ? whole + 1 : part <= -0.5 ? whole - 1 : whole;
}

// The bounds of a string's background, in device pixels.
struct Box {
  float left = 0, top = 0, right = 0, bottom = 0;
  bool empty = true;
  void add(float x, float y) {
    if (empty) left = right = x, top = bottom = y;
    left = std::min(left, x);
    right = std::max(right, x);
    top = std::min(top, y);
    bottom = std::max(bottom, y);
    empty = false;
  }
  RECTL rect() const {
    return RECTL{saturated(std::floor(left)), saturated(std::floor(top)),
                 saturated(std::floor(double(right)) + 1), saturated(std::floor(double(bottom)) + 1)};
  }
};

// What a glyph's cell (its advance by the face's ascender and descender, under the
// font's transform m; font units run with y downwards) adds to its origin apart from the
// advance: the same for every glyph of a string, so worked out once.
struct CellTerms {
  XFORML m{};
  float start_x = 0, start_y = 0;  // the cell's start, no advance along the baseline
  float top_x = 0, top_y = 0, bottom_x = 0, bottom_y = 0;  // up to the ascender, down to the descender
  explicit CellTerms(const Font& f) : m(f.matrix) {
    const float ascender = float(f.ifi.fwdWinAscender), descender = float(f.ifi.fwdWinDescender);
    start_x = 0.0f * m.eM11;
    start_y = 0.0f * m.eM12;
    top_x = -ascender * m.eM21;
    top_y = -ascender * m.eM22;
    bottom_x = descender * m.eM21;
    bottom_y = descender * m.eM22;
  }
};

// A glyph's cell placed at the glyph's origin, its corners from the start at the
// ascender to the advance (unscaled, 0 for a glyph the face lacks) at the descender.
[[gnu::always_inline]] inline void add_glyph_cell(const CellTerms& t, const GLYPHPOS& g, float advance, Box& box) {
  const float x = float(g.ptl.x), y = float(g.ptl.y);
  const float start_x = x + t.start_x, start_y = y + t.start_y;
  const float end_x = x + advance * t.m.eM11, end_y = y + advance * t.m.eM12;
  box.add(start_x + t.top_x, start_y + t.top_y);
  box.add(start_x + t.bottom_x, start_y + t.bottom_y);
  box.add(end_x + t.top_x, end_y + t.top_y);
  box.add(end_x + t.bottom_x, end_y + t.bottom_y);
}

// A string object over the spare one's buffers, with its text and count positions yet
// to be filled.
std::unique_ptr<String> new_string(const char16_t* text, uint32_t count, int all_at_once,
                                   uint32_t batch) {
  std::unique_ptr<String> s = spare_string.Take();
  if (s) s->Reset();
  else s = std::make_unique<String>();
  s->text.assign(text, count);
  s->batch = batch ? batch : 1;
  s->all_at_once = all_at_once != 0;
  s->positions.resize(count);
  return s;
}

// `laid_out`: the engine placed the glyphs itself, at the font's own advances.
STROBJ* finish_string(std::unique_ptr<String> s, bool glyph_indices, bool laid_out, const Box& box) {
  s->so.cGlyphs = uint32_t(s->positions.size());
  s->so.flAccel = (glyph_indices ? SO_GLYPHINDEX_TEXT : 0) | (laid_out ? SO_FLAG_DEFAULT_PLACEMENT : 0);
  s->so.rclBkGround = box.rect();
  s->so.pgp = s->all_at_once ? s->positions.data() : nullptr;
  s->so.pwszOrg = s->text.data();
  return &s.release()->so;
}

// The font object's own fields, past its metrics.
FONTOBJ* finish_font(std::unique_ptr<Font> f, const XFORML* transform, uint32_t flags) {
  f->fo.iUniq = next_unique();
  f->fo.flFontType = FO_TYPE_TRUETYPE | (flags & (FO_SIM_BOLD | FO_SIM_ITALIC | FO_VERT_FACE));
  f->fo.sizLogResPpi = SIZEL{600, 600};
  f->xform = EngCreateXform(transform);
  XFORMOBJ_iGetXform(f->xform, &f->matrix);
  f->advance_scale = std::hypot(double(f->matrix.eM11), double(f->matrix.eM12));
  return &f.release()->fo;
}

// The font of a substitute face, named by its file as a face whose names cannot be read
// is: the font service lists no face of that name, so the driver draws its text in a
// fallback face.
FONTOBJ* substitute_font(std::unique_ptr<Font> f, const char* path, const XFORML* transform, uint32_t flags) {
  const std::u16string family = file_name(path);
  copy_name(f->ifi.familyName, family);
  copy_name(f->ifi.styleName, u"Regular");
  copy_name(f->ifi.faceName, family);
  f->ifi.usWinWeight = 400;
  f->ifi.fwdUnitsPerEm = kSubstituteUnitsPerEm;
  f->ifi.fwdWinAscender = int16_t(kSubstituteUnitsPerEm * 4 / 5);
  f->ifi.fwdWinDescender = int16_t(kSubstituteUnitsPerEm / 5);
  return finish_font(std::move(f), transform, flags);
}

// The font of a face file, its face opened once per file (a substitute for a face the file
// holds that FreeType cannot read); null when the file holds no such face or cannot be
// read. Throws std::bad_alloc out of memory.
FONTOBJ* create_font(const char* path, uint32_t face_index, const XFORML* transform, uint32_t flags) {
  auto f = std::make_unique<Font>();
  f->face = open_face(path, face_index);
  if (!f->face) return nullptr;
  const std::lock_guard<std::mutex> lock(f->face->mutex);
  FT_Face face = f->face->face.face;
  if (!face) return substitute_font(std::move(f), path, transform, flags);
  // A face whose family cannot be read (its name table cut off or damaged) is named by
  // its file, so that whoever reports it says which font it was.
  std::u16string family = windows_name(face, TT_NAME_ID_FONT_FAMILY, face->family_name);
  if (family.empty()) family = file_name(path);
  copy_name(f->ifi.familyName, family);
  copy_name(f->ifi.styleName, windows_name(face, TT_NAME_ID_FONT_SUBFAMILY, face->style_name));
  copy_name(f->ifi.faceName, family);
  const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
  f->ifi.usWinWeight = os2 ? os2->usWeightClass : (face->style_flags & FT_STYLE_FLAG_BOLD) ? 700 : 400;
  const SfntUnits strikes = sfnt_units(face);
  f->ifi.fwdUnitsPerEm = face->units_per_EM ? face->units_per_EM : strikes.units_per_em ? strikes.units_per_em : 1000;
  f->ifi.fwdWinAscender = int16_t(strikes.units_per_em ? strikes.ascender : face->ascender);
  f->ifi.fwdWinDescender = int16_t(-(strikes.units_per_em ? strikes.descender : face->descender));
  f->ifi.fsSelection = os2 ? os2->fsSelection : 0;
  return finish_font(std::move(f), transform, flags);
}

}  // namespace

extern "C" {

ENGINE_API FONTOBJ* EngHostCreateFont(const char* path, uint32_t face_index,
                                     const XFORML* transform, uint32_t flags) {
  if (!path) return nullptr;
  // Out of memory, no font is made (null, as for a file FreeType cannot read): a face half
  // loaded is never handed out, and no exception leaves the engine.
  try {
    return create_font(path, face_index, transform, flags);
  } catch (const std::bad_alloc&) {
    errno = ENOMEM;
    return nullptr;
  }
}

static STROBJ* create_string(FONTOBJ* font, const char16_t* text, uint32_t count, const POINTL* positions,
                             int glyph_indices, int all_at_once, uint32_t batch);
static STROBJ* lay_out_string(FONTOBJ* font, const char16_t* text, uint32_t count, int32_t x, int32_t y,
                              int glyph_indices, int all_at_once, uint32_t batch);

// Out of memory no string is made (null); no exception leaves the engine.
ENGINE_API STROBJ* EngHostCreateString(FONTOBJ* font, const char16_t* text, uint32_t count,
                                       const POINTL* positions, int glyph_indices,
                                       int all_at_once, uint32_t batch) {
  try {
    return create_string(font, text, count, positions, glyph_indices, all_at_once, batch);
  } catch (const std::bad_alloc&) {
    errno = ENOMEM;
    return nullptr;
  }
}

ENGINE_API STROBJ* EngHostLayOutString(FONTOBJ* font, const char16_t* text, uint32_t count,
                                       int32_t x, int32_t y, int glyph_indices, int all_at_once,
                                       uint32_t batch) {
  try {
    return lay_out_string(font, text, count, x, y, glyph_indices, all_at_once, batch);
  } catch (const std::bad_alloc&) {
    errno = ENOMEM;
    return nullptr;
  }
}

ENGINE_API void EngHostDeleteFont(FONTOBJ* font) { delete font_of(font); }

ENGINE_API uint32_t EngHostGlyphOf(FONTOBJ* font, uint32_t character) {
  return font ? glyph_of(*font_of(font), character) : 0;
}

ENGINE_API int32_t EngHostGlyphAdvance(FONTOBJ* font, uint32_t glyph) {
  if (!font) return 0;
  Font* f = font_of(font);
  float advance = 0;
  if (!unscaled_advance(*f, glyph, &advance)) return 0;
  return pixel_advance(*f, advance);
}

ENGINE_API IFIMETRICS* FONTOBJ_pifi(FONTOBJ* font) { return font ? &font_of(font)->ifi : nullptr; }

ENGINE_API uint32_t FONTOBJ_cGetGlyphs(FONTOBJ* font, uint32_t /*mode*/, uint32_t count,
                                       uint32_t* glyphs, void** glyph_data) {
  if (!font || count != 1 || !glyphs || !glyph_data) return 0;
  Font* f = font_of(font);
  float advance = 0;
  if (!unscaled_advance(*f, glyphs[0], &advance)) return 0;
  const double pixels = double(advance) * f->advance_scale;
  f->glyph_data = GLYPHDATA{glyphs[0], FIX(saturated(std::round(pixels * 16.0)))};
  *glyph_data = &f->glyph_data;
  return 1;
}

ENGINE_API XFORMOBJ* FONTOBJ_pxoGetXform(FONTOBJ* font) {
  return font ? font_of(font)->xform : nullptr;
}

ENGINE_API const char* EngHostFontTrouble(FONTOBJ* font) {
  if (!font || font_of(font)->face->trouble.empty()) return nullptr;
  return font_of(font)->face->trouble.c_str();
}

ENGINE_API FD_GLYPHSET* FONTOBJ_pfdg(FONTOBJ* font) {
  return font ? &font_of(font)->face->glyphset : nullptr;
}

static STROBJ* create_string(FONTOBJ* font, const char16_t* text, uint32_t count,
                             const POINTL* positions, int glyph_indices,
                             int all_at_once, uint32_t batch) {
  if ((count && (!text || !positions)) || (!glyph_indices && !font)) return nullptr;
  std::unique_ptr<String> s = new_string(text, count, all_at_once, batch);
  Box box;
  if (font) {
    Font& f = *font_of(font);
    const CellTerms terms(f);
    // One hold of the face's lock for the string's glyphs and cells.
    const std::lock_guard<std::mutex> lock(f.face->mutex);
    for (uint32_t i = 0; i < count; ++i) {
      GLYPHPOS& g = s->positions[i];
      g.hg = glyph_indices ? text[i] : glyph_of_locked(*f.face, text[i]);
      g.ptl = positions[i];
      float advance = 0;
      unscaled_advance_locked(*f.face, g.hg, &advance);
      add_glyph_cell(terms, g, advance, box);
    }
  } else {
    for (uint32_t i = 0; i < count; ++i) {
      GLYPHPOS& g = s->positions[i];
      g.hg = text[i];
      g.ptl = positions[i];
      box.add(float(g.ptl.x), float(g.ptl.y));
    }
  }
  return finish_string(std::move(s), glyph_indices, false, box);
}

static STROBJ* lay_out_string(FONTOBJ* font, const char16_t* text, uint32_t count,
                              int32_t x, int32_t y, int glyph_indices, int all_at_once,
                              uint32_t batch) {
  if (!font || (count && !text)) return nullptr;
  std::unique_ptr<String> s = new_string(text, count, all_at_once, batch);
  Font& f = *font_of(font);
  const CellTerms terms(f);
  // The baseline's direction; an advance of no length runs along x.
  const double length = f.advance_scale;
  const double dx = length > 0 ? f.matrix.eM11 / length : 1, dy = length > 0 ? f.matrix.eM12 / length : 0;
  // The glyphs, their cells and their moves first, in one hold of the face's lock (a
  // lock per glyph cost more than the lookups it guarded); then the places, one after
  // another; then the cells' box. Short loops keep many glyphs in flight at once.
  std::vector<float>& cells = s->cells;
  std::vector<int32_t>& moves = s->moves;
  cells.assign(count, 0.0f);
  moves.assign(count, 0);
  {
    const std::lock_guard<std::mutex> lock(f.face->mutex);
    bool paired_or_selected = false;  // a surrogate or a variation selector is among the characters
    for (uint32_t i = 0; i < count; ++i) {
      GLYPHPOS& g = s->positions[i];
      const uint32_t unit = text[i];
      g.hg = glyph_indices ? unit : glyph_of_locked(*f.face, unit);
      if (unscaled_advance_locked(*f.face, g.hg, &cells[i])) moves[i] = pixel_advance(f, cells[i]);
      paired_or_selected |= (unit >= 0xD800 && unit <= 0xDFFF) || (unit >= 0xFE00 && unit <= 0xFE0F);
    }
    // A character advances at its first unit: a surrogate pair is one character, and a
    // variation selector takes no room.
    for (uint32_t i = 0; !glyph_indices && paired_or_selected && i < count; ++i) {
      uint32_t c = text[i];
      const uint32_t at = i;
      if (c >= 0xD800 && c <= 0xDBFF && i + 1 < count && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
        c = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00);
        float whole = 0;
        moves[at] = unscaled_advance_locked(*f.face, glyph_of_locked(*f.face, c), &whole) ? pixel_advance(f, whole) : 0;
        moves[i] = 0;
      }
      if ((c >= 0xFE00 && c <= 0xFE0F) || (c >= 0xE0100 && c <= 0xE01EF)) moves[at] = 0;
    }
  }
  double at_x = x, at_y = y;
  // Along a level baseline every glyph keeps the origin's y.
  const bool level = dy == 0;
  for (uint32_t i = 0; i < count; ++i) {
    s->positions[i].ptl = POINTL{int32_t(round_to_long(at_x)), level ? y : int32_t(round_to_long(at_y))};
    at_x += double(moves[i]) * dx;
    at_y += double(moves[i]) * dy;
  }
  Box box;
  if (level && terms.m.eM12 == 0 && terms.m.eM21 == 0 && count > 0) {
    // Upright text: every cell spans the same rows, from the ascender to the descender,
    // so only the columns its origins and ends reach are compared.
    float left = float(s->positions[0].ptl.x), right = left;
    for (uint32_t i = 0; i < count; ++i) {
      const float start = float(s->positions[i].ptl.x), end = start + cells[i] * terms.m.eM11;
      left = std::min({left, start, end});
      right = std::max({right, start, end});
    }
    box.add(left, float(y) + terms.top_y);
    box.add(right, float(y) + terms.bottom_y);
  } else {
    for (uint32_t i = 0; i < count; ++i) add_glyph_cell(terms, s->positions[i], cells[i], box);
  }
  return finish_string(std::move(s), glyph_indices, true, box);
}

ENGINE_API void EngHostDeleteString(STROBJ* string) {
  if (!string) return;
  spare_string.Keep(std::unique_ptr<String>(string_of(string)));
}

ENGINE_API void STROBJ_vEnumStart(STROBJ* string) {
  if (string) string_of(string)->enum_pos = 0;
}

ENGINE_API int STROBJ_bEnum(STROBJ* string, uint32_t* count, GLYPHPOS** positions) {
  String* s = string ? string_of(string) : nullptr;
  if (!s || !count || !positions) return 0;
  const size_t step = s->all_at_once ? s->positions.size() : s->batch;
  const size_t n = std::min(step, s->positions.size() - s->enum_pos);
  *count = uint32_t(n);
  *positions = n ? s->positions.data() + s->enum_pos : nullptr;
  s->enum_pos += n;
  return s->enum_pos < s->positions.size() ? 1 : 0;
}

}  // extern "C"
