#include "strict_pdf_check.h"

#include <qpdf/Pipeline.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFExc.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <vector>

#include "content_rules.h"

namespace pptest {
namespace {

using strict::ColourSpace;
using strict::StreamKind;

// Bounds that keep the check finite on any file.
constexpr size_t kMaxFindings = 200;
constexpr size_t kMaxStreams = 20000;
constexpr size_t kMaxDecoded = size_t(64) << 20;
constexpr int kMaxSpaceDepth = 8;

class Findings {
 public:
  void Add(const std::string& line) {
    if (lines_.size() < kMaxFindings) lines_.push_back(line);
  }
  bool full() const { return lines_.size() >= kMaxFindings; }
  std::string Text() const {
    std::string out;
    for (const std::string& line : lines_) out += "[strict] " + line + "\n";
    return out;
  }

 private:
  std::vector<std::string> lines_;
};

std::string Id(QPDFObjGen og) { return std::to_string(og.getObj()) + " " + std::to_string(og.getGen()); }

// Whether `text` holds the decimal `value` at `pos`, moving `pos` past it.
bool ReadInteger(std::string_view text, size_t& pos, long long value) {
  const size_t start = pos;
  long long n = 0;
  while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9' && pos - start < 18) n = n * 10 + (text[pos++] - '0');
  return pos > start && n == value;
}

bool ReadWhite(std::string_view text, size_t& pos) {
  const size_t start = pos;
  while (pos < text.size() && strict::IsWhite(text[pos])) ++pos;
  return pos > start;
}

bool ReadKeyword(std::string_view text, size_t& pos, std::string_view keyword) {
  if (text.substr(pos, keyword.size()) != keyword) return false;
  const size_t end = pos + keyword.size();
  if (end < text.size() && !strict::IsWhite(text[end]) && !strict::IsDelimiter(text[end])) return false;
  pos = end;
  return true;
}

// The bytes of one stream object in the file: its data, and the whole of it up to its
// endstream.
struct StreamSpan {
  size_t data = 0, end = 0;
  QPDFObjGen og;
};

// The file-level checks qpdf is lenient about: each offset of the cross-reference section
// exactly at `N G obj`, each stream's /Length ending right before endstream, no object
// beginning inside another's stream, startxref exactly at the section.
void CheckLayout(QPDF& pdf, std::string_view bytes, Findings& findings) {
  std::vector<std::pair<size_t, QPDFObjGen>> offsets;
  std::vector<StreamSpan> streams;
  for (const auto& [og, entry] : pdf.getXRefTable()) {
    if (entry.getType() != 1) continue;
    const long long offset = entry.getOffset();
    if (offset < 0 || static_cast<unsigned long long>(offset) >= bytes.size()) {
      findings.Add("object " + Id(og) + ": offset " + std::to_string(offset) + " is outside the file");
      continue;
    }
    size_t pos = size_t(offset);
    offsets.emplace_back(pos, og);
    if (!ReadInteger(bytes, pos, og.getObj()) || !ReadWhite(bytes, pos) || !ReadInteger(bytes, pos, og.getGen()) ||
        !ReadWhite(bytes, pos) || !ReadKeyword(bytes, pos, "obj")) {
      findings.Add("object " + Id(og) + ": offset " + std::to_string(offset) + " is not at \"" + Id(og) + " obj\"");
      continue;
    }
    pos = strict::SkipFileObject(bytes, pos);
    if (pos == std::string_view::npos) {
      findings.Add("object " + Id(og) + ": malformed object");
      continue;
    }
    pos = strict::SkipSpace(bytes, pos);
    if (ReadKeyword(bytes, pos, "endobj")) continue;
    if (!ReadKeyword(bytes, pos, "stream")) {
      findings.Add("object " + Id(og) + ": value followed by neither endobj nor stream");
      continue;
    }
    if (bytes.substr(pos, 2) == "\r\n") pos += 2;
    else if (bytes.substr(pos, 1) == "\n") pos += 1;
    else findings.Add("object " + Id(og) + ": stream keyword not followed by CRLF or LF");
    QPDFObjectHandle length;
    try {
      length = pdf.getObjectByObjGen(og).getDict().getKey("/Length");
    } catch (const std::exception& e) {
      findings.Add("object " + Id(og) + ": " + e.what());
      continue;
    }
    if (!length.isInteger() || length.getIntValue() < 0) {
      findings.Add("object " + Id(og) + ": stream without an integer /Length");
      continue;
    }
    const unsigned long long n = static_cast<unsigned long long>(length.getIntValue());
    if (n > bytes.size() - pos) {
      findings.Add("object " + Id(og) + ": /Length " + std::to_string(n) + " runs past the end of the file");
      continue;
    }
    StreamSpan span{pos, pos + size_t(n), og};
    size_t end = span.end;
    if (bytes.substr(end, 2) == "\r\n") end += 2;
    else if (bytes.substr(end, 1) == "\n" || bytes.substr(end, 1) == "\r") end += 1;
    if (!ReadKeyword(bytes, end, "endstream")) {
      findings.Add("object " + Id(og) + ": /Length " + std::to_string(n) + " does not end right before endstream");
      continue;
    }
    span.end = end;
    streams.push_back(span);
    end = strict::SkipSpace(bytes, end);
    if (!ReadKeyword(bytes, end, "endobj")) findings.Add("object " + Id(og) + ": endstream not followed by endobj");
  }
  std::sort(streams.begin(), streams.end(), [](const StreamSpan& a, const StreamSpan& b) { return a.data < b.data; });
  for (const auto& [offset, og] : offsets) {
    auto after = std::upper_bound(streams.begin(), streams.end(), offset,
                                  [](size_t o, const StreamSpan& s) { return o < s.data; });
    if (after != streams.begin() && offset < std::prev(after)->end)
      findings.Add("object " + Id(og) + " begins inside the stream of object " + Id(std::prev(after)->og));
  }
  const size_t startxref = bytes.rfind("startxref");
  size_t pos = startxref == std::string_view::npos ? bytes.size() : strict::SkipSpace(bytes, startxref + 9);
  unsigned long long section = 0;
  const size_t digits = pos;
  while (pos < bytes.size() && bytes[pos] >= '0' && bytes[pos] <= '9' && pos - digits < 18) section = section * 10 + (bytes[pos++] - '0');
  if (pos == digits || section >= bytes.size()) {
    findings.Add("startxref does not give an offset in the file");
    return;
  }
  pos = size_t(section);
  const bool table = ReadKeyword(bytes, pos, "xref");
  bool stream = false;
  if (!table) {
    const size_t number = pos;
    while (pos < bytes.size() && bytes[pos] >= '0' && bytes[pos] <= '9') ++pos;
    stream = pos > number && ReadWhite(bytes, pos);
    const size_t generation = pos;
    while (pos < bytes.size() && bytes[pos] >= '0' && bytes[pos] <= '9') ++pos;
    stream = stream && pos > generation && ReadWhite(bytes, pos) && ReadKeyword(bytes, pos, "obj");
  }
  if (!table && !stream) findings.Add("startxref " + std::to_string(section) + " is not at xref or an object");
}

// Collects a stream's data decoded, up to a bound.
class Collect : public Pipeline {
 public:
  explicit Collect(std::string& out) : Pipeline("strict check", nullptr), out_(out) {}
  void write(unsigned char const* data, size_t len) override {
    if (len > kMaxDecoded - std::min(out_.size(), kMaxDecoded)) too_long = true;
    else out_.append(reinterpret_cast<const char*>(data), len);
  }
  void finish() override {}
  bool too_long = false;

 private:
  std::string& out_;
};

// Appends the decoded data of `stream` to `out`; false with a finding when it does not
// decode. Image codecs are left as they are unless `content` asks for the data itself.
bool Decode(QPDFObjectHandle stream, const std::string& label, std::string& out, Findings& findings,
            bool content = true) {
  Collect collect(out);
  bool attempted = false;
  const bool ok = stream.pipeStreamData(&collect, &attempted, 0, qpdf_dl_generalized);
  if (!ok || collect.too_long || (content && !attempted && stream.getDict().hasKey("/Filter"))) {
    findings.Add(label + ": stream " + Id(stream.getObjGen()) + " does not decode");
    return false;
  }
  return true;
}

// One family of colour spaces written as an array (or, for the device spaces, a name).
struct SpaceFamily {
  const char* name;
  int components;  // 0: from the space's own parameters
  bool sc_allowed;
};

constexpr SpaceFamily kSpaceFamilies[] = {
    {"/DeviceGray", 1, true}, {"/CalGray", 1, true},    {"/DeviceRGB", 3, true},  {"/CalRGB", 3, true},
    {"/Lab", 3, true},        {"/DeviceCMYK", 4, true}, {"/Indexed", 1, true},    {"/ICCBased", 0, false},
    {"/Separation", 1, false}, {"/DeviceN", 0, false},  {"/Pattern", 0, false},
};

ColourSpace SpaceOf(QPDFObjectHandle space, int depth) {
  ColourSpace result;
  if (depth > kMaxSpaceDepth) return result;
  QPDFObjectHandle family = space;
  if (space.isArray() && space.getArrayNItems() > 0) family = space.getArrayItem(0);
  if (!family.isName()) return result;
  const std::string name = family.getName();
  for (const SpaceFamily& f : kSpaceFamilies) {
    if (name != f.name) continue;
    result.components = f.components;
    result.sc_allowed = f.sc_allowed;
    if (name == "/Pattern") {
      result.pattern = true;
      if (space.isArray() && space.getArrayNItems() > 1)
        result.underlying = SpaceOf(space.getArrayItem(1), depth + 1).components;
    } else if (name == "/ICCBased" && space.isArray() && space.getArrayNItems() > 1) {
      QPDFObjectHandle stream = space.getArrayItem(1);
      QPDFObjectHandle n = stream.isStream() ? stream.getDict().getKey("/N") : QPDFObjectHandle::newNull();
      result.components = n.isInteger() ? int(n.getIntValue()) : -1;
    } else if (name == "/DeviceN" && space.isArray() && space.getArrayNItems() > 1) {
      QPDFObjectHandle names = space.getArrayItem(1);
      result.components = names.isArray() ? names.getArrayNItems() : -1;
    } else if (result.components == 0) {
      result.components = -1;
    }
    // A bare family name other than the device spaces and Pattern names no space.
    if (!space.isArray() && name != "/DeviceGray" && name != "/DeviceRGB" && name != "/DeviceCMYK" && name != "/Pattern")
      result.components = -1;
    return result;
  }
  return result;
}

class QpdfResources : public strict::ContentResources {
 public:
  explicit QpdfResources(QPDFObjectHandle resources) : resources_(resources) {}

  // A form drawn by Do, with the colour spaces it inherits there.
  struct Draw {
    QPDFObjectHandle form;
    strict::StartSpaces spaces;
  };

  void Drawn(std::string_view name, const ColourSpace& fill, const ColourSpace& stroke) const override {
    QPDFObjectHandle form = Entry("XObject", name);
    if (form.isStream() && form.getDict().getKey("/Subtype").isNameAndEquals("/Form") && draws_.size() < 1000)
      draws_.push_back({form, {fill, stroke}});
  }

  const std::vector<Draw>& draws() const { return draws_; }

  bool Defines(std::string_view category, std::string_view name) const override {
    return !Entry(category, name).isNull();
  }

  ColourSpace Space(std::string_view name) const override {
    QPDFObjectHandle space = Entry("ColorSpace", name);
    if (space.isNull()) return ColourSpace{};
    return SpaceOf(space, 0);
  }

  bool UncolouredPattern(std::string_view name) const override {
    QPDFObjectHandle pattern = Entry("Pattern", name);
    QPDFObjectHandle dict = pattern.isStream() ? pattern.getDict() : pattern;
    if (!dict.isDictionary()) return false;
    QPDFObjectHandle type = dict.getKey("/PatternType"), paint = dict.getKey("/PaintType");
    return type.isInteger() && type.getIntValue() == 1 && paint.isInteger() && paint.getIntValue() == 2;
  }

 private:
  QPDFObjectHandle Entry(std::string_view category, std::string_view name) const {
    QPDFObjectHandle resources = resources_;
    if (!resources.isDictionary()) return QPDFObjectHandle::newNull();
    QPDFObjectHandle group = resources.getKey("/" + std::string(category));
    if (!group.isDictionary()) return QPDFObjectHandle::newNull();
    return group.getKey("/" + std::string(name));
  }

  QPDFObjectHandle resources_;
  mutable std::vector<Draw> draws_;
};

bool IsOneOf(QPDFObjectHandle value, std::initializer_list<long long> allowed) {
  if (!value.isInteger()) return false;
  return std::find(allowed.begin(), allowed.end(), value.getIntValue()) != allowed.end();
}

bool IsNumberArray(QPDFObjectHandle value, int count) {
  if (!value.isArray() || (count >= 0 && value.getArrayNItems() != count)) return false;
  for (int i = 0; i < value.getArrayNItems(); ++i)
    if (!value.getArrayItem(i).isNumber()) return false;
  return true;
}

bool IsFunction(QPDFObjectHandle f) {
  QPDFObjectHandle dict = f.isStream() ? f.getDict() : f;
  return dict.isDictionary() && IsOneOf(dict.getKey("/FunctionType"), {0, 2, 3, 4});
}

// What each shading type needs beyond a colour space.
struct ShadingRule {
  int coords;          // numbers in /Coords, 0 for none
  bool function;       // /Function required
  bool mesh;           // a stream with bit widths and /Decode
  bool flag;           // /BitsPerFlag
  bool vertices_per_row;
};

constexpr ShadingRule kShadingRules[] = {
    {0, true, false, false, false},  // 1 function-based
    {4, true, false, false, false},  // 2 axial
    {6, true, false, false, false},  // 3 radial
    {0, false, true, true, false},   // 4 free-form triangle mesh
    {0, false, true, false, true},   // 5 lattice-form triangle mesh
    {0, false, true, true, false},   // 6 Coons patch mesh
    {0, false, true, true, false},   // 7 tensor-product patch mesh
};

// A shading dictionary (or mesh stream) against what its type needs.
void CheckShading(QPDFObjectHandle shading, const std::string& label, Findings& findings) {
  QPDFObjectHandle dict = shading.isStream() ? shading.getDict() : shading;
  if (!dict.isDictionary()) {
    findings.Add(label + ": not a shading dictionary");
    return;
  }
  QPDFObjectHandle type = dict.getKey("/ShadingType");
  if (!IsOneOf(type, {1, 2, 3, 4, 5, 6, 7})) {
    findings.Add(label + ": /ShadingType is not 1 to 7");
    return;
  }
  const ShadingRule& rule = kShadingRules[type.getIntValue() - 1];
  const ColourSpace space = SpaceOf(dict.getKey("/ColorSpace"), 0);
  if (space.components <= 0 || space.pattern) findings.Add(label + ": /ColorSpace is not a colour space a shading takes");
  QPDFObjectHandle function = dict.getKey("/Function");
  bool function_ok = IsFunction(function);
  if (function.isArray()) {
    function_ok = function.getArrayNItems() == space.components;
    for (int i = 0; i < function.getArrayNItems() && function_ok; ++i) function_ok = IsFunction(function.getArrayItem(i));
  }
  if (rule.function ? !function_ok : (!function.isNull() && !function_ok))
    findings.Add(label + ": /Function is not a function or one function per colour component");
  if (rule.coords > 0 && !IsNumberArray(dict.getKey("/Coords"), rule.coords))
    findings.Add(label + ": /Coords is not " + std::to_string(rule.coords) + " numbers");
  if (!rule.mesh) return;
  if (!shading.isStream()) findings.Add(label + ": a mesh shading is not a stream");
  if (!IsOneOf(dict.getKey("/BitsPerCoordinate"), {1, 2, 4, 8, 12, 16, 24, 32}))
    findings.Add(label + ": /BitsPerCoordinate is not 1, 2, 4, 8, 12, 16, 24 or 32");
  if (!IsOneOf(dict.getKey("/BitsPerComponent"), {1, 2, 4, 8, 12, 16}))
    findings.Add(label + ": /BitsPerComponent is not 1, 2, 4, 8, 12 or 16");
  if (rule.flag && !IsOneOf(dict.getKey("/BitsPerFlag"), {2, 4, 8}))
    findings.Add(label + ": /BitsPerFlag is not 2, 4 or 8");
  QPDFObjectHandle per_row = dict.getKey("/VerticesPerRow");
  if (rule.vertices_per_row && !(per_row.isInteger() && per_row.getIntValue() >= 2))
    findings.Add(label + ": /VerticesPerRow is not at least 2");
  const int colour_values = function.isNull() ? std::max(space.components, 0) : 1;
  if (!IsNumberArray(dict.getKey("/Decode"), 4 + 2 * colour_values))
    findings.Add(label + ": /Decode is not " + std::to_string(4 + 2 * colour_values) + " numbers");
}

// A page's MediaBox, inherited or its own, encloses an area.
void CheckPageBox(QPDFPageObjectHelper& page, const std::string& label, Findings& findings) {
  QPDFObjectHandle box = page.getAttribute("/MediaBox", false);
  if (!IsNumberArray(box, 4)) {
    findings.Add(label + ": no /MediaBox of four numbers");
    return;
  }
  const double width = box.getArrayItem(2).getNumericValue() - box.getArrayItem(0).getNumericValue();
  const double height = box.getArrayItem(3).getNumericValue() - box.getArrayItem(1).getNumericValue();
  if (!(width != 0 && height != 0)) findings.Add(label + ": /MediaBox " + box.unparse() + " has no area");
}

// The names the document's /Dests dictionary and /Names /Dests tree define.
std::set<std::string> DestinationNames(QPDF& pdf) {
  std::set<std::string> names;
  QPDFObjectHandle root = pdf.getRoot();
  QPDFObjectHandle dests = root.getKey("/Dests");
  if (dests.isDictionary())
    for (const std::string& key : dests.getKeys()) names.insert(key.substr(1));
  std::vector<QPDFObjectHandle> nodes = {root.getKeyIfDict("/Names").getKeyIfDict("/Dests")};
  std::set<QPDFObjGen> seen;
  for (size_t visited = 0; !nodes.empty() && visited < kMaxStreams; ++visited) {
    QPDFObjectHandle node = nodes.back();
    nodes.pop_back();
    if (!node.isDictionary() || (node.getObjGen().isIndirect() && !seen.insert(node.getObjGen()).second)) continue;
    QPDFObjectHandle kids = node.getKey("/Kids"), pairs = node.getKey("/Names");
    for (int i = 0; kids.isArray() && i < kids.getArrayNItems(); ++i) nodes.push_back(kids.getArrayItem(i));
    for (int i = 0; pairs.isArray() && i < pairs.getArrayNItems(); i += 2)
      if (pairs.getArrayItem(i).isString()) names.insert(pairs.getArrayItem(i).getUTF8Value());
  }
  return names;
}

// A destination given by name (or string) names a destination the document defines.
void CheckNamedDestination(QPDFObjectHandle holder, const std::set<std::string>& names, const std::string& label,
                           Findings& findings) {
  if (!holder.isDictionary()) return;
  QPDFObjectHandle dest = holder.getKey("/Dest");
  QPDFObjectHandle action = holder.getKey("/A");
  if (dest.isNull() && action.isDictionary() && action.getKey("/S").isNameAndEquals("/GoTo")) dest = action.getKey("/D");
  std::string name;
  if (dest.isName()) name = dest.getName().substr(1);
  else if (dest.isString()) name = dest.getUTF8Value();
  else return;
  if (!names.count(name)) findings.Add(label + ": destination \"" + name + "\" is not defined");
}

// Every content stream reachable from the pages: page contents, form XObjects, tiling
// pattern cells, Type 3 glyph descriptions and annotation appearances, each checked with
// the resources it is drawn with.
class ContentWalk {
 public:
  explicit ContentWalk(Findings& findings) : findings_(findings) {}

  void Run(QPDF& pdf) {
    int number = 0;
    const std::set<std::string> destinations = DestinationNames(pdf);
    for (QPDFPageObjectHelper& page : QPDFPageDocumentHelper(pdf).getAllPages()) {
      if (findings_.full() || checked_ > kMaxStreams) return;
      const std::string label = "page " + std::to_string(++number);
      CheckPageBox(page, label, findings_);
      QPDFObjectHandle object = page.getObjectHandle();
      QPDFObjectHandle annots = object.getKey("/Annots");
      for (int i = 0; annots.isArray() && i < annots.getArrayNItems(); ++i)
        CheckNamedDestination(annots.getArrayItem(i), destinations, label + " annotation " + std::to_string(i + 1),
                              findings_);
      QPDFObjectHandle resources = page.getAttribute("/Resources", false);
      QPDFObjectHandle contents = object.getKey("/Contents");
      std::string text;
      bool decoded = true;
      if (contents.isStream()) {
        decoded = Decode(contents, label, text, findings_);
      } else if (contents.isArray()) {
        for (int i = 0; i < contents.getArrayNItems() && decoded; ++i) {
          QPDFObjectHandle part = contents.getArrayItem(i);
          if (!part.isStream()) {
            findings_.Add(label + ": /Contents holds a non-stream");
            decoded = false;
          } else {
            decoded = Decode(part, label, text, findings_);
            text += '\n';
          }
        }
      } else if (!contents.isNull()) {
        findings_.Add(label + ": /Contents is neither a stream nor an array");
        decoded = false;
      }
      QpdfResources names(resources);
      if (decoded) Report(label, strict::CheckContent(text, names, StreamKind::kPage));
      Drawn(names, resources, label);
      Resources(resources, label);
      Annotations(annots, label);
    }
    Outlines(pdf.getRoot().getKeyIfDict("/Outlines").getKeyIfDict("/First"), destinations);
    // Forms and tiling patterns no page draws are written all the same.
    for (const auto& [og, entry] : pdf.getXRefTable()) {
      QPDFObjectHandle object = pdf.getObjectByObjGen(og);
      if (!object.isStream() || seen_.count(og)) continue;
      QPDFObjectHandle dict = object.getDict();
      if (dict.getKey("/Subtype").isNameAndEquals("/Form") || IsOneOf(dict.getKey("/PatternType"), {1}))
        Stream(object, QPDFObjectHandle::newDictionary(), StreamKind::kForm, "object " + Id(og));
    }
  }

 private:
  void Report(const std::string& label, const std::vector<std::string>& lines) {
    for (const std::string& line : lines) findings_.Add(label + ": " + line);
  }

  // Checks the form-like `stream` drawn with `resources` where it has none of its own.
  // Checks the forms a content stream drew, each with the colour spaces of its caller.
  void Drawn(const QpdfResources& names, QPDFObjectHandle resources, const std::string& label) {
    for (const QpdfResources::Draw& draw : names.draws())
      Stream(draw.form, resources, StreamKind::kForm, label + " drawn form", draw.spaces);
  }

  void Stream(QPDFObjectHandle stream, QPDFObjectHandle inherited, StreamKind kind, const std::string& label,
              const strict::StartSpaces& start = {}) {
    if (!stream.isStream() || findings_.full() || ++checked_ > kMaxStreams) return;
    if (!seen_.insert(stream.getObjGen()).second && stream.getObjGen().isIndirect()) return;
    const std::string name = label + " stream " + Id(stream.getObjGen());
    QPDFObjectHandle own = stream.getDict().getKey("/Resources");
    QPDFObjectHandle resources = own.isDictionary() ? own : inherited;
    std::string text;
    QpdfResources names(resources);
    if (Decode(stream, name, text, findings_)) Report(name, strict::CheckContent(text, names, kind, start));
    Drawn(names, resources, name);
    Resources(resources, name);
  }

  // Queues the forms, tiling patterns and Type 3 fonts a resource dictionary defines.
  void Resources(QPDFObjectHandle resources, const std::string& label) {
    if (!resources.isDictionary()) return;
    if (resources.getObjGen().isIndirect() && !resource_dicts_.insert(resources.getObjGen()).second) return;
    for (auto& [name, xobject] : Group(resources, "/XObject")) {
      if (xobject.isStream() && xobject.getDict().getKey("/Subtype").isNameAndEquals("/Form"))
        Stream(xobject, resources, StreamKind::kForm, label + " form " + name);
    }
    for (auto& [name, pattern] : Group(resources, "/Pattern")) {
      if (pattern.isStream() && IsOneOf(pattern.getDict().getKey("/PatternType"), {1}))
        Stream(pattern, resources, StreamKind::kForm, label + " pattern " + name);
    }
    for (auto& [name, shading] : Group(resources, "/Shading")) CheckShading(shading, label + " shading " + name, findings_);
    for (auto& [name, pattern] : Group(resources, "/Pattern")) {
      if (IsOneOf((pattern.isStream() ? pattern.getDict() : pattern).getKey("/PatternType"), {2}))
        CheckShading((pattern.isStream() ? pattern.getDict() : pattern).getKey("/Shading"), label + " pattern " + name + " shading", findings_);
    }
    for (auto& [name, font] : Group(resources, "/Font")) {
      if (!font.isDictionary() || !font.getKey("/Subtype").isNameAndEquals("/Type3")) continue;
      if (font.getObjGen().isIndirect() && !fonts_.insert(font.getObjGen()).second) continue;
      QPDFObjectHandle own = font.getKey("/Resources");
      QPDFObjectHandle glyph_resources = own.isDictionary() ? own : resources;
      for (auto& [glyph, proc] : Group(font, "/CharProcs"))
        Stream(proc, glyph_resources, StreamKind::kGlyph, label + " Type 3 font " + name + " glyph " + glyph);
    }
  }

  void Outlines(QPDFObjectHandle item, const std::set<std::string>& destinations) {
    std::set<QPDFObjGen> seen;
    std::vector<QPDFObjectHandle> items = {item};
    while (!items.empty() && seen.size() < kMaxStreams) {
      QPDFObjectHandle outline = items.back();
      items.pop_back();
      if (!outline.isDictionary() || !seen.insert(outline.getObjGen()).second) continue;
      CheckNamedDestination(outline, destinations, "outline item " + Id(outline.getObjGen()), findings_);
      items.push_back(outline.getKey("/Next"));
      items.push_back(outline.getKey("/First"));
    }
  }

  void Annotations(QPDFObjectHandle annots, const std::string& label) {
    if (!annots.isArray()) return;
    for (int i = 0; i < annots.getArrayNItems(); ++i) {
      QPDFObjectHandle annot = annots.getArrayItem(i);
      if (!annot.isDictionary()) continue;
      for (auto& [kind, appearance] : Group(annot, "/AP")) {
        const std::string name = label + " annotation " + std::to_string(i + 1) + " appearance " + kind;
        if (appearance.isStream()) {
          Stream(appearance, QPDFObjectHandle::newDictionary(), StreamKind::kAppearance, name);
        } else if (appearance.isDictionary()) {
          for (auto& [state, stream] : appearance.getDictAsMap())
            Stream(stream, QPDFObjectHandle::newDictionary(), StreamKind::kAppearance, name + " " + state);
        }
      }
    }
  }

  static std::map<std::string, QPDFObjectHandle> Group(QPDFObjectHandle dict, const char* key) {
    QPDFObjectHandle group = dict.getKey(key);
    if (!group.isDictionary()) return {};
    return group.getDictAsMap();
  }

  Findings& findings_;
  std::set<QPDFObjGen> seen_, resource_dicts_, fonts_;
  size_t checked_ = 0;
};

// Every stream of the file decodes through its general-purpose filters.
void CheckStreamsDecode(QPDF& pdf, Findings& findings) {
  for (const auto& [og, entry] : pdf.getXRefTable()) {
    if (findings.full()) return;
    QPDFObjectHandle object = pdf.getObjectByObjGen(og);
    if (!object.isStream()) continue;
    std::string data;
    Decode(object, "object " + Id(og), data, findings, false);
  }
}

// ---------------------------------------------------------------- text through the fonts

std::string Hex(const std::string& bytes) {
  static const char* const kDigits = "0123456789ABCDEF";
  std::string out = "<";
  for (unsigned char b : bytes) {
    out += kDigits[b >> 4];
    out += kDigits[b & 15];
  }
  return out + ">";
}

std::string Utf8(const std::u16string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    uint32_t c = text[i];
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000)
      c = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00);
    if (c < 0x80) {
      out += char(c);
    } else if (c < 0x800) {
      out += char(0xC0 | c >> 6);
      out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += char(0xE0 | c >> 12);
      out += char(0x80 | (c >> 6 & 0x3F));
      out += char(0x80 | (c & 0x3F));
    } else {
      out += char(0xF0 | c >> 18);
      out += char(0x80 | (c >> 12 & 0x3F));
      out += char(0x80 | (c >> 6 & 0x3F));
      out += char(0x80 | (c & 0x3F));
    }
  }
  return out;
}

// A ToUnicode CMap's destination string, UTF-16BE.
std::u16string Utf16Be(const std::string& bytes) {
  std::u16string out;
  for (size_t i = 0; i + 1 < bytes.size(); i += 2)
    out += char16_t((unsigned char)bytes[i] << 8 | (unsigned char)bytes[i + 1]);
  return out;
}

// Adds `step` to the last byte of a big-endian code (carrying into the bytes before it).
std::string CodePlus(std::string code, unsigned step) {
  for (size_t i = code.size(); i-- > 0 && step;) {
    const unsigned sum = (unsigned char)code[i] + step;
    code[i] = char(sum & 0xFF);
    step = sum >> 8;
  }
  return code;
}

// What a ToUnicode CMap maps: its code space ranges and each code's text.
struct ToUnicodeMap {
  std::vector<std::pair<std::string, std::string>> codespace;
  std::map<std::string, std::u16string> texts;
};

// Reads the operands and operators of a CMap; each code given two different texts is a
// finding.
class CMapReader : public QPDFObjectHandle::ParserCallbacks {
 public:
  CMapReader(ToUnicodeMap& map, const std::string& label, Findings& findings)
      : map_(map), label_(label), findings_(findings) {}
  void handleObject(QPDFObjectHandle object) override {
    if (!object.isOperator()) {
      if (operands_.size() < 10000) operands_.push_back(object);
      return;
    }
    const std::string op = object.getOperatorValue();
    if (op == "endcodespacerange") {
      for (size_t i = 0; i + 1 < operands_.size(); i += 2)
        if (operands_[i].isString() && operands_[i + 1].isString())
          map_.codespace.emplace_back(operands_[i].getStringValue(), operands_[i + 1].getStringValue());
    } else if (op == "endbfchar") {
      for (size_t i = 0; i + 1 < operands_.size(); i += 2)
        if (operands_[i].isString() && operands_[i + 1].isString())
          Map(operands_[i].getStringValue(), Utf16Be(operands_[i + 1].getStringValue()));
    } else if (op == "endbfrange") {
      for (size_t i = 0; i + 2 < operands_.size(); i += 3) {
        if (!operands_[i].isString() || !operands_[i + 1].isString()) continue;
        const std::string lo = operands_[i].getStringValue(), hi = operands_[i + 1].getStringValue();
        if (lo.size() != hi.size() || lo.empty() || lo > hi) {
          findings_.Add(label_ + ": bfrange " + Hex(lo) + " " + Hex(hi) + " is not a range");
          continue;
        }
        const unsigned count = (unsigned char)hi.back() - (unsigned char)lo.back() + 1;
        if (lo.substr(0, lo.size() - 1) != hi.substr(0, hi.size() - 1)) {
          findings_.Add(label_ + ": bfrange " + Hex(lo) + " " + Hex(hi) + " crosses a change of its first bytes");
          continue;
        }
        QPDFObjectHandle dst = operands_[i + 2];
        for (unsigned k = 0; k < count; ++k) {
          if (dst.isArray()) {
            if (int(k) < dst.getArrayNItems() && dst.getArrayItem(int(k)).isString())
              Map(CodePlus(lo, k), Utf16Be(dst.getArrayItem(int(k)).getStringValue()));
          } else if (dst.isString()) {
            std::u16string text = Utf16Be(dst.getStringValue());
            if (!text.empty()) text.back() = char16_t(text.back() + k);
            Map(CodePlus(lo, k), text);
          }
        }
      }
    }
    operands_.clear();
  }
  void handleEOF() override {}

 private:
  void Map(const std::string& code, const std::u16string& text) {
    auto [it, fresh] = map_.texts.emplace(code, text);
    if (!fresh && it->second != text)
      findings_.Add(label_ + ": code " + Hex(code) + " maps to \"" + Utf8(it->second) + "\" and to \"" + Utf8(text) +
                    "\"");
  }

  ToUnicodeMap& map_;
  std::string label_;
  Findings& findings_;
  std::vector<QPDFObjectHandle> operands_;
};

// The Windows code page 1252 character of a WinAnsiEncoding byte; 0 for none.
char16_t WinAnsi(unsigned char b) {
  static const char16_t k80[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                   0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                   0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                   0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};
  if (b >= 0x20 && b < 0x7F) return b;
  if (b >= 0x80 && b < 0xA0) return k80[b - 0x80];
  if (b >= 0xA0) return b;
  return 0;
}

// One font object as the text check reads it.
struct FontText {
  std::string label;
  bool simple = true;
  bool win_ansi = false;          // a simple font without a ToUnicode whose encoding is WinAnsiEncoding
  bool to_unicode = false;
  ToUnicodeMap map;
  std::set<unsigned> notdef_codes;  // codes of a simple font that its encoding sends to .notdef
  std::set<unsigned> glyph_codes;   // codes of a simple font that its Differences name a glyph
  bool program_names = false;       // a simple font without /Encoding whose embedded program names its codes
  bool leaves_out = false;          // a simple Type 1 font, which leaves out the characters its face lacks

  // Whether a code of the font reads back as a text holding `character`.
  bool Reads(std::u16string_view character) const {
    for (const auto& [code, text] : map.texts)
      if (text.find(character) != std::u16string::npos) return true;
    return false;
  }
};

// A shown code and the text it reads back as (`known` false when nothing says).
struct ShownCode {
  const FontText* font;
  std::string code;
  std::u16string text;
  bool known;
};

// Follows the text operators of the pages (and of the forms they draw) with the font in
// force, and reads each shown code through its font's ToUnicode CMap.
class TextReader : public QPDFObjectHandle::ParserCallbacks {
 public:
  TextReader(std::map<QPDFObjGen, FontText>& fonts, std::vector<ShownCode>& shown, Findings& findings)
      : fonts_(fonts), shown_(shown), findings_(findings) {}

  // Reads a page's content or a form's, which starts with the font in force where it is
  // drawn and leaves it as it was.
  void Read(QPDFObjectHandle content, QPDFObjectHandle resources, int depth) {
    // Forms drawn by forms are read to a depth, and the reading to a bound on any file.
    if (depth > 8 || shown_.size() > 1000000 || ++reads_ > kMaxStreams) return;
    const QPDFObjectHandle saved_resources = resources_;
    const FontText* saved_font = current_;
    const size_t stack = fonts_stack_.size();
    const int saved_depth = depth_;
    std::vector<QPDFObjectHandle> saved_operands;
    saved_operands.swap(operands_);
    resources_ = resources;
    depth_ = depth;
    try {
      QPDFObjectHandle::parseContentStream(content, this);
    } catch (const std::exception&) {
      // The content walk reports streams that do not parse.
    }
    fonts_stack_.resize(std::min(stack, fonts_stack_.size()));
    current_ = saved_font;
    resources_ = saved_resources;
    depth_ = saved_depth;
    operands_.swap(saved_operands);
  }

  void handleObject(QPDFObjectHandle object) override {
    if (!object.isOperator()) {
      if (operands_.size() < 64) operands_.push_back(object);
      return;
    }
    const std::string op = object.getOperatorValue();
    if (op == "q") {
      if (fonts_stack_.size() < 1000) fonts_stack_.push_back(current_);
    } else if (op == "Q") {
      if (!fonts_stack_.empty()) {
        current_ = fonts_stack_.back();
        fonts_stack_.pop_back();
      }
    } else if (op == "Tf" && operands_.size() == 2 && operands_[0].isName()) {
      current_ = Font(operands_[0].getName());
    } else if ((op == "Tj" || op == "'") && operands_.size() == 1 && operands_[0].isString()) {
      Show(operands_[0].getStringValue());
    } else if (op == "\"" && operands_.size() == 3 && operands_[2].isString()) {
      Show(operands_[2].getStringValue());
    } else if (op == "TJ" && operands_.size() == 1 && operands_[0].isArray()) {
      for (int i = 0; i < operands_[0].getArrayNItems(); ++i)
        if (operands_[0].getArrayItem(i).isString()) Show(operands_[0].getArrayItem(i).getStringValue());
    } else if (op == "Do" && operands_.size() == 1 && operands_[0].isName()) {
      QPDFObjectHandle xobjects = resources_.isDictionary() ? resources_.getKey("/XObject") : QPDFObjectHandle();
      QPDFObjectHandle form = xobjects.isDictionary() ? xobjects.getKey(operands_[0].getName()) : QPDFObjectHandle();
      if (form.isStream() && form.getDict().getKey("/Subtype").isNameAndEquals("/Form")) {
        QPDFObjectHandle own = form.getDict().getKey("/Resources");
        Read(form, own.isDictionary() ? own : resources_, depth_ + 1);
      }
    }
    operands_.clear();
  }
  void handleEOF() override {}

 private:
  const FontText* Font(const std::string& name) {
    QPDFObjectHandle group = resources_.isDictionary() ? resources_.getKey("/Font") : QPDFObjectHandle();
    QPDFObjectHandle font = group.isDictionary() ? group.getKey(name) : QPDFObjectHandle();
    if (!font.isDictionary() || !font.getObjGen().isIndirect()) return nullptr;
    auto known = fonts_.find(font.getObjGen());
    if (known != fonts_.end()) return &known->second;
    FontText& f = fonts_[font.getObjGen()];
    f.label = "font " + name + " (object " + Id(font.getObjGen()) + ")";
    f.simple = !font.getKey("/Subtype").isNameAndEquals("/Type0");
    QPDFObjectHandle to_unicode = font.getKey("/ToUnicode");
    if (to_unicode.isStream()) {
      f.to_unicode = true;
      CMapReader reader(f.map, f.label + " ToUnicode", findings_);
      try {
        QPDFObjectHandle::parseContentStream(to_unicode, &reader);
      } catch (const std::exception& e) {
        findings_.Add(f.label + " ToUnicode does not parse: " + e.what());
      }
    }
    QPDFObjectHandle encoding = font.getKey("/Encoding");
    if (f.simple) {
      f.win_ansi = !f.to_unicode && encoding.isNameAndEquals("/WinAnsiEncoding");
      // Codes the encoding sends to .notdef: those its Differences name so, and in a Type 1
      // font those below 32 that no Differences name where the base encoding is a named one.
      QPDFObjectHandle base = encoding.isDictionary() ? encoding.getKey("/BaseEncoding") : encoding;
      QPDFObjectHandle differences = encoding.isDictionary() ? encoding.getKey("/Differences") : QPDFObjectHandle();
      std::set<unsigned> named;
      long long code = 0;
      for (int i = 0; differences.isArray() && i < differences.getArrayNItems(); ++i) {
        QPDFObjectHandle item = differences.getArrayItem(i);
        if (item.isInteger()) {
          code = item.getIntValue();
        } else if (item.isName()) {
          if (code >= 0 && code < 256) {
            named.insert(unsigned(code));
            if (item.getName() == "/.notdef") f.notdef_codes.insert(unsigned(code));
            else f.glyph_codes.insert(unsigned(code));
          }
          ++code;
        }
      }
      // (A TrueType font may draw such codes through its own cmap whatever the encoding.)
      const bool type1 = font.getKey("/Subtype").isNameAndEquals("/Type1") ||
                         font.getKey("/Subtype").isNameAndEquals("/MMType1");
      f.leaves_out = type1;
      // Without /Encoding a reader takes the glyph names of the embedded program's own
      // encoding (as TeX's Type 1 fonts have them), which this check does not read.
      QPDFObjectHandle descriptor = font.getKey("/FontDescriptor");
      f.program_names = encoding.isNull() && descriptor.isDictionary() &&
                        (descriptor.getKey("/FontFile").isStream() || descriptor.getKey("/FontFile3").isStream());
      if (type1 && base.isName())
        for (unsigned c = 0; c < 32; ++c)
          if (!named.count(c)) f.notdef_codes.insert(c);
    }
    return &f;
  }

  void Show(const std::string& bytes) {
    const FontText* font = current_;
    if (!font) return;
    for (size_t at = 0; at < bytes.size();) {
      size_t n = font->simple ? 1 : 2;
      if (!font->simple && !font->map.codespace.empty()) {
        // The code space range whose length and bounds the bytes match.
        for (const auto& [lo, hi] : font->map.codespace) {
          const std::string code = bytes.substr(at, lo.size());
          if (code.size() == lo.size() && lo.size() == hi.size() && code >= lo && code <= hi) {
            n = lo.size();
            break;
          }
        }
      }
      const std::string code = bytes.substr(at, n);
      at += n;
      ShownCode shown{font, code, {}, false};
      auto it = font->map.texts.find(code);
      if (it != font->map.texts.end()) {
        shown.text = it->second;
        shown.known = true;
        if (font->simple && font->notdef_codes.count((unsigned char)code[0]))
          Finding(font->label + ": code " + Hex(code) + ", which draws .notdef, reads back as \"" + Utf8(it->second) +
                  "\"");
      } else if (font->win_ansi && WinAnsi((unsigned char)code[0])) {
        shown.text.assign(1, WinAnsi((unsigned char)code[0]));
        shown.known = true;
      } else if (font->simple && !font->program_names && !font->glyph_codes.count((unsigned char)code[0])) {
        // pdf.js reads a code that neither the ToUnicode nor a glyph name gives a text
        // as the character of the code's own value; poppler reads it as nothing.
        const unsigned char c = (unsigned char)code[0];
        if (c < 0x20 || c == 0x7F)
          Finding(font->label + ": code " + Hex(code) + " has no text, so pdf.js reads it back as the control "
                  "character U+00" + Hex(code).substr(1, 2));
      }
      if (shown_.size() < 1000000) shown_.push_back(std::move(shown));
    }
  }

  void Finding(const std::string& line) {
    if (reported_.insert(line).second) findings_.Add(line);
  }

  std::map<QPDFObjGen, FontText>& fonts_;
  std::vector<ShownCode>& shown_;
  Findings& findings_;
  QPDFObjectHandle resources_;
  const FontText* current_ = nullptr;
  std::vector<const FontText*> fonts_stack_;
  std::vector<QPDFObjectHandle> operands_;
  std::set<std::string> reported_;
  int depth_ = 0;
  size_t reads_ = 0;
};

// The text without variation selectors, which a face without the sequence drops.
std::u16string WithoutSelectors(const std::u16string& text) {
  std::u16string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] >= 0xFE00 && text[i] <= 0xFE0F) continue;
    if (text[i] == 0xDB40 && i + 1 < text.size() && text[i + 1] >= 0xDD00 && text[i + 1] <= 0xDDEF) {
      ++i;
      continue;
    }
    out += text[i];
  }
  return out;
}

// Where the character after the one at `at` begins.
size_t NextCharacter(const std::u16string& text, size_t at) {
  if (at >= text.size()) return text.size() + 1;
  const bool pair = text[at] >= 0xD800 && text[at] < 0xDC00 && at + 1 < text.size() && text[at + 1] >= 0xDC00 &&
                    text[at + 1] < 0xE000;
  return at + (pair ? 2 : 1);
}

// Reads the text every page shows through its fonts. Each ToUnicode maps a code to one
// text, and no code that draws .notdef reads back as text. With `expected`, the shown
// codes read back as that text in order, where a code without a text may stand for one
// character the font lacks, and variation selectors may be left out.
void CheckShownText(QPDF& pdf, const std::u16string* shown_text, Findings& findings) {
  std::map<QPDFObjGen, FontText> fonts;
  std::vector<ShownCode> shown;
  TextReader reader(fonts, shown, findings);
  for (QPDFPageObjectHelper& page : QPDFPageDocumentHelper(pdf).getAllPages()) {
    QPDFObjectHandle contents = page.getObjectHandle().getKey("/Contents");
    if (contents.isStream() || contents.isArray())
      reader.Read(contents, page.getAttribute("/Resources", false), 0);
  }
  if (!shown_text) return;
  const std::u16string want = WithoutSelectors(*shown_text);
  const std::u16string* expected = &want;
  size_t pos = 0, gaps = 0;
  const FontText* last_font = nullptr;
  // A simple Type 1 font leaves out a character its face lacks: one that no code of the
  // font reads back as may be passed over where its codes stand.
  auto left_out = [&](const FontText* next, size_t at) {
    const std::u16string_view character = std::u16string_view(*expected).substr(at, NextCharacter(*expected, at) - at);
    for (const FontText* f : {last_font, next})
      if (f && f->leaves_out && !f->Reads(character)) return true;
    // Text made only of such characters shows no code at all: the fonts it selected say.
    if (!last_font && !next)
      for (const auto& [id, f] : fonts)
        if (f.leaves_out && !f.Reads(character)) return true;
    return false;
  };
  for (ShownCode& code : shown) {
    code.text = WithoutSelectors(code.text);
    if (!code.known || code.text.empty()) {
      ++gaps;
      continue;
    }
    // A code without a text stands for one character: a unit or a surrogate pair.
    size_t found = std::u16string::npos;
    for (size_t k = 0, at = pos; at <= expected->size(); at = NextCharacter(*expected, at)) {
      if (expected->compare(at, code.text.size(), code.text) == 0) {
        found = at - pos;
        break;
      }
      if (at == expected->size()) break;
      if (k < gaps) ++k;
      else if (!left_out(code.font, at)) break;
    }
    if (found == std::u16string::npos) {
      findings.Add("text: code " + Hex(code.code) + " of " + code.font->label + " reads back as \"" + Utf8(code.text) +
                   "\" where the text shown is \"" + Utf8(expected->substr(pos, code.text.size() + gaps)) +
                   "\" (after \"" + Utf8(expected->substr(0, pos)) + "\")");
      return;
    }
    pos += found + code.text.size();
    gaps = 0;
    last_font = code.font;
  }
  size_t rest = 0;
  for (size_t at = pos; at < expected->size(); at = NextCharacter(*expected, at))
    if (!left_out(nullptr, at)) ++rest;
  if (rest > gaps)
    findings.Add("text: the shown codes read back as the text only up to \"" + Utf8(expected->substr(0, pos)) +
                 "\"; \"" + Utf8(expected->substr(pos)) + "\" is not read back");
}

}  // namespace

std::string StrictPdfCheck(const std::string& path, const std::string& password, const std::u16string* shown_text) {
  Findings findings;
  std::ifstream in(path, std::ios::binary);
  if (!in) return "[strict] cannot read " + path + "\n";
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  QPDF pdf;
  pdf.setSuppressWarnings(true);
  pdf.setAttemptRecovery(false);
  try {
    pdf.processMemoryFile(path.c_str(), bytes.data(), bytes.size(), password.empty() ? nullptr : password.c_str());
    CheckLayout(pdf, bytes, findings);
    CheckStreamsDecode(pdf, findings);
    ContentWalk(findings).Run(pdf);
    CheckShownText(pdf, shown_text, findings);
  } catch (const std::exception& e) {
    findings.Add(std::string("qpdf: ") + e.what());
  }
  for (const QPDFExc& warning : pdf.getWarnings()) findings.Add(std::string("qpdf warning: ") + warning.what());
  return findings.Text();
}

}  // namespace pptest
