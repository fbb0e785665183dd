// The string table, kept as UTF-8 and handed out as UTF-16.
#include "messages.h"

namespace outpicker {

// Each row holds an id followed by its English, Japanese and Simplified Chinese texts.
// win::LoadString looks a row up by id.
const win::StringResource kMessages[6] = {
    {kSaveAsPdfFile, "Save as PDF file", "PDFファイルに名前をつけて保存", "保存为PDF文件"},
    {kFileInUse, "The precees can't use the file , another process is using it.\n\n",
     "プロセスはファイルにアクセスできません。別のプロセスが使用中です。\n\n",
     "本进程不能使用此文件，因为其他进程正在使用\n\n"},
    {kNameUsedInSettings, "This name has been used.", "その名称は使用できません",
     "该文件名已被使用。"},
    {kSaveAs, "Save as", "名前をつけて保存", "保存"},
    {kCoverIt, "Cover it?", "上書きしますか？", "是否覆盖？"},
    {kHasBeenUsedCoverIt, " has been used.\r\nCover it?", "は既に存在します。\r\n上書きしますか？",
     "已被使用。\r\n是否覆盖？"},
};

std::u16string Message(MessageId id) {
  char16_t buffer[256];
  // Texts are read through a fixed buffer of 256 units. The result is built from the count
  // LoadString returns, not from a terminator.
  size_t n = win::LoadString(kMessages, id, buffer, sizeof buffer / sizeof buffer[0]);
  return std::u16string(buffer, n);
}

}  // namespace outpicker
