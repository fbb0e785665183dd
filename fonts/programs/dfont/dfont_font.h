// CFS_DFont: Mac resource-fork fonts (.dfont suitcases) whose 'sfnt' resources each
// hold a TrueType face. The face offset is the file offset of the chosen resource's
// font data; the face's table offsets, relative to that data, are rebased so that the
// TrueType loaders work on file offsets. Names come from the Macintosh name records,
// the cmap from the Unicode-platform subtable and the metrics from hhea.
#pragma once
#include <cstdint>
#include <memory>

#include "programs/dfont/resource_map.h"
#include "programs/truetype/truetype_font.h"

namespace zuf {

class CFS_DFont : public CFS_Truetype {
 public:
  CFS_DFont();
  ~CFS_DFont() override;
  std::unique_ptr<CFS_BaseFont> Clone() const override;

  // Reads the resource map of the open file. 0, or FS_ERR_READ for a file that holds
  // no readable resource map.
  int ReadResourceMap();
  int GetSfntCount() const { return map_ ? map_->SfntCount() : 0; }
  uint32_t GetSfntOffset(int index) const { return map_ ? map_->SfntOffset(index) : 0; }

  int GetInfo(FS_FACEINFO* info) override;
  int GetFontInfo(FS_FACEINFO* info) override;
  int LoadCMapTable() override;
  int GetFontName(FS_FACEINFO* info) override;
  // As for TrueType, from hhea's cell and the mean advance, codes 0 to 255.
  int GetOutlineTextMetrics(FS_OUTLINETEXTMETRIC* out, int size) override;
  // Ascent, descent and height from hhea, and the OS/2 range words.
  int FillTextMetrics(FS_FACEINFO* info);

 protected:
  CFS_DFont(const CFS_DFont& other);
  uint32_t SubsetBaseOffset() const override { return faceOffset_; }
  // FreeType reads the face from the resource's bytes, a complete sfnt of its own.
  std::unique_ptr<CType1Parser> OpenOutlineParser() override;

 private:
  // Reads the face's directory at the face offset and rebases its offsets; false when
  // the data is not an sfnt.
  bool ReadRebasedDirectory();
  // Weight, italic and embedding licence of the face.
  void FillMacStyle(FS_FACEINFO* info) const;
  // Code-page and Unicode-range bits of the Macintosh cmap records' scripts.
  int ParseCodeRange();

  std::shared_ptr<const ResourceMap> map_;
  bool hasOs2_ = false;
  int32_t meanAdvance_ = 0;  // of all advance widths, for the outline text metrics
};

}  // namespace zuf
