// One source page opened for import (the PL_IMPORT handle), the document's imports and
// the cache that writes each (source file, page, region) once per document.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>

#include "core/document_services.h"
#include "core/error_codes.h"
#include "core/content_target.h"

namespace FOLIANT {
class CFoliantPage;
}

namespace docforge {

struct DocumentContext;

// Boxes in the reader's order.
enum ImportBox : int32_t { kMediaBox = 0, kCropBox = 1, kBleedBox = 2, kTrimBox = 3, kArtBox = 4 };

struct ImportRegion {
  float x = 0, y = 0, width = 0, height = 0;
};

struct ImportedPage {
  ImportedPage();
  ~ImportedPage();

  std::string path;
  uint32_t page_number = 0;  // 1-based; 0 before a page is selected
  XObjectEntry form;
  int32_t source_level = 0;  // 0 PDF 1.3 or older, 1 PDF 1.4, 2 PDF 1.5
  ImportRegion region;
  std::array<std::array<float, 4>, 5> boxes{};  // x0, y0, x1, y1 by ImportBox
  int32_t box_mode = kMediaBox;
  int32_t rotation = 0;
  uint8_t owner_flag = 0, user_flag = 0;
  int32_t permissions = -4;
  std::unique_ptr<FOLIANT::CFoliantPage> reader;
  ErrorCode sticky = kOk;
  // The sticky error's whole message, which every later call of the handle gives again.
  std::u16string sticky_message;
  uint32_t page_count = 0;
  // Set once the current placement has begun writing into the document.
  bool writing = false;
};

// (source path, page number, region x, y, width, height): one form XObject per document.
// The region is part of the key because it sets the form's /BBox and /Matrix; the
// rotation belongs to the page and the box mode only chooses the region.
using ImportedPageKey = std::tuple<std::string, uint32_t, float, float, float, float>;

class ImportState : public ImportServices {
 public:
  // Handles handed out and not yet finished; the document frees what is left.
  std::map<const ImportedPage*, std::unique_ptr<ImportedPage>> open;
  std::map<ImportedPageKey, XObjectEntry> cache;
  // The optional-content groups the imported pages brought along, by their number and
  // generation in this document, with whether their source showed them by default.
  std::map<std::pair<uint32_t, uint32_t>, bool> optional_groups;

  // /OCProperties listing those groups, the hidden ones off in the default configuration,
  // so that readers keep hiding what the sources hid.
  ErrorCode WriteOptionalContentEntry(DocumentContext& ctx) override;
};

ImportState& Imports(DocumentContext& ctx);
// The handle when this document handed it out, else null.
ImportedPage* FindImport(DocumentContext& ctx, const void* handle);

// Records `code` (3035-3042) with its message, and `reason` on a line of its own when
// given, as the document's failure and as the handle's sticky error; returns it.
ErrorCode ReportImportError(DocumentContext& ctx, ImportedPage& page, ErrorCode code,
                            std::u16string_view reason = {});
// Records the handle's sticky error again, with the message it had first.
ErrorCode RepeatImportError(DocumentContext& ctx, const ImportedPage& page);

// Opens the source; the handle is kept by the document only on success. 3035 for a file
// the reader cannot read, 3037 for one encrypted with AES, 3038 for one whose header
// declares a version after PDF 1.5; the message's last line says what the reader found.
ErrorCode OpenImport(DocumentContext& ctx, const char* path, ImportedPage** out);
// 3038 a later source version, 3037 an encrypted or restricted source, 3042 inside a
// pattern cell; reported as the handle's sticky error.
ErrorCode CheckImport(DocumentContext& ctx, ImportedPage& page);
ErrorCode SelectImportPage(DocumentContext& ctx, ImportedPage& page, uint32_t number);
// The chosen box's size becomes the region's; 3036 for a box without area.
ErrorCode SelectImportBoxSize(DocumentContext& ctx, ImportedPage& page);
// Places the selected page's region at (x, y) with size (w, h), writing the page form
// and its objects on the page's first placement in the document.
ErrorCode PlaceImportedPage(DocumentContext& ctx, ImportedPage& page, float x, float y, float w, float h);

// Whether a page of this /Rotate is shown on its side (a quarter or three quarters turn),
// its width and height swapped.
bool ImportTurnsOnSide(int32_t rotation);
// The form's /Matrix: the region onto the unit square, turned as the page's /Rotate.
std::array<double, 6> ImportFormMatrix(const ImportRegion& region, int32_t rotation);
// One /Matrix entry as written: enough digits for the page's size to survive the
// placement's scale.
std::string FormatMatrixEntry(double value);

// The texts of a page form read from the source before anything is placed.
struct ImportedPageTexts {
  std::string resources;
  std::string contents;
};

// Numbers the objects the page depends on from form_number + 1 (the form itself takes
// form_number) and reads its resources (3040) and decoded contents (3041), so that a page
// the reader refuses is refused before the document is touched.
ErrorCode ReadImportedPageObjects(DocumentContext& ctx, ImportedPage& page, uint32_t form_number,
                                  ImportedPageTexts* out);
// Writes the page form under page.form.object and every object the page depends on; the
// numbers the reader gave them are reserved by then.
ErrorCode WriteImportedPageObjects(DocumentContext& ctx, ImportedPage& page, ImportedPageTexts texts);

}  // namespace docforge
