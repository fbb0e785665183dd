// CFS_FontFamily: the faces of one family as variants keyed by a signed weight
// (negative for italic faces), and the weight table that picks the variant serving a
// requested weight and style.
#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "database/font_style.h"
#include "fontwell/dual_string.h"
#include "fontwell/face_info.h"
#include "programs/truetype/truetype_font.h"

namespace zuf {

class CFS_FontDatabase;

struct FontVariantRecord {
  std::unique_ptr<CFS_FontStyle> style;
  uint8_t notOwned = 0;
};

// Class of a variant key: 0 regular, 1 bold, 2 light italic, 3 bold italic.
int VariantClass(int32_t key);
// Result of a variant choice for a face of the given class other than the requested:
// -5 regular, -6 bold, -7 italic, -8 bold italic.
int SubstitutionResult(int foundClass);

class CFS_FontFamily {
 public:
  CFS_FontFamily() = default;
  CFS_FontFamily(const CFS_FontFamily&) = delete;
  CFS_FontFamily& operator=(const CFS_FontFamily&) = delete;

  void SetFromFaceInfo(const FS_FACEINFO& face);
  bool HasSameType(const FS_FACEINFO& face) const { return face.fontType == recordType_; }
  bool HasSameCjk(const FS_FACEINFO& face) const { return face.cjk == cjk_; }
  // True when a variant with the face's key exists; two alias-registered faces with
  // the same key set the database's code 23.
  bool CheckVariant(const FS_FACEINFO& face, CFS_FontDatabase& db) const;
  // Enters the style under its key unless the key is taken (then the style is dropped).
  void AddVariant(std::unique_ptr<CFS_FontStyle> style, int32_t keyWeight, uint8_t keyItalic,
                  uint8_t notOwned);
  CFS_FontStyle* SelectVariant(int32_t weight, bool italic, int32_t* result);
  CFS_FontStyle* GetVariant(int32_t index);
  int VariantCount() const { return static_cast<int>(variants_.size()); }

  void SetEudcFont(const FS_FACEINFO& face, std::shared_ptr<const CmapSubtable> cmap);
  // False (outputs untouched) when the family has no EUDC font.
  bool GetEudcFont(EudcFont& out) const;

  uint32_t languageMask() const { return languageMask_; }
  const CFS_DualString& familyName() const { return familyName_; }
  const CFS_DualString& localFamilyName() const { return localFamilyName_; }
  // The weight table, built on first use; exposed for tests.
  const std::map<int32_t, int32_t>& WeightTable();

 private:
  void BuildWeightTable();

  uint32_t languageMask_ = 0;
  CFS_DualString familyName_;
  CFS_DualString localFamilyName_;
  EudcFont eudc_;
  std::map<int32_t, FontVariantRecord> variants_;
  std::vector<int32_t> variantKeys_;
  std::map<int32_t, int32_t> weightTable_;
  int32_t cjk_ = 0;
  int32_t recordType_ = 0;
};

}  // namespace zuf
