// What a document keeps about images: the option settings per image class, the image
// number counter and the cache of image XObjects already written.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/content_target.h"

namespace docforge {

class ImageColorAccess;

// Image classes choose the compression and down-sampling settings.
enum ImageClass : int32_t { kClassColor = 0, kClassGray = 1, kClassOneBit = 2 };

// Stored compression of colour and gray images.
enum ImageCompression : int32_t {
  kCompressAuto = 0,  // DCT or Flate, whichever is shorter
  kCompressDct = 1,
  kCompressFlate = 2,
  kCompressJpx = 3,
  kCompressAutoJpx = 4,  // JPX or Flate, whichever is shorter
  kCompressNone = 5,
};

// Stored compression of one-bit images.
enum MonoCompression : int32_t {
  kMonoGroup4 = 0,
  kMonoCcitt1D = 1,
  kMonoRunLength = 2,
  kMonoFlate = 3,
  kMonoNone = 4,
};

// Compression and down-sampling of one image class.
struct ImageClassSettings {
  int32_t compression = 0;
  int32_t downsample_method = 0;  // 0 off, 1..3 the sampling type
  int32_t threshold = 0;          // resolution above which an image is down-sampled
  int32_t target = 0;             // resolution it is down-sampled to
  int32_t quality = 80;           // DCT and JPX (not for one-bit images)
};

// One image XObject written in the document.
struct ImageCacheEntry {
  std::string path;       // the image's file (a stencil mask's own file)
  std::string mask_path;  // the separate mask file of an image opened with one
  ObjectRef object;
  int32_t image_number = 0;
  int32_t mask_kind = 0;
  bool soft_mask_written = false;
  int32_t width = 0;  // columns after down-sampling
  int32_t colorize_id = 0;
};

// The image objects written in the document, found by file, colouring and width without
// walking the others: a document may place tens of thousands of distinct images.
class ImageCache {
 public:
  void Add(ImageCacheEntry entry) {
    std::vector<std::size_t>& same = index_[Key{entry.path, entry.colorize_id, entry.width}];
    same.push_back(entries_.size());
    entries_.push_back(std::move(entry));
  }
  // The first entry, in the order written, of `path` at that colouring and width that
  // `match` takes; null when none does.
  template <typename Match>
  const ImageCacheEntry* Find(const std::string& path, int32_t colorize_id, int32_t width, Match match) const {
    auto found = index_.find(Key{path, colorize_id, width});
    if (found == index_.end()) return nullptr;
    for (std::size_t i : found->second)
      if (match(entries_[i])) return &entries_[i];
    return nullptr;
  }

 private:
  struct Key {
    std::string path;
    int32_t colorize_id, width;
    bool operator==(const Key& o) const {
      return colorize_id == o.colorize_id && width == o.width && path == o.path;
    }
  };
  struct KeyHash {
    std::size_t operator()(const Key& k) const {
      return std::hash<std::string>()(k.path) ^ (std::size_t(uint32_t(k.colorize_id)) << 32 | uint32_t(k.width)) *
                                                    0x9E3779B97F4A7C15ull;
    }
  };
  std::vector<ImageCacheEntry> entries_;
  std::unordered_map<Key, std::vector<std::size_t>, KeyHash> index_;
};

// A mask an image object already names by number, not yet written.
struct PendingMask {
  ObjectRef object;
  std::string path;  // the file the mask is made from
  bool soft = false;  // a soft mask from the file's alpha; else a one-bit mask file
};

struct ImageProfileOption {
  int32_t mode = 0;  // 0 embedded profile, 1 and 3 the given profile, else none
  int32_t profile_id = 0;
  bool lenient = false;  // a profile that cannot be used is left out silently
  bool strict_asked = false;  // the caller asked for strict checks (also of embedded profiles)
};

struct ImageDocumentState {
  int32_t image_counter = 0;  // each opened file (and imported page) takes the next number
  int32_t transparent_mode = 0;
  int32_t caller_option_bits = 0;  // pl_SetNoPassOpt
  int32_t no_bit_conversion = 0;
  ImageProfileOption profile_option;
  std::array<ImageClassSettings, 3> classes;  // colour, gray, one-bit
  ImageCache cache;
  // Written when the image's record is closed, and at the latest when the document is,
  // so no image names a missing object whatever the caller closes.
  std::vector<PendingMask> pending_masks;
  // The colour-space and profile store images use; shared so the type may stay incomplete here.
  std::shared_ptr<ImageColorAccess> colors;
};

}  // namespace docforge
