// CFS_PsOutline: OpenType fonts with CFF outlines ("OTTO", also as faces of a
// collection). The sfnt tables both flavours share come from CFS_Truetype; this class
// adds the CFF program: name-keyed or CID-keyed (the ROS), the encoding name, the
// custom glyph names, the charset, single-byte code assignment for a simple-font
// encoding, the whole program for a name-keyed font and the subset of a CID-keyed one.
// The parsed program is shared between the master and every handle's copy.
#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "programs/cff/cff_program.h"
#include "programs/truetype/truetype_font.h"

namespace zuf {

class CFS_PsOutline : public CFS_Truetype {
 public:
  CFS_PsOutline();
  ~CFS_PsOutline() override;
  std::unique_ptr<CFS_BaseFont> Clone() const override;

  // The master's code-assignment state starts empty; kept for the database's calling
  // order (the code map itself belongs to each object).
  int InitTables();
  int CreateCharCodeMap();

  // As CFS_Truetype's, and FS_ERR_BAD_FONT for a face without a "CFF " table (CFF2
  // outlines): no program of it could be embedded, so the scan does not list it.
  int GetInfo(FS_FACEINFO* info) override;
  int LoadTopDict() override;
  // As CFS_Truetype's, and -1 (no glyph) for a glyph whose charstring cannot be drawn, so
  // that a character reaching it is reported and shown as a missing one.
  int GetCMapGlyphIndex(int c, uint16_t* glyph, bool vertical) override;
  // As CFS_Truetype's, and FS_ERR_MISSING_GLYPH for a glyph whose charstring cannot be drawn.
  int QueryGlyphIdExists(uint16_t glyph) override;
  int GetFontEmbInfo(const uint16_t* glyphs, int count, FS_CMemBlock* out) override;
  int QueryOtfTextExist(char16_t c) override;
  int GetGlyphCharacter(uint16_t glyph, char16_t* c) override;
  int GetType1CharacterCode(const char16_t* text, int count, bool stopAtMissing,
                            uint16_t* firstMissing, uint8_t* codes, uint8_t* groups) override;
  int GetType1GlyphCode(uint16_t glyph, uint8_t* code, uint8_t* group) override;
  int GetGlyphName(uint16_t glyph, std::string* name) override;
  int Type1EncodingScheme(int16_t* kind, int16_t* scheme) override;
  int GetLatinEmbInfo(const uint16_t* characters, int count, FS_CMemBlock* out) override;
  int GetCidKeyedEmbInfo(const uint16_t* cids, const uint16_t* glyphs, int count, FS_CMemBlock* out) override;
  // The name-keyed subset of the glyphs that the group's codes show, as handed out by
  // GetType1CharacterCode and GetType1GlyphCode (Standard Encoding codes in group 0 and
  // assigned ones); a code not handed out adds nothing. The lengths are 0.
  int GetType1EmbInfo(uint8_t group, const uint8_t* codes, int count, FS_CMemBlock* out, int* length1,
                      int* length2, int* length3) override;
  int GetCIDSystemInfo(const char** registry, const char** ordering, int* supplement) override;
  bool IsCIDKeyed() override { return nameKeyed_ == 0; }
  int LoadLatinFontStrings() override;
  int GetLatinFontSid() override;

  // String id (name-keyed) or CID of a glyph through the charset; 0 when none.
  uint16_t GlyphToSid(uint16_t glyph) const;
  // Glyph name behind a code that GetType1CharacterCode handed out outside the
  // Standard Encoding; null when the pair was not handed out.
  const char* AssignedGlyphName(uint8_t group, uint8_t code) const;
  const std::shared_ptr<const CffProgram>& Program() const { return program_; }

 protected:
  CFS_PsOutline(const CFS_PsOutline& other);
  bool ServesCffOutlines() const override { return true; }

 private:
  // Whether a glyph's charstring can be drawn (checked once per glyph).
  bool Drawable(uint16_t glyph);
  // Moves the code counter past the codes the Standard Encoding holds in group 0.
  void SkipStandardCodes();
  // The name of a name-keyed glyph's string id; empty when it has none.
  std::string NameOfSid(uint16_t sid) const;
  // Copies a written program into the block: 0, or the error with `index`'s message.
  int HandOut(const std::vector<uint8_t>& program, int rc, const char* message, FS_CMemBlock* out);
  // The code of a glyph: its Standard Encoding code in group 0, or the next free code
  // with its name into the code map. 0; 1 for a glyph without a name; 2 when every code
  // is given out.
  int AssignGlyphCode(uint16_t glyph, uint8_t* code, uint8_t* group);
  // The next free code for a named glyph, its name into the code map: 0; 2 when every
  // code is given out.
  int AssignNamedCode(const std::string& name, uint8_t* code, uint8_t* group);
  bool NewNamedCode(uint16_t glyph, const std::string& name, std::pair<uint8_t, uint8_t>* assigned) override;

  int32_t nameKeyed_ = 1;
  CFS_DualString encodingName_;
  CFS_DualString registry_, ordering_;
  std::string registryNarrow_, orderingNarrow_;
  int32_t supplement_ = 0;
  std::shared_ptr<const CffProgram> program_;
  std::map<int32_t, CFS_DualString> sidMap_;  // 391 and up -> custom glyph name
  int charsetFormat_ = -1;
  int32_t codeCounter_ = 0;
  std::map<std::pair<uint8_t, uint8_t>, std::string> assignedNames_;
  // Glyph -> the lowest character the cmap gives it, filled on the first glyph query.
  std::map<uint16_t, char16_t> characterOfGlyph_;
  // Glyph -> whether its charstring can be drawn, filled as glyphs are looked up.
  std::map<uint16_t, bool> drawable_;
};

}  // namespace zuf
