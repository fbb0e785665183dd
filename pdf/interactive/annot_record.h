// The records of annotations while they are defined and until they are written: the
// common entries, the link data, the annotations of pages kept open for later links and
// the two ends of keyed links.
#pragma once

#include <array>
#include <cmath>
#include <memory>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <string_view>
#include <vector>

#include "core/document_options.h"
#include "core/object_writer.h"
#include "docforge.h"

namespace docforge {

// The kind given to pl_Annot_Bgn; its name is the /Subtype.
enum AnnotKind : uint32_t {
  kAnnotLink = 0,
  kAnnotText = 1,
  kAnnotSound = 2,
  kAnnotMovie = 3,
  kAnnotStamp = 4,
  kAnnotLine = 5,
  kAnnotSquare = 6,
  kAnnotCircle = 7,
  kAnnotStrikeOut = 8,
  kAnnotHighlight = 9,
  kAnnotUnderline = 10,
  kAnnotInk = 11,
  kAnnotFileAttachment = 12,
  kAnnotFreeText = 13,
  kAnnotPopup = 14,
  kAnnotSquiggly = 15,
  kAnnotPolyLine = 16,
  kAnnotPolygon = 17,
  kAnnotCaret = 18,
};
inline constexpr uint32_t kAnnotKindCount = 19;
// A form text field's widget; begun by pl_AcroForm_Bgn only.
inline constexpr uint32_t kAnnotTextField = 19;

// "Link", "Text", ... "Caret"; null outside the table.
const char* AnnotKindName(uint32_t kind);
// The lowest version level that has the kind (Squiggly PDF 1.4; PolyLine, Polygon and
// Caret PDF 1.5).
int32_t AnnotKindLevel(uint32_t kind);

struct BorderStyle {
  uint32_t style = 0;  // index into "SDBIU"
  float width = 0;
  std::vector<float> dashes;
  float phase = 0;
};

// The entries every annotation dictionary has.
struct AnnotCommon {
  std::array<float, 4> rect{};  // x1 y1 x2 y2 in PDF space
  uint32_t color_space = 0;     // 0 none, else RGB
  std::array<float, 4> color{};
  BorderStyle border;
  std::u16string contents;
  int32_t flags = 0;
  int32_t highlight = 0;  // 0 none, 1 N, 2 O, 3 P

  // Four zeros (within 10^-3), the record's own until one is given, are no rectangle.
  bool HasRect() const {
    for (float v : rect)
      if (!(std::fabs(v) < 1e-3f)) return true;
    return false;
  }
};

// The refusal of a link without a rectangle, after "Parameter type is : ": such a link
// covers nothing a reader could click.
inline constexpr std::u16string_view kLinkWithoutRect =
    u"Rect: a link has no rectangle (pl_Annot_SetCommData not called, or given 0 0 0 0), so nothing on the page "
    u"could be clicked: give its rectangle with pl_Annot_SetCommData";

// What a link does.
enum LinkType : uint32_t {
  kLinkNone = 0,          // no link call was made
  kLinkKeyed = 1,         // one end of a pair that meets by a key
  kLinkNoAction = 2,
  kLinkNamedDest = 3,
  kLinkExplicitDest = 4,
  kLinkRemoteFile = 5,
  kLinkRemoteNamed = 6,
  kLinkRemoteExplicit = 7,
  kLinkLaunch = 8,
  kLinkUri = 9,
};

enum LinkRole : uint32_t { kLinkSource = 1, kLinkDestination = 2 };

inline constexpr size_t kLinkByteTextMax = 255;

struct LinkRecord {
  uint32_t type = kLinkNone;
  uint32_t role = 0;
  std::u16string source_key;
  std::u16string dest_key;
  Destination key_dest;
  std::string name;  // named destination in this document
  Destination dest;
  std::u16string text;  // the file to launch or the URI
  int32_t launch_new_window = 0;  // 1 false, 2 true, other values nothing
  std::string remote_file;        // 8-bit path
  int32_t remote_new_window = 0;  // 0 nothing, 1 false, other values true
  std::string remote_name;
  Destination remote_dest;

  // A destination end writes no annotation and is left out of /Annots.
  bool IsDestinationEnd() const { return type == kLinkKeyed && role == kLinkDestination; }
};

// The markup entries: title, subject, opacity and the popup annotation attached.
struct AnnotPopupPart {
  std::array<float, 4> rect{};
  bool open = false;
  bool has_popup = false;
  std::u16string title;
  std::u16string subject;
  float opacity = 1.0f;
  uint32_t markup_flags = 0;  // bit 0: the opacity is written
};

// An RGB colour that is written only when it was given.
struct OptionalColor {
  bool given = false;
  std::array<float, 3> c{};
};

// A text box's drawn form and the font its resources name: "/Font << ... >>" and the
// first font's key ("/F0").
struct TextBoxAppearance {
  ObjectRef form;
  std::string font_entries;
  std::string font_name;
};

// The kind data of every annotation kind but links; each kind uses its own fields.
struct AnnotKindData {
  bool data_set = false;  // the kind's set call was made
  std::string icon;       // Text, Stamp, FileAttachment, Sound
  std::array<float, 4> line{};
  std::array<float, 4> rect_diff{};
  OptionalColor interior;
  int32_t start_ending = 0, end_ending = 0;
  int32_t effect_style = 0;
  float effect_intensity = 0;
  BorderStyle border;          // PolyLine, Polygon
  std::vector<float> points;   // PolyLine, Polygon: x y pairs
  int32_t caret_symbol = 0;
  std::vector<std::array<float, 8>> quads;
  std::vector<std::vector<float>> strokes;  // Ink
  std::array<float, 4> popup_rect{};        // a popup of its own
  bool popup_open = false;
  std::u16string popup_text;
  std::string path;  // attachment, outside sound, movie (8-bit)
  // Sound.
  uint32_t sound_mode = 0, compression = 0, channels = 0, bits = 0, encoding = 0;
  float rate = 0;
  std::vector<uint8_t> samples;
  // Movie.
  float aspect[2] = {0, 0};
  int32_t rotation = 0, play_mode = 0;
  bool poster = false, show_controls = false, synchronous = false, activation = false,
       activation_dict = false;
  float start = 0, duration = 0, movie_rate = 0, volume = 0, scale[2] = {0, 0};
  // Text field.
  OptionalColor border_color, background_color;
  std::u16string field_name, user_name, mapping_name, value;
  uint32_t field_flags = 0;
  int32_t quadding = 0, max_length = 0;
  TextBoxAppearance look;  // the form of a text field or free text
  // The font of a text field or free text; quadding aligns their lines.
  FontRequest font{};
};

struct AnnotRecord {
  uint32_t kind = kAnnotLink;
  AnnotCommon common;
  AnnotPopupPart popup;
  std::vector<ObjectRef> references;  // what the page's /Annots lists for it
  LinkRecord* link = nullptr;         // a slot of a link table (links only)
  // Null for links, and for a kind that the document's version does not have.
  std::unique_ptr<AnnotKindData> data;
  bool no_markup = false;  // the set call had no markup record
};

// A page closed with the keep flag: its /Annots array object waits for the links added
// later and is written when the document closes.
struct KeptPageAnnots {
  ObjectRef array;
  std::vector<ObjectRef> references;
  std::vector<AnnotRecord> records;  // added after the page was closed
};

// The source end of a keyed link, waiting for its destination.
struct LinkSourceEntry {
  int32_t page = 0;  // 1-based
  ObjectRef object;
  AnnotCommon common;
  std::u16string key;
  bool resolved = false;
};

// The keyed links' ends met so far, found by key: a document may pair a hundred thousand.
struct KeyedLinkEnds {
  std::vector<LinkSourceEntry> sources;  // in the order met
  // Key -> the sources met with it before any destination (indices into `sources`).
  std::unordered_map<std::u16string, std::vector<size_t>> waiting;
  // Key -> the first destination met with it.
  std::unordered_map<std::u16string, Destination> destinations;
};

}  // namespace docforge
