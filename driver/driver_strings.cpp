// The string table, kept as UTF-8 and handed out as UTF-16.
#include "driver_strings.h"

#include <vector>

namespace printbridge {

// Each entry is an id followed by its English, Japanese and Simplified Chinese text. The embedding
// text keeps its %s for the font's name, and the fallback face differs in each language.
const win::StringResource kDriverStrings[3] = {
    {kStringEmbeddingForbidden,
     "The font \"%s\" cannot be embedded in a PDF, and the settings ask for every font to be embedded, so "
     "no PDF was written. Print with a settings file that allows font substitution, or choose another font.",
     "フォント「%s」はPDFに埋め込めません。設定ですべてのフォントの埋め込みが求められているため、PDFは出力されません"
     "でした。フォントの置き換えを許可する設定ファイルで印刷するか、別のフォントを選んでください。",
     "字体“%s”无法嵌入PDF，而设置要求嵌入所有字体，因此未输出PDF文件。请使用允许替换字体的设置文件打印，或选择其他字体。"},
    {kStringCaption, "Norvane OEM Pagecraft", "Norvane OEM Pagecraft", "Quillmark Driver"},
    {kStringFallbackFace, "Arial", "ＭＳ ゴシック", "宋体"},
};

std::u16string DriverString(DriverStringId id, size_t capacity) {
  // The buffer is never empty, so a capacity of 0 still passes a real buffer and yields at most 0
  // units.
  std::vector<char16_t> buffer(capacity > 0 ? capacity : 1);
  const size_t n = win::LoadString(kDriverStrings, id, buffer.data(), buffer.size());
  // The string takes the count LoadString returns, not a length found by a terminator.
  return std::u16string(buffer.data(), n);
}

}  // namespace printbridge
