// outpicker: the output-file library. It chooses the PDF file of a print job (a save
// dialog, or an automatic name in automated runs), hands error and result codes to the
// automation file, opens the finished PDF, keeps the glyph-index to Unicode tables of
// the driver's text, and offers three dialogs to the settings program.
//
// The driver loads it by path and binds the exports by name; every export has C
// linkage. Paths are 8-bit (UTF-8) and may use '/' or '\'; texts are UTF-16.
#pragma once

#include <stddef.h>
#include <stdint.h>

// The dialog records of the settings program's dialogs; the caller fills them through
// its own dialog declarations, so only pointers cross this interface.
namespace win {
struct FileDialog;
struct ColorDialog;
}  // namespace win

#if defined(OUTPICKER_BUILD)
#define OUTPICKER_API __attribute__((visibility("default")))
#else
#define OUTPICKER_API
#endif

// The size of the caller's output path buffer that GetFile fills, terminator included.
#define OUTPICKER_PATH_CAPACITY 260

// The codes GetFile hands to the automation file ("ErrCode") with a note on the run's
// variables ("ErrInfo"), which it also says on standard error.
#define OUTPICKER_NOTE_NOT_USED 4001      // a variable is set but not used
#define OUTPICKER_NOTE_NOT_A_NUMBER 4002  // a number is meant and the text is none
#define OUTPICKER_NOTE_NO_FILE 4003       // the automatic name names no file

// One run of the engine's glyph set: Unicode values wcLow, wcLow + 1, ... belong to the
// glyphCount glyph handles at glyphHandles. Laid out as the engine's WCRUN.
typedef struct OutpickerGlyphRun {
  char16_t wcLow;
  uint16_t glyphCount;
  const uint32_t* glyphHandles;
} OutpickerGlyphRun;

// The engine's glyph set of one font (laid out as its FD_GLYPHSET).
typedef struct OutpickerGlyphSet {
  uint32_t glyphsSupported;
  uint32_t runCount;
  const OutpickerGlyphRun* runs;
} OutpickerGlyphSet;

// The per-device map from font family name to glyph-index to Unicode array.
typedef struct GlyphUnicodeTable GlyphUnicodeTable;

extern "C" {

// Puts the output PDF's path into outPath (OUTPICKER_PATH_CAPACITY bytes): 0 when a
// path was chosen, 1 when the user cancelled (or no usable path could be made).
OUTPICKER_API int GetFile(const char* documentName, char* outPath, int noOverwritePrompt);
// Why the calling thread's last GetFile gave 1 other than a cancel (an automatic name that
// names no file, a chosen file that cannot be made in an unattended dialog), cut to
// `capacity` with the terminator; empty after a cancel or a name. Gives the capacity the
// whole text needs.
OUTPICKER_API size_t GetFileNote(char* text, size_t capacity);
// Hands code and text to the automation file in automated runs; returns code.
OUTPICKER_API int SetDriverErrInfo(int code, const char16_t* text);
// Why a report of this process did not reach the automation file (PDF_INI): the first such
// failure (a FIFO or another user's file or link there, a full disk), which was also said on
// standard error; empty when every report reached it. Cut to `capacity` with the
// terminator; gives the capacity the whole text needs.
OUTPICKER_API size_t GetAutomationNote(char* text, size_t capacity);
// Opens the finished PDF with the shell: 1 when the shell could not open it, else 0.
OUTPICKER_API int OpenPDFfile(const char* path);

// A new empty table, or null when memory is short.
OUTPICKER_API GlyphUnicodeTable* InitGlyphTable(void);
// 1 when fontKey has no entry yet, 0 when it has one.
OUTPICKER_API int CheckGlyphTable(GlyphUnicodeTable* table, const char16_t* fontKey);
// Builds the entry of a new fontKey from glyphSet (a present key is left as it is):
// 0, or 1 when the entry cannot be built.
OUTPICKER_API int PutGlyphTable(GlyphUnicodeTable* table, const char16_t* fontKey,
                                uint32_t maxGlyph, const OutpickerGlyphSet* glyphSet);
// Writes the Unicode value of each of the count glyphs to out and returns count; a
// glyph that no run covers gives U+FFFD. 0 (out untouched) for an unknown fontKey.
OUTPICKER_API int GetUnicodeString(GlyphUnicodeTable* table, const char16_t* fontKey,
                                   int count, const uint32_t* glyphs, char16_t* out);
// Frees the table with its entries; null is accepted. Returns 0.
OUTPICKER_API int EndGlyphTable(GlyphUnicodeTable* table);

// The settings program's dialogs. GetSettingFile: 0 when a settings file name was
// chosen in the caller's save dialog record, 1 otherwise.
OUTPICKER_API int GetSettingFile(void* unused1, void* unused2, win::FileDialog* dialog);
// The open dialog on the caller's record: non-zero when a file was chosen.
OUTPICKER_API int GetExistPictureFile(void* unused, win::FileDialog* dialog);
// The colour chooser on the caller's record: non-zero when a colour was chosen or the
// dialog was closed without an error.
OUTPICKER_API int GetColorPattern(win::ColorDialog* dialog);

}  // extern "C"
