// Outlines, metrics and glyph names through FreeType.
#include "programs/outline/ctype1_parser.h"
#include "programs/tables/standard_tables.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SYSTEM_H
#include FT_TYPE1_TABLES_H

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>

#include "programs/font_file.h"

namespace zuf {

// The file a face is read from: FreeType reads it through the font reader, which opened it
// through the gate, so a failed open or read keeps the system's reason as every font file's
// does, and only the bytes FreeType asks for are held.
struct CType1Parser::FaceStream {
  // FreeType reads the face through this reader for as long as the face is open. The destructor
  // finishes the face in its body, so this is done before the members, this reader among them, are
  // destroyed.
  CFS_FontFile file;
  // The path constructor sets its size, read callback and descriptor, and resets pos before each
  // face is opened.
  FT_StreamRec stream{};
  int systemError = 0;  // why the system could not open or read the file; 0 if it could
};

namespace {

// FreeType opens native paths; the font service also hands out paths with '\'.
std::string NativePath(const char* path) {
  // A null path becomes an empty string.
  std::string p(path ? path : "");
  for (char& c : p)
    if (c == '\\') c = '/';
  return p;
}

// FreeType's read of `count` bytes at `offset` (a seek alone when `count` is 0, which
// answers 0 when it may be done): the bytes read, 0 when the reader failed. No exception
// may cross FreeType.
unsigned long ReadFaceBytes(FT_Stream stream, unsigned long offset, unsigned char* buffer, unsigned long count) {
  auto* face = static_cast<CType1Parser::FaceStream*>(stream->descriptor.pointer);
  // A seek to any offset from 0 to size answers 0; a seek past the end answers 1, which FreeType
  // takes as a failure.
  if (count == 0) return offset > stream->size ? 1 : 0;
  if (offset >= stream->size) return 0;
  // A read that reaches the end is cut short instead of failing: size 100, offset 90 and count 20
  // give n 10, and 10 is returned.
  const unsigned long n = std::min(count, stream->size - offset);
  try {
    face->file.Seek(static_cast<int64_t>(offset));
    face->file.ReadBytes(buffer, 1, n);
    return n;
  } catch (...) {
    // A file that ended early is damaged, not unreadable: the reader keeps error 0 for it.
    if (!face->systemError) face->systemError = LastFontFileFault().error;
    return 0;
  }
}

}  // namespace

CType1Parser::CType1Parser(const char* file, const char* family, int faceIndex)
    : stream_(std::make_unique<FaceStream>()) {
  FaceStream& s = *stream_;
  s.file.SetByteMode(true);
  if (!s.file.Open(NativePath(file).c_str())) {
    // No library is made, so HasFace stays false and SystemError carries the open's reason.
    s.systemError = LastFontFileFault().error;
    return;
  }
  try {
    // Length throws on failure, but the constructor reports failure through SystemError, so the
    // exception is caught here.
    s.stream.size = static_cast<unsigned long>(s.file.Length());
  } catch (...) {
    s.systemError = LastFontFileFault().error;
    return;
  }
  // The callback finds the reader again through this pointer. s lives on the heap behind stream_,
  // so the address holds while the parser exists.
  s.stream.descriptor.pointer = &s;
  s.stream.read = ReadFaceBytes;
  // A null library_ tells the destructor not to call FT_Done_FreeType.
  if (FT_Init_FreeType(&library_) != 0) {
    library_ = nullptr;
    return;
  }
  // Each face of a collection is opened in turn from the one stream, read from its start.
  auto open_face = [&](FT_Long index) {
    // Every face opening starts the stream at 0, whatever an earlier face left in pos.
    s.stream.pos = 0;
    FT_Open_Args args{};
    args.flags = FT_OPEN_STREAM;
    args.stream = &s.stream;
    // face_ is nulled on failure, so HasFace and the destructor see no face.
    if (FT_Open_Face(library_, &args, index, &face_) != 0) face_ = nullptr;
    return face_ != nullptr;
  };
  // An explicit index opens only that face, and the family is not checked.
  if (faceIndex >= 0) {
    open_face(faceIndex);
    return;
  }
  // Face 0 stays when it alone could be opened or when no family is given.
  if (!open_face(0) || !family || !*family) return;
  // The face count is read once, from face 0.
  FT_Long faces = face_->num_faces;
  for (FT_Long i = 1; i < faces; ++i) {
    // Each pass checks the face opened last before replacing it. With three faces and a match on
    // face 1, i = 1 finds face 0 wrong and opens face 1, then i = 2 finds face 1 right and
    // returns. Without a match, the last face stays open unchecked.
    if (face_->family_name && std::strcmp(face_->family_name, family) == 0) return;
    FT_Done_Face(face_);
    face_ = nullptr;
    // A face that fails to open ends the search with no face.
    if (!open_face(i)) return;
  }
}

// stream_ is null for a parser made from memory, which answers 0.
int CType1Parser::SystemError() const { return stream_ ? stream_->systemError : 0; }

CType1Parser::CType1Parser(std::vector<uint8_t> sfnt, int faceIndex) : memory_(std::move(sfnt)) {
  if (FT_Init_FreeType(&library_) != 0) {
    library_ = nullptr;
    return;
  }
  // FreeType reads memory_'s buffer in place, so the vector must not be resized while the face is
  // open. The destructor finishes the face before memory_ is destroyed.
  if (FT_New_Memory_Face(library_, memory_.data(), static_cast<FT_Long>(memory_.size()), faceIndex, &face_) != 0)
    face_ = nullptr;
}

CType1Parser::~CType1Parser() {
  if (face_) FT_Done_Face(face_);
  if (library_) FT_Done_FreeType(library_);
}

uint32_t CType1Parser::GetCharIndex(uint32_t c) const {
  return face_ ? FT_Get_Char_Index(face_, c) : 0;
}

int CType1Parser::LoadGlyph(uint32_t glyph, bool vertical) {
  // Clearing the segment list and setting the first contour's start back to point 0 lets
  // DecomposeContour begin on the new glyph.
  types_.clear();
  points_.clear();
  nextSegment_ = nextPoint_ = 0;
  nextContourFirst_ = 0;
  if (!face_) return FT_Err_Invalid_Face_Handle;
  // A vertical load is tried once, and its error is returned as it is.
  if (vertical) return FT_Load_Glyph(face_, glyph, FT_LOAD_NO_SCALE | FT_LOAD_VERTICAL_LAYOUT);
  int err = FT_Load_Glyph(face_, glyph, FT_LOAD_NO_SCALE);
  // A failed horizontal load is tried once more with FT_LOAD_IGNORE_GLOBAL_ADVANCE_WIDTH, and the
  // second error is the one returned.
  if (err) err = FT_Load_Glyph(face_, glyph, FT_LOAD_NO_SCALE | FT_LOAD_IGNORE_GLOBAL_ADVANCE_WIDTH);
  return err;
}

int CType1Parser::GetFontBBox(int32_t& xMin, int32_t& yMin, int32_t& xMax, int32_t& yMax) const {
  // Without a face the outputs are left as they were, and 0 is still returned.
  if (!face_) return 0;
  xMin = static_cast<int32_t>(face_->bbox.xMin);
  yMin = static_cast<int32_t>(face_->bbox.yMin);
  xMax = static_cast<int32_t>(face_->bbox.xMax);
  yMax = static_cast<int32_t>(face_->bbox.yMax);
  return 0;
}

int CType1Parser::GetGlyphMetrics(PfbGlyphMetrics& m) const {
  if (!face_) return 0;
  // These are the metrics of the glyph loaded last, in font units, since LoadGlyph never scales.
  const FT_Glyph_Metrics& g = face_->glyph->metrics;
  m.width = static_cast<int32_t>(g.width);
  m.height = static_cast<int32_t>(g.height);
  m.horiBearingX = static_cast<int32_t>(g.horiBearingX);
  m.horiBearingY = static_cast<int32_t>(g.horiBearingY);
  m.horiAdvance = static_cast<int32_t>(g.horiAdvance);
  m.vertBearingX = static_cast<int32_t>(g.vertBearingX);
  m.vertBearingY = static_cast<int32_t>(g.vertBearingY);
  m.vertAdvance = static_cast<int32_t>(g.vertAdvance);
  return 0;
}

int CType1Parser::GetContourCount() const {
  return face_ && face_->glyph ? face_->glyph->outline.n_contours : 0;
}

int CType1Parser::DecomposeContour(int k) {
  types_.clear();
  points_.clear();
  nextSegment_ = nextPoint_ = 0;
  if (k < 0 || k >= GetContourCount()) return 1;
  const FT_Outline& o = face_->glyph->outline;
  // A contour starts one past the previous contour's last point, kept in nextContourFirst_. After
  // LoadGlyph, contours must therefore be asked for in the order 0, 1, 2, ...
  int first = nextContourFirst_;
  int last = o.contours[k];
  // Rejects contour ends that lie past the outline's points or before the start.
  if (first < 0 || last >= o.n_points || first > last) return -1;
  auto at = [&](int i) { return Point{static_cast<int32_t>(o.points[i].x), static_cast<int32_t>(o.points[i].y)}; };
  auto tag = [&](int i) { return FT_CURVE_TAG(o.tags[i]); };
  auto middle = [](Point a, Point b) { return Point{(a.x + b.x) / 2, (a.y + b.y) / 2}; };

  Point start = at(first);
  int limit = last;
  int i = first;  // the point before the next one to visit
  // A contour may not begin on a cubic control point.
  if (tag(first) == FT_CURVE_TAG_CUBIC) return -1;
  // An off-curve first point needs an on-curve start elsewhere: the last point when it is on the
  // curve (limit then keeps it out of the loop), else the midpoint of the last and first points. i
  // steps back so the loop also visits the first point. Example: with first (0,0) off and last
  // (10,0) on, start is (10,0) and the loop runs from the first point to last - 1.
  if (tag(first) == FT_CURVE_TAG_CONIC) {
    if (tag(last) == FT_CURVE_TAG_ON) {
      start = at(last);
      --limit;
    } else {
      start = middle(at(first), at(last));
    }
    --i;
  }
  // Each segment keeps its own start (the previous segment's end) before its points.
  Point current = start;
  // Each segment is stored as its type plus its start point and the rest, so a line has 2 points,
  // a conic 3 and a cubic 4, the counts NextSegment reads back.
  auto add = [&](int32_t type, std::initializer_list<Point> rest) {
    types_.push_back(type);
    points_.push_back(current);
    points_.insert(points_.end(), rest.begin(), rest.end());
    current = *(rest.end() - 1);
  };
  bool closed = false;
  while (i < limit && !closed) {
    ++i;
    int t = tag(i);
    if (t == FT_CURVE_TAG_ON) {
      add(FS_SEGMENT_LINE, {at(i)});
    } else if (t == FT_CURVE_TAG_CONIC) {
      Point control = at(i);
      // Two conic controls in a row imply an on-curve point between them. Control (0,0) followed
      // by control (10,20) gives a segment ending at (5,10), and (10,20) becomes the next control.
      for (;;) {
        if (i < limit) {
          ++i;
          Point p = at(i);
          if (tag(i) == FT_CURVE_TAG_ON) {
            add(FS_SEGMENT_CONIC, {control, p});
            break;
          }
          if (tag(i) != FT_CURVE_TAG_CONIC) return -1;
          Point mid = middle(control, p);
          add(FS_SEGMENT_CONIC, {control, mid});
          control = p;
          continue;
        }
        // Points ran out with a control pending, so the curve closes on start.
        add(FS_SEGMENT_CONIC, {control, start});
        closed = true;
        break;
      }
    } else {
      // Cubic controls must come in pairs, and a lone one rejects the contour.
      if (i + 1 > limit || tag(i + 1) != FT_CURVE_TAG_CUBIC) return -1;
      Point c1 = at(i), c2 = at(i + 1);
      i += 2;
      // When the pair's end point lies past limit, the curve closes on start.
      if (i <= limit) {
        add(FS_SEGMENT_CUBIC, {c1, c2, at(i)});
      } else {
        add(FS_SEGMENT_CUBIC, {c1, c2, start});
        closed = true;
      }
    }
  }
  // A contour not already closed by a curve ends with a line from its last point back to start.
  if (!closed) add(FS_SEGMENT_LINE, {start});
  // Only a successful pass moves the next contour's start.
  nextContourFirst_ = last + 1;
  return 0;
}

int CType1Parser::NextSegment(int32_t& type, int32_t* xy) {
  // Answers 0 once every stored segment has been handed out.
  if (nextSegment_ >= types_.size()) return 0;
  type = types_[nextSegment_++];
  // A type that is neither a line nor a conic is read as a cubic with 4 points, so xy must hold 8
  // values.
  std::size_t n = type == FS_SEGMENT_LINE ? 2 : (type == FS_SEGMENT_CONIC ? 3 : 4);
  for (std::size_t p = 0; p < n; ++p) {
    xy[2 * p] = points_[nextPoint_ + p].x;
    xy[2 * p + 1] = points_[nextPoint_ + p].y;
  }
  nextPoint_ += n;
  return 1;
}

int CType1Parser::FillGlyfInfo(FS_TYPE1_GLYF_INFO& info) {
  constexpr int32_t kStep = 10;
  int contours = GetContourCount();
  info = FS_TYPE1_GLYF_INFO{};
  if (contours <= 0) return 0;
  // calloc leaves each contour with null segments and a count and capacity of zero, so the first
  // realloc starts from null.
  info.contours = static_cast<FS_OUTLINE_CONTOUR*>(std::calloc(static_cast<std::size_t>(contours), sizeof(FS_OUTLINE_CONTOUR)));
  if (!info.contours) return 1;
  info.contourCount = contours;
  for (int k = 0; k < contours; ++k) {
    // Contours are decomposed in ascending k, the order DecomposeContour needs.
    if (DecomposeContour(k) != 0) continue;  // an unreadable contour stays empty
    FS_OUTLINE_CONTOUR& c = info.contours[k];
    int32_t type = 0;
    int32_t xy[8] = {};
    while (NextSegment(type, xy)) {
      if (c.count == c.capacity) {
        std::size_t grown = static_cast<std::size_t>(c.capacity + kStep);
        void* p = std::realloc(c.segments, grown * sizeof(FS_OUTLINE_SEGMENT));
        // Running out of memory returns 1 with what was filled kept in info. FreeType1GlyfInfo
        // frees it, since untouched contours have null segments.
        if (!p) return 1;
        c.segments = static_cast<FS_OUTLINE_SEGMENT*>(p);
        c.capacity += kStep;
      }
      FS_OUTLINE_SEGMENT& s = c.segments[c.count++];
      // Zeroing clears the unused point slots of lines and conics.
      s = FS_OUTLINE_SEGMENT{};
      s.type = type;
      int n = type == FS_SEGMENT_LINE ? 2 : (type == FS_SEGMENT_CONIC ? 3 : 4);
      for (int p = 0; p < n; ++p) {
        s.x[p] = xy[2 * p];
        s.y[p] = xy[2 * p + 1];
      }
    }
  }
  return 0;
}

int CType1Parser::GetGlyphCount() {
  // The count is kept as GetCharCodeOfGlyph's bound.
  glyphCount_ = face_ ? static_cast<int>(face_->num_glyphs) : 0;
  return glyphCount_;
}

int CType1Parser::GetFaceGlyphCount() const { return face_ ? static_cast<int>(face_->num_glyphs) : 0; }

int CType1Parser::GetUnicodeMap(UnicodeGlyphPair* pairs, int capacity) const {
  if (!face_ || !face_->charmap || !pairs) return 1;
  int n = 0;
  FT_UInt glyph = 0;
  // Codes come in ascending order, a glyph of 0 from FreeType ends the map, and at most capacity
  // pairs are written.
  for (FT_ULong c = FT_Get_First_Char(face_, &glyph); glyph != 0 && n < capacity;
       c = FT_Get_Next_Char(face_, c, &glyph))
    pairs[n++] = UnicodeGlyphPair{static_cast<int32_t>(c), static_cast<int32_t>(glyph)};
  return 0;
}

int CType1Parser::GetGlyphName(uint32_t glyph, char name[64]) const {
  name[0] = 0;
  if (!face_) return FT_Err_Invalid_Face_Handle;
  return FT_Get_Glyph_Name(face_, glyph, name, 64);
}

uint32_t CType1Parser::GetCharCodeOfGlyph(int glyph) {
  // glyphCount_ is set only by GetGlyphCount, so before that runs only glyph 0 gets past this
  // check. The scan returns the lowest code mapped to the glyph, or 0 when there is none.
  if (!face_ || glyph < 0 || glyph > glyphCount_) return 0;
  FT_UInt g = 0;
  for (FT_ULong c = FT_Get_First_Char(face_, &g); g != 0; c = FT_Get_Next_Char(face_, c, &g))
    if (g == static_cast<FT_UInt>(glyph)) return static_cast<uint32_t>(c);
  return 0;
}

// The name the program's built-in encoding gives a code: the entry of its own encoding
// array, or for a program that uses StandardEncoding the standard name of a glyph it has.
bool CType1Parser::EncodingName(FT_UInt code, char name[64]) const {
  // The name is cleared first, so a false answer leaves it empty.
  name[0] = 0;
  FT_Long type = 0;
  if (!face_ || FT_Get_PS_Font_Value(face_, PS_DICT_ENCODING_TYPE, 0, &type, sizeof type) < 0) return false;
  if (type == T1_ENCODING_TYPE_STANDARD) {
    const char* standard = code < 256 ? StandardEncodingName(static_cast<uint8_t>(code)) : nullptr;
    // A standard name counts only when the face has a glyph of that name, and codes past 255 have
    // none.
    if (!standard || FT_Get_Name_Index(face_, standard) == 0) return false;
    std::strncpy(name, standard, 63);
    name[63] = 0;
    return true;
  }
  if (type != T1_ENCODING_TYPE_ARRAY) return false;
  // The entry is copied straight into name. A result of 0 or less, or a .notdef entry, answers
  // false.
  if (FT_Get_PS_Font_Value(face_, PS_DICT_ENCODING_ENTRY, code, name, 64) <= 0) return false;
  name[63] = 0;
  return std::strcmp(name, ".notdef") != 0;
}

int CType1Parser::GetEncodingCount() const {
  int count = 0;
  // Counts the codes 0..255 that EncodingName names, the same test GetEncoding applies.
  for (FT_UInt code = 0; code < 256; ++code) {
    char name[64];
    if (EncodingName(code, name)) ++count;
  }
  return count;
}

int CType1Parser::GetEncoding(GlyphNameRecord* records, int capacity) const {
  if (!face_ || !records) return 1;
  int n = 0;
  // Stops at capacity, and answers 1 when no record was written.
  for (FT_UInt code = 0; code < 256 && n < capacity; ++code) {
    char name[64];
    if (!EncodingName(code, name)) continue;
    records[n].code = static_cast<int32_t>(code);
    // Copies all 64 bytes, the terminator included.
    std::memcpy(records[n].name, name, sizeof name);
    ++n;
  }
  return n ? 0 : 1;
}

uint32_t CType1Parser::GetGlyphOfCode(int code) const {
  char name[64];
  // Goes from code to encoding name to glyph index, and gives 0 when any step finds nothing.
  if (code < 0 || code > 255 || !EncodingName(static_cast<FT_UInt>(code), name)) return 0;
  return GetNameIndex(name);
}

uint32_t CType1Parser::GetNameIndex(const char* name) const {
  return face_ ? FT_Get_Name_Index(face_, name) : 0;
}

int CType1Parser::GetGlyphNames(GlyphNameRecord* records, int capacity) const {
  // Faces without glyph names answer 1 and write nothing.
  if (!records || !face_ || !FT_HAS_GLYPH_NAMES(face_)) return 1;
  int n = static_cast<int>(face_->num_glyphs);
  if (n > capacity) n = capacity;
  for (int g = 0; g < n; ++g) {
    records[g].code = 0;
    // These records carry code 0, and FreeType cuts names that do not fit the 64 bytes.
    FT_Get_Glyph_Name(face_, static_cast<FT_UInt>(g), records[g].name, 64);
  }
  return 0;
}

}  // namespace zuf
