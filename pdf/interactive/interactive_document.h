// The interactive subsystem's state in a document and its hooks into the writer core.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "core/document_services.h"
#include "interactive/annot_mem_pool.h"
#include "interactive/annot_record.h"
#include "interactive/link_table.h"
#include "interactive/named_destinations.h"
#include "interactive/outline.h"

namespace docforge {

struct InteractiveDocument {
  // The open page's annotations and the one being defined on it.
  std::vector<AnnotRecord> page_annots;
  int32_t current_index = -1;
  LinkTable page_links;
  // Links of kept pages and of the document's close.
  LinkTable document_links;
  // 1-based page number -> the page's kept /Annots.
  std::map<int32_t, KeptPageAnnots> kept_pages;
  // 0 while an annotation is defined on the open page or none is defined; else the
  // kept page that receives it.
  int32_t annot_page = 0;
  KeyedLinkEnds keyed_links;
  // The highest page a link's explicit destination leads to; checked at close.
  int32_t highest_link_page = 0;
  // The names links' actions go to in this document; each must be defined by the close.
  std::set<std::string> link_names;
  // The open page's text field being defined (an index into page_annots).
  int32_t current_field = -1;
  // /AcroForm: the fields written, the fonts of their appearances, the default font.
  std::vector<ObjectRef> form_fields;
  std::vector<std::string> form_fonts;
  std::string form_default_font;
  // The text-box layouts' memory; freed with the document.
  AnnotMemPool mem_pool;
  OutlineState outline;
  NamedDestinationMap named_destinations;
};

class InteractiveSubsystem : public InteractiveServices {
 public:
  ErrorCode WritePageAnnots(DocumentContext& ctx) override;
  ErrorCode WritePageAnnotsEntry(DocumentContext& ctx, bool keep) override;
  ErrorCode WriteKeptPageAnnots(DocumentContext& ctx) override;
  ErrorCode WritePendingLinkActions(DocumentContext& ctx) override;
  ErrorCode WriteKeptAnnotArrays(DocumentContext& ctx) override;
  ErrorCode ReplayOutlines(DocumentContext& ctx) override;
  ErrorCode WriteOutlinesEntry(DocumentContext& ctx, bool* outlines) override;
  ErrorCode WriteNamesEntry(DocumentContext& ctx) override;
  ErrorCode WriteAcroFormEntry(DocumentContext& ctx) override;
  ErrorCode WriteOpenActionEntry(DocumentContext& ctx) override;
  void FreePageRecords(DocumentContext& ctx) override;
  void FreeKeptPageRecords(DocumentContext& ctx) override;
  void ReleaseDocumentRecords(DocumentContext& ctx) override;

  InteractiveDocument doc;
};

InteractiveDocument& Interactive(DocumentContext& ctx);

// Where the annotation being defined lies.
enum class AnnotPlace { kOpenPage = 1, kKeptPage = 2 };

// The annotation being defined: on the kept page being annotated, else the open page's
// current one. Without one, 3034 is recorded.
ErrorCode CurrentAnnotRecord(DocumentContext& ctx, AnnotRecord** record, AnnotPlace* place);

// Writes each record of `list` as its annotation object(s), collecting the references.
ErrorCode WriteAnnotList(DocumentContext& ctx, std::vector<AnnotRecord>& list);

}  // namespace docforge
