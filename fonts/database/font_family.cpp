/*
 * Groups a family's faces under a signed key, the weight negated for italic faces, and picks the
 * face that serves a requested weight and style. Faces enter through AddVariant, with CheckVariant
 * telling whether a key is taken. The first SelectVariant, GetVariant or WeightTable call builds a
 * table from hundreds on both signs to a face's key, together with the key list that GetVariant
 * indexes. SelectVariant takes an exact key first, else the table entry for the request rounded to
 * a hundred, and reports when the face found is of another class. The family also keeps the first
 * EUDC font set on it.
 */
#include "database/font_family.h"

#include <algorithm>
#include <cmath>

#include "database/font_database.h"

namespace zuf {

namespace {

// Rounds a key away from zero to the next multiple of 100.
int32_t RoundAwayToHundred(int32_t key) {
  if (key % 100 == 0) return key;
  // Non-multiples move away from zero: 450 gives 500 and -450 gives -500.
  return key > 0 ? (key / 100 + 1) * 100 : (key / 100 - 1) * 100;
}

// Rounds a requested key to a hundred the way the lookup always has: the factor is the
// single-precision 0.01, slightly below 0.01, so keys ending in 50 round toward zero.
int32_t RoundRequestToHundred(int32_t key) {
  // 450 gives 4.4999999 + 0.5, truncated to 4, so 400; -450 likewise gives -400, while 460 gives
  // 5.0999999, so 500.
  double x = static_cast<double>(key) * static_cast<double>(0.01f);
  x += (x >= 0) ? 0.5 : -0.5;
  int32_t rounded = static_cast<int32_t>(std::trunc(x)) * 100;
  // A request that rounds to zero, such as 40, takes the lightest row, 100; the bounds then turn
  // 1000 into 900 and -1000 into -900.
  if (rounded == 0) rounded = 100;
  if (rounded >= 901) rounded = 900;
  if (rounded < -900) rounded = -900;
  return rounded;
}

}  // namespace

int VariantClass(int32_t key) {
  // The edges belong to the lighter class: 500 is regular (0), -500 light italic (2), and key 0 is
  // regular.
  if (key > 500) return 1;
  if (key < -500) return 3;
  if (key < 0) return 2;
  return 0;
}

int SubstitutionResult(int foundClass) { return -5 - foundClass; }

void CFS_FontFamily::SetFromFaceInfo(const FS_FACEINFO& face) {
  languageMask_ = face.languageMask;
  familyName_ = face.familyName;
  localFamilyName_ = face.localFamilyName;
  cjk_ = face.cjk;
  recordType_ = face.fontType;
}

bool CFS_FontFamily::CheckVariant(const FS_FACEINFO& face, CFS_FontDatabase& db) const {
  int32_t key = face.keyItalic ? -face.keyWeight : face.keyWeight;
  auto it = variants_.find(key);
  if (it == variants_.end()) return false;
  // Only a clash between two alias-registered faces is an error, and true is returned either way,
  // so the caller treats the face as a duplicate in both cases.
  if (it->second.style->aliasRegistered && face.alias) {
    db.errorCode = FS_ERR_ALIAS_CONFLICT;
    db.SetMessage(CFS_DualString(u"ZU_FONT_CONFIGFILE Alias Set Error!"));
  }
  return true;
}

void CFS_FontFamily::AddVariant(std::unique_ptr<CFS_FontStyle> style, int32_t keyWeight,
                                uint8_t keyItalic, uint8_t notOwned) {
  int32_t key = keyItalic ? -keyWeight : keyWeight;
  variants_.try_emplace(key, FontVariantRecord{std::move(style), notOwned});
}

void CFS_FontFamily::BuildWeightTable() {
  std::map<int32_t, int32_t>& table = weightTable_;
  variantKeys_.clear();
  for (const auto& [key, record] : variants_) {
    // Keys are visited in ascending order and emplace never overwrites, so when two keys round to
    // the same hundred the lower one is entered; variantKeys_ follows the same order, italic keys
    // first.
    table.emplace(RoundAwayToHundred(key), key);
    variantKeys_.push_back(record.style->Key());
  }
  for (int32_t w = 100; w <= 900; w += 100) {
    // A hundred present on one side only is copied to the other before the gaps are filled, e.g.
    // an upright 400 alone also answers -400.
    bool up = table.count(w) != 0, down = table.count(-w) != 0;
    if (up && !down) table.emplace(-w, table[w]);
    if (down && !up) table.emplace(w, table[-w]);
  }
  // One side (upright with sign +1, italic with -1): gaps in the light half take the
  // next lighter face, gaps in the heavy half the next heavier one, and a half without
  // faces the nearest face of the other half.
  auto fillSide = [&table](int32_t sign) {
    bool lightSeen = false, heavySeen = false;
    int32_t lastLight = 0, lastHeavy = 0;
    for (int32_t w = 100; w <= 500; w += 100) {
      auto it = table.find(sign * w);
      if (it != table.end()) {
        lastLight = it->second;
        // The first light face also serves every lighter hundred. With faces 300 and 700, the
        // hundreds 100, 200, 400 and 500 take 300, while 600, 800 and 900 take 700.
        if (!lightSeen)
          for (int32_t v = w - 100; v >= 100; v -= 100) table.emplace(sign * v, lastLight);
        lightSeen = true;
      } else if (lightSeen) {
        table.emplace(sign * w, lastLight);
      }
    }
    for (int32_t w = 900; w >= 600; w -= 100) {
      auto it = table.find(sign * w);
      if (it != table.end()) {
        lastHeavy = it->second;
        if (!heavySeen)
          for (int32_t v = w + 100; v <= 900; v += 100) table.emplace(sign * v, lastHeavy);
        heavySeen = true;
      } else if (heavySeen) {
        table.emplace(sign * w, lastHeavy);
      }
    }
    // A half with no face takes the face nearest to it: after the loops lastHeavy holds the
    // lightest heavy face and lastLight the heaviest light face.
    if (heavySeen && !lightSeen)
      for (int32_t w = 100; w <= 500; w += 100) table.emplace(sign * w, lastHeavy);
    if (lightSeen && !heavySeen)
      for (int32_t w = 900; w >= 600; w -= 100) table.emplace(sign * w, lastLight);
    return lightSeen || heavySeen;
  };
  bool upright = fillSide(1);
  bool italic = fillSide(-1);
  for (int32_t w = 100; w <= 900; w += 100) {
    // A side that found no hundred at all copies each hundred from the other side.
    if (!upright) {
      auto it = table.find(-w);
      if (it != table.end()) table.emplace(w, it->second);
    }
    if (!italic) {
      auto it = table.find(w);
      if (it != table.end()) table.emplace(-w, it->second);
    }
  }
}

const std::map<int32_t, int32_t>& CFS_FontFamily::WeightTable() {
  if (weightTable_.empty()) BuildWeightTable();
  return weightTable_;
}

CFS_FontStyle* CFS_FontFamily::SelectVariant(int32_t weight, bool italic, int32_t* result) {
  WeightTable();
  // Weights run from 100 to 900; any request outside a generous range stands for its
  // end, so that the signed key of an italic request cannot overflow.
  weight = std::clamp(weight, 0, 1000);
  int32_t key = italic ? -weight : weight;
  int requestedClass = VariantClass(key);
  auto exact = variants_.find(key);
  if (exact != variants_.end()) {
    if (result) *result = 0;
    return exact->second.style.get();
  }
  // Example: a family with only upright 400 and 700. A request for 650 rounds to 600, whose entry
  // is 700, of class 1 like the request, so the result is 0. An italic 400 rounds to -400, whose
  // entry is the upright 400, of class 0 against 2, so the result is -5.
  auto entry = weightTable_.find(RoundRequestToHundred(key));
  int32_t found = entry != weightTable_.end() ? entry->second : 0;
  auto it = variants_.find(found);
  // A rounded key missing from the table gives 0, which finds a face only if one is keyed 0; on
  // null, *result is left untouched.
  if (it == variants_.end()) return nullptr;
  int foundClass = VariantClass(found);
  if (result) *result = foundClass == requestedClass ? 0 : SubstitutionResult(foundClass);
  return it->second.style.get();
}

CFS_FontStyle* CFS_FontFamily::GetVariant(int32_t index) {
  WeightTable();
  // Indexes follow ascending key order, so italic faces come before upright ones.
  if (index < 0 || static_cast<size_t>(index) >= variantKeys_.size()) return nullptr;
  auto it = variants_.find(variantKeys_[static_cast<size_t>(index)]);
  return it != variants_.end() ? it->second.style.get() : nullptr;
}

void CFS_FontFamily::SetEudcFont(const FS_FACEINFO& face, std::shared_ptr<const CmapSubtable> cmap) {
  // Only the first face with a non-empty family name is kept; later calls leave it as it is.
  if (!eudc_.family.IsEmpty()) return;
  eudc_.family = face.familyName;
  eudc_.weight = face.weight;
  eudc_.italic = face.italic != 0;
  eudc_.symbol = face.symbol != 0;
  eudc_.cmap = std::move(cmap);
}

bool CFS_FontFamily::GetEudcFont(EudcFont& out) const {
  if (eudc_.family.IsEmpty()) return false;
  out = eudc_;
  return true;
}

}  // namespace zuf
