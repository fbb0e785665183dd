// CFS_PsOutline: the CFF program of an OpenType CFF face and the operations that
// need it.
#include "programs/cff/ps_outline_font.h"

#include <array>
#include <new>
#include <utility>
#include <vector>

#include "database/glyph_names.h"
#include "fontwell/type1_char_code_map.h"
#include "programs/cff/cff_subset.h"
#include "programs/tables/standard_tables.h"

namespace zuf {

namespace {

// Each message names the operation that failed when passed to SetError together with one of the
// indices below.
constexpr const char* kTopDictMessage = "CFS_PsOutline::LoadTopDict";
constexpr const char* kCodeMessage = "CFS_PsOutline::GetType1CharacterCode";
constexpr const char* kLatinEmbMessage = "CFS_PsOutline::GetLatinEmbInfo";
constexpr const char* kSubsetMessage = "CFS_PsOutline::GetFontEmbInfo";
constexpr const char* kCidSubsetMessage = "CFS_PsOutline::GetCidKeyedEmbInfo";
constexpr const char* kNameSubsetMessage = "CFS_PsOutline::GetType1EmbInfo";
// A missing or unparsable CFF table uses the first pair of indices, and a failed subset write or
// block copy uses the second.
constexpr int kIndexNoCffTable = 86, kIndexMalformedCff = 87;
constexpr int kIndexSubsetRead = 166, kIndexSubsetMalformed = 167;

// Last code of the Standard Encoding run that holds `code`, or 0 when no run does.
int StandardRunEnd(int code) {
  // Closed ranges [first, last] of consecutive codes that the Standard Encoding fills; the ranges
  // do not overlap, so at most one matches a code.
  static constexpr std::pair<int, int> kRuns[] = {
      {32, 126},  {161, 175}, {177, 180}, {182, 189}, {191, 191}, {193, 200}, {202, 203}, {205, 208},
      {225, 225}, {227, 227}, {232, 235}, {241, 241}, {245, 245}, {248, 251}};
  // Linear scan; for example, code 33 lies in {32, 126} and yields 126, while code 127 matches no
  // range and yields 0.
  for (const auto& [first, last] : kRuns)
    if (code >= first && code <= last) return last;
  return 0;
}

// Standard Encoding code of each string id 1..149 (0 where it has none).
const std::array<uint8_t, 150>& StandardCodeOfSid() {
  // Built once on first use.
  static const std::array<uint8_t, 150> table = [] {
    std::array<uint8_t, 150> t{};
    // Walking the codes downwards means the lowest code of a string id is written last and wins;
    // for example, an id found at codes 200 and 100 keeps 100. Code 0 is never visited, and ids of
    // 150 or more are dropped.
    for (int code = 255; code > 0; --code) {
      uint16_t sid = kStandardEncodingSids[code];
      if (sid > 0 && sid < t.size()) t[sid] = static_cast<uint8_t>(code);
    }
    return t;
  }();
  return table;
}

}  // namespace

CFS_PsOutline::CFS_PsOutline() = default;

// Copies the parse results and codeCounter_, and shares program_. drawable_, characterOfGlyph_,
// assignedNames_ and the narrow ROS strings are not in the list, so they start empty in the copy.
CFS_PsOutline::CFS_PsOutline(const CFS_PsOutline& other)
    : CFS_Truetype(other),
      nameKeyed_(other.nameKeyed_),
      encodingName_(other.encodingName_),
      registry_(other.registry_),
      ordering_(other.ordering_),
      supplement_(other.supplement_),
      program_(other.program_),
      sidMap_(other.sidMap_),
      charsetFormat_(other.charsetFormat_),
      codeCounter_(other.codeCounter_) {}

CFS_PsOutline::~CFS_PsOutline() = default;

std::unique_ptr<CFS_BaseFont> CFS_PsOutline::Clone() const {
  // CreateCharCodeMap then gives the copy its own code map and empty assignment maps in place of
  // anything the copy constructors carried over.
  auto copy = std::unique_ptr<CFS_PsOutline>(new CFS_PsOutline(*this));
  copy->CreateCharCodeMap();
  return copy;
}

int CFS_PsOutline::InitTables() {
  // The tables are allocated before the code map and assignment state are reset.
  AllocTables();
  return CreateCharCodeMap();
}

int CFS_PsOutline::CreateCharCodeMap() {
  // Codes handed out by another object do not carry over to this one's map.
  charCodeMap_ = std::make_shared<CFS_Type1CharCodeMap>();
  assignedNames_.clear();
  glyphCodeAssignments_.clear();
  textCodeAssignments_.clear();
  return 0;
}

int CFS_PsOutline::GetInfo(FS_FACEINFO* info) {
  if (int rc = CFS_Truetype::GetInfo(info)) return rc;
  // The base face information is checked first, so its error takes precedence over the missing
  // "CFF " table.
  if (!tables_->directory.Find("CFF ")) return SetError("CFS_PsOutline::GetInfo", kIndexNoCffTable, FS_ERR_BAD_FONT);
  return 0;
}

int CFS_PsOutline::GetCMapGlyphIndex(int c, uint16_t* glyph, bool vertical) {
  int rc = CFS_Truetype::GetCMapGlyphIndex(c, glyph, vertical);
  // A cmap hit on an undrawable glyph is turned into a miss with glyph 0. When the base call
  // fails, its return code and whatever it left in *glyph pass through.
  if (rc != 0 || Drawable(*glyph)) return rc;
  *glyph = 0;
  return -1;
}

int CFS_PsOutline::QueryGlyphIdExists(uint16_t glyph) {
  if (int rc = CFS_Truetype::QueryGlyphIdExists(glyph)) return rc;
  // The base check runs first, so only glyphs the base accepts reach the charstring check.
  if (!Drawable(glyph)) return SetError("CFS_PsOutline::QueryGlyphIdExists", 18, FS_ERR_MISSING_GLYPH);
  return 0;
}

bool CFS_PsOutline::Drawable(uint16_t glyph) {
  // With no parsed program, or for .notdef, nothing is checked.
  if (!program_ || glyph == 0) return true;
  // try_emplace inserts a placeholder so that the check runs only for a glyph not yet in the map.
  // An accented glyph counts as drawable; only kUnreadable does not.
  auto [it, fresh] = drawable_.try_emplace(glyph, true);
  if (fresh) it->second = CheckCffGlyph(*program_, glyph).state != CffGlyphCheck::kUnreadable;
  return it->second;
}

int CFS_PsOutline::LoadTopDict() {
  const TableEntry* e = tables_->directory.Find("CFF ");
  if (!e) return SetError(kTopDictMessage, kIndexNoCffTable, FS_ERR_MISSING_GLYPH);
  // The sum is taken in 64 bits so that a large offset plus a large length cannot wrap around and
  // pass the bound.
  if (uint64_t(e->offset) + e->length > uint64_t(file_.Length()))
    return SetError(kTopDictMessage, kIndexMalformedCff, FS_ERR_MALFORMED);
  std::vector<uint8_t> bytes(e->length);
  file_.Seek(e->offset);
  // An empty table skips the read, leaving Parse to reject the empty buffer or not.
  if (!bytes.empty()) file_.ReadBytes(bytes.data(), 1, bytes.size());
  auto program = std::make_shared<CffProgram>();
  if (program->Parse(std::move(bytes)) != 0) return SetError(kTopDictMessage, kIndexMalformedCff, FS_ERR_MALFORMED);
  // program_ is replaced only after a successful parse, so a failure leaves any earlier program in
  // place.
  program_ = program;
  const CffTopDict& top = program->Top();
  nameKeyed_ = top.cidKeyed ? 0 : 1;
  // Offsets of a custom encoding lie past the standard string ids.
  bool customEncoding = top.encoding > 390;
  // This branch is tested before the CID branch, so a CID-keyed program with a custom encoding
  // offset gets no registry or ordering, and GetCIDSystemInfo then reports FS_ERR_NOT_OFFERED_CID.
  if (customEncoding) {
    encodingName_ = CFS_DualString("Font specific");
  } else if (nameKeyed_) {
    encodingName_ = CFS_DualString("StandardEncoding");
  } else {
    auto custom = [&](int32_t sid) {
      // A standard string id yields an empty string here, which GetCIDSystemInfo also treats as no
      // ROS.
      return sid >= kCffStandardStringCount ? CFS_DualString(program->StringOf(sid).c_str()) : CFS_DualString();
    };
    registry_ = custom(top.registrySid);
    ordering_ = custom(top.orderingSid);
    supplement_ = top.supplement;
  }
  return 0;
}

int CFS_PsOutline::LoadLatinFontStrings() {
  if (!program_) return SetError("CFS_PsOutline::LoadLatinFontStrings", kIndexNoCffTable, FS_ERR_MISSING_GLYPH);
  const CffIndex& strings = program_->StringIndex();
  for (uint32_t i = 0; i < strings.count; ++i) {
    // String i of the String INDEX has id kCffStandardStringCount + i, so string 0 becomes the
    // first custom id. This map is the only source of custom names for NameOfSid.
    int32_t sid = kCffStandardStringCount + static_cast<int32_t>(i);
    sidMap_[sid] = CFS_DualString(program_->StringOf(sid).c_str());
  }
  return 0;
}

int CFS_PsOutline::GetLatinFontSid() {
  if (!program_) return SetError("CFS_PsOutline::GetLatinFontSid", kIndexNoCffTable, FS_ERR_MISSING_GLYPH);
  // Every charset form (a list, ranges, a predefined one) names the glyphs alike; the
  // program has read it whole.
  charsetFormat_ = program_->CharsetFormat();
  return 0;
}

uint16_t CFS_PsOutline::GlyphToSid(uint16_t glyph) const {
  if (!program_) return 0;
  return program_->GlyphToSid(glyph);
}

int CFS_PsOutline::QueryOtfTextExist(char16_t c) {
  uint16_t glyph = 0;
  // Going through GetCMapGlyphIndex means a character whose glyph cannot be drawn reports -1, as a
  // missing one.
  return GetCMapGlyphIndex(c, &glyph, false);
}

int CFS_PsOutline::GetGlyphCharacter(uint16_t glyph, char16_t* c) {
  constexpr const char* kMessage = "CFS_PsOutline::GetGlyphCharacter";
  // CID-keyed faces show glyph indices through their Identity form.
  if (!nameKeyed_) return CFS_Truetype::GetGlyphCharacter(glyph, c);
  if (!c) return SetError(kMessage, 47, FS_ERR_FAILED);
  if (characterOfGlyph_.empty()) {
    // The counter is 32-bit because a 16-bit one would wrap after 0xFFFF and never end the loop.
    // Because emplace keeps the first entry, each glyph keeps its lowest character.
    for (uint32_t u = 0x20; u <= 0xFFFF; ++u) {
      uint16_t g = 0;
      if (GetCMapGlyphIndex(static_cast<int>(u), &g, false) == 0 && g != 0)
        characterOfGlyph_.emplace(g, static_cast<char16_t>(u));
    }
  }
  auto it = characterOfGlyph_.find(glyph);
  // Glyph 0 is rejected even if the cmap reached it, since .notdef stands for no character.
  if (glyph == 0 || it == characterOfGlyph_.end()) return SetError(kMessage, 48, FS_ERR_MISSING_GLYPH);
  *c = it->second;
  return 0;
}

void CFS_PsOutline::SkipStandardCodes() {
  // In group 0 the next code is codeCounter_ + 1. For example, counter 31 gives code 32, which
  // lies in run 32..126, so the counter jumps to 126 and the next code is 127, which is in no run,
  // so the loop stops. At 255 and beyond, the counter is in later groups, whose codes are all
  // free.
  while (codeCounter_ < 255) {
    int last = StandardRunEnd(codeCounter_ + 1);
    if (!last) return;
    codeCounter_ = last;
  }
}

std::string CFS_PsOutline::NameOfSid(uint16_t sid) const {
  // Standard ids come from the built-in table; id 0 and unknown custom ids give an empty name.
  // Custom names exist only after LoadLatinFontStrings has filled sidMap_.
  if (sid >= 1 && sid < kCffStandardStringCount) return CffStandardString(sid);
  auto it = sidMap_.find(sid);
  if (sid >= kCffStandardStringCount && it != sidMap_.end() && it->second.GetNarrow()) return it->second.GetNarrow();
  return {};
}

int CFS_PsOutline::AssignGlyphCode(uint16_t glyph, uint8_t* code, uint8_t* group) {
  uint16_t sid = GlyphToSid(glyph);
  // Ids 1..149 are the ones the Standard Encoding table covers; their code is taken as is, with no
  // code map entry and no counter step.
  if (sid >= 1 && sid <= 149) {
    // The program's built-in encoding is the Standard Encoding: its names need no entry.
    *code = StandardCodeOfSid()[sid];
    *group = 0;
    return 0;
  }
  std::string name = NameOfSid(sid);
  // The return value 1 tells callers the glyph has no name, which GetType1CharacterCode turns into
  // a space.
  if (name.empty()) return 1;
  return AssignNamedCode(name, code, group);
}

int CFS_PsOutline::AssignNamedCode(const std::string& name, uint8_t* code, uint8_t* group) {
  // Standard codes are skipped only while still in group 0.
  SkipStandardCodes();
  // Beyond 256 groups of 255 codes there is no code left to give.
  if (codeCounter_ / 255 > 255) return 2;
  *group = static_cast<uint8_t>(codeCounter_ / 255);
  *code = static_cast<uint8_t>(codeCounter_ % 255 + 1);
  // AssignedGlyphName and GetType1EmbInfo later resolve the pair back to this name.
  assignedNames_[{*group, *code}] = name;
  // The code map carries the name to the /Differences of the code's group.
  AddCharCode(charCodeMap_.get(), *group, *code, name.c_str());
  // The counter advances only after the code has been recorded, and each call uses up one code
  // even for a name already given. Callers such as GetType1GlyphCode cache by name to avoid that.
  ++codeCounter_;
  return 0;
}

bool CFS_PsOutline::NewNamedCode(uint16_t glyph, const std::string& name, std::pair<uint8_t, uint8_t>* assigned) {
  try {
    // The pair holds the code first and the group second. Thrown errors and allocation failures
    // become a plain false.
    return Drawable(glyph) && AssignNamedCode(name, &assigned->first, &assigned->second) == 0;
  } catch (FS_ERROR) {
    return false;
  } catch (const std::bad_alloc&) {
    return false;
  }
}

int CFS_PsOutline::GetGlyphName(uint16_t glyph, std::string* name) {
  constexpr const char* kMessage = "CFS_PsOutline::GetGlyphName";
  if (!nameKeyed_) return SetError(kMessage, 46, FS_ERR_NOT_OFFERED_TYPE1);
  if (!name) return SetError(kMessage, 47, FS_ERR_FAILED);
  // Glyph 0 is .notdef, which stands for no character.
  std::string found = glyph == 0 ? std::string() : NameOfSid(GlyphToSid(glyph));
  if (found.empty()) return SetError(kMessage, 48, FS_ERR_MISSING_GLYPH);
  *name = std::move(found);
  return 0;
}

int CFS_PsOutline::GetType1GlyphCode(uint16_t glyph, uint8_t* code, uint8_t* group) {
  constexpr const char* kMessage = "CFS_PsOutline::GetType1GlyphCode";
  try {
    std::string name;
    // Fetching the name first rejects CID-keyed programs, glyph 0 and unnamed glyphs before any
    // code is spent.
    if (int rc = GetGlyphName(glyph, &name)) return rc;
    if (!code || !group) return SetError(kMessage, 47, FS_ERR_FAILED);
    if (!Drawable(glyph)) return SetError(kMessage, 48, FS_ERR_MISSING_GLYPH);
    // The cache is keyed by name, so each name always gets the same code without advancing the
    // counter again.
    auto known = glyphCodeAssignments_.find(name);
    if (known != glyphCodeAssignments_.end()) {
      *code = known->second.first;
      *group = known->second.second;
      return 0;
    }
    if (AssignGlyphCode(glyph, code, group) != 0) return SetError(kMessage, 64, FS_ERR_MISSING_GLYPH);
    glyphCodeAssignments_[name] = {*code, *group};
    return 0;
  } catch (FS_ERROR error) {
    return SetError(kMessage, 64, error);
  } catch (const std::bad_alloc&) {
    return SetError(kMessage, 64, MemoryFault());
  }
}

int CFS_PsOutline::GetType1CharacterCode(const char16_t* text, int count, bool stopAtMissing,
                                         uint16_t* firstMissing, uint8_t* codes, uint8_t* groups) {
  try {
    int result = 0;
    for (int i = 0; i < count; ++i) {
      uint16_t c = text[i];
      // Each character is resolved once per object; later calls reuse its code and group.
      auto cached = codeAssignments_.find(c);
      if (cached != codeAssignments_.end()) {
        codes[i] = cached->second.first;
        groups[i] = cached->second.second;
        continue;
      }
      uint16_t glyph = 0;
      if (GetCMapGlyphIndex(c, &glyph, false) != 0) {
        if (stopAtMissing) return SetError(kCodeMessage, 2, FS_ERR_MISSING_GLYPH);
        if (firstMissing) *firstMissing = static_cast<uint16_t>(i);
        result = -1;
        // A missing character is drawn with glyph 1 in place of the one the cmap lacks, and the
        // whole call then returns -1.
        glyph = 1;
      }
      int assigned = AssignGlyphCode(glyph, &codes[i], &groups[i]);
      if (assigned == 1) {
        // No glyph name: a space, or no code at all in stop mode.
        codes[i] = stopAtMissing ? 0 : 32;
        groups[i] = 0;
        if (!stopAtMissing) codeAssignments_[c] = {32, 0};
        continue;
      }
      // Only the result 2 (codes used up) reaches this line.
      if (assigned != 0) return SetError(kCodeMessage, 64, FS_ERR_FAILED);
      codeAssignments_[c] = {codes[i], groups[i]};
    }
    return result;
  } catch (FS_ERROR code) {
    return SetError(kCodeMessage, 64, code);
  } catch (const std::bad_alloc&) {
    return SetError(kCodeMessage, 64, MemoryFault());
  }
}

const char* CFS_PsOutline::AssignedGlyphName(uint8_t group, uint8_t code) const {
  auto it = assignedNames_.find({group, code});
  // The pointer stays valid until the entry is removed, for example by CreateCharCodeMap clearing
  // the map.
  return it == assignedNames_.end() ? nullptr : it->second.c_str();
}

int CFS_PsOutline::Type1EncodingScheme(int16_t* kind, int16_t* scheme) {
  if (kind) *kind = 3;
  // Only "Font specific", set by LoadTopDict for a custom encoding offset, gives scheme 8.
  if (scheme) *scheme = encodingName_.EqualsWide(u"Font specific") ? 8 : 4;
  return 0;
}

int CFS_PsOutline::GetCIDSystemInfo(const char** registry, const char** ordering, int* supplement) {
  if (registry_.IsEmpty() || ordering_.IsEmpty()) return FS_ERR_NOT_OFFERED_CID;
  // The narrow copies are stored in members so the returned pointers outlive the call; the next
  // call rewrites them.
  registryNarrow_ = registry_.GetNarrow();
  orderingNarrow_ = ordering_.GetNarrow();
  if (registry) *registry = registryNarrow_.c_str();
  if (ordering) *ordering = orderingNarrow_.c_str();
  if (supplement) *supplement = supplement_;
  return 0;
}

int CFS_PsOutline::GetLatinEmbInfo(const uint16_t*, int, FS_CMemBlock* out) {
  if (!program_) return SetError(kLatinEmbMessage, 3, FS_ERR_MISSING_GLYPH);
  // The character list is ignored; the whole CFF table as read is handed out.
  const std::vector<uint8_t>& bytes = program_->Bytes();
  if (AppendBlock(out, bytes.data(), static_cast<uint32_t>(bytes.size())) != 0)
    return SetError(kLatinEmbMessage, 65, FS_ERR_READ);
  return 0;
}

int CFS_PsOutline::HandOut(const std::vector<uint8_t>& program, int rc, const char* message, FS_CMemBlock* out) {
  // A writer's nonzero result becomes the error code, with the malformed index.
  if (rc) return SetError(message, kIndexSubsetMalformed, rc);
  if (AppendBlock(out, program.data(), static_cast<uint32_t>(program.size())) != 0)
    return SetError(message, kIndexSubsetRead, FS_ERR_READ);
  return 0;
}

int CFS_PsOutline::GetFontEmbInfo(const uint16_t* glyphs, int count, FS_CMemBlock* out) {
  if (!program_) return SetError(kSubsetMessage, kIndexNoCffTable, FS_ERR_MISSING_GLYPH);
  // A name-keyed program is subset by GetType1EmbInfo or GetCidKeyedEmbInfo; this keeps
  // a CID-keyed program's own CIDs.
  if (nameKeyed_) return SetError(kSubsetMessage, kIndexSubsetMalformed, FS_ERR_MALFORMED);
  try {
    std::vector<uint8_t> subset;
    // The subset is written in full before anything is appended to the block.
    return HandOut(subset, WriteCidCffSubset(*program_, glyphs, count, subset), kSubsetMessage, out);
  } catch (const std::bad_alloc&) {
    return SetError(kSubsetMessage, kIndexSubsetRead, MemoryFault());
  }
}

int CFS_PsOutline::GetCidKeyedEmbInfo(const uint16_t* cids, const uint16_t* glyphs, int count, FS_CMemBlock* out) {
  if (!program_) return SetError(kCidSubsetMessage, kIndexNoCffTable, FS_ERR_MISSING_GLYPH);
  // A zero count with null arrays passes and writes a subset of .notdef alone.
  if (count < 0 || (count > 0 && (!cids || !glyphs)))
    return SetError(kCidSubsetMessage, kIndexSubsetMalformed, FS_ERR_MALFORMED);
  try {
    std::vector<CffCidGlyph> entries(static_cast<std::size_t>(count));
    // Pairs are formed by position: cids[i] is drawn by glyphs[i].
    for (int i = 0; i < count; ++i) entries[static_cast<std::size_t>(i)] = {cids[i], glyphs[i]};
    std::vector<uint8_t> subset;
    return HandOut(subset, WriteCffSubsetWithCids(*program_, entries.data(), count, subset), kCidSubsetMessage, out);
  } catch (const std::bad_alloc&) {
    return SetError(kCidSubsetMessage, kIndexSubsetRead, MemoryFault());
  }
}

int CFS_PsOutline::GetType1EmbInfo(uint8_t group, const uint8_t* codes, int count, FS_CMemBlock* out, int* length1,
                                   int* length2, int* length3) {
  if (!program_) return SetError(kNameSubsetMessage, kIndexNoCffTable, FS_ERR_MISSING_GLYPH);
  if (!nameKeyed_) return SetError(kNameSubsetMessage, 46, FS_ERR_NOT_OFFERED_TYPE1);
  if (count < 0 || (count > 0 && !codes)) return SetError(kNameSubsetMessage, kIndexSubsetMalformed, FS_ERR_MALFORMED);
  // The lengths are cleared before the work begins, so they read 0 even on failure.
  for (int* length : {length1, length2, length3})
    if (length) *length = 0;
  try {
    // Each glyph by its name: the first glyph of each string id.
    std::map<std::string, uint16_t> glyphOfName;
    std::map<uint16_t, uint16_t> glyphOfSid;
    // `g-- > 1` runs the body for glyphs count-1 down to 1, skipping .notdef, and does nothing for
    // one glyph or none. Going downwards lets the lowest glyph overwrite; for example, if glyphs 9
    // and 5 share an id, 9 is stored first and 5 replaces it.
    for (uint32_t g = program_->GlyphCount(); g-- > 1;) {
      uint16_t sid = program_->GlyphToSid(g);
      glyphOfSid[sid] = static_cast<uint16_t>(g);
      glyphOfName[NameOfSid(sid)] = static_cast<uint16_t>(g);
    }
    // The codes of characters the face lacks draw .notdef.
    glyphOfName.emplace(kMissingGlyphName, 0);
    // The program's own encoding gives each code its glyph.
    std::vector<CffCodeGlyph> shown;
    for (int i = 0; i < count; ++i) {
      // Codes handed out by AssignNamedCode are resolved through their names; other group 0 codes
      // go through the Standard Encoding's string ids. A code that neither path reaches is left
      // out.
      if (const char* name = AssignedGlyphName(group, codes[i])) {
        auto it = glyphOfName.find(name);
        if (it != glyphOfName.end()) shown.push_back({codes[i], it->second});
      } else if (group == 0 && kStandardEncodingSids[codes[i]] != 0) {
        auto it = glyphOfSid.find(kStandardEncodingSids[codes[i]]);
        if (it != glyphOfSid.end()) shown.push_back({codes[i], it->second});
      }
    }
    std::vector<uint8_t> subset;
    // The program's own glyph ids are sent together with the codes; the writer decides which code
    // each glyph keeps.
    int rc = WriteEncodedNameCffSubset(*program_, shown.data(), static_cast<int>(shown.size()), subset);
    return HandOut(subset, rc, kNameSubsetMessage, out);
  } catch (const std::bad_alloc&) {
    return SetError(kNameSubsetMessage, kIndexSubsetRead, MemoryFault());
  }
}

}  // namespace zuf
