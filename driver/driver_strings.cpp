// The string table, kept as UTF-8 and handed out as UTF-16.
#include "driver_strings.h"

#include <vector>

namespace printbridge {

const win::StringResource kDriverStrings[3] = {
    {kStringEmbeddingForbidden, "Font embedding fails because of license restriction.",
     "埋め込みが許可されていないフォントがあります。PDFの出力を中止します。",
     "字体不能够被嵌入,输出PDF文件终止!"},
    {kStringCaption, "Norvane OEM Pagecraft", "Norvane OEM Pagecraft", "Quillmark Driver"},
    {kStringFallbackFace, "Arial", "ＭＳ ゴシック", "宋体"},
};

std::u16string DriverString(DriverStringId id, size_t capacity) {
  std::vector<char16_t> buffer(capacity > 0 ? capacity : 1);
  const size_t n = win::LoadString(kDriverStrings, id, buffer.data(), buffer.size());
  return std::u16string(buffer.data(), n);
}

}  // namespace printbridge
