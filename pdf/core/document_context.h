// DocumentContext: the whole state of one document behind a pl_* handle.
#pragma once

#include <array>
#include <deque>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/block_stream.h"
#include "core/content_pipeline.h"
#include "core/content_target.h"
#include "core/document_options.h"
#include "core/document_services.h"
#include "core/error_codes.h"
#include "core/file_io.h"
#include "core/image_document_state.h"
#include "core/memory_tables.h"
#include "core/object_streams/object_stream_builder.h"
#include "core/object_writer.h"
#include "core/output_file.h"
#include "core/output_sink.h"
#include "core/page_tree.h"
#include "core/security/encrypt_options.h"
#include "core/security_hooks.h"

namespace docforge {

// Where output goes and what is open.
enum OutputFlag : uint32_t {
  kObjectOpen = 0x1,            // the object writer is writing an object into the file
  kDocumentFrame = 0x2,         // the header or the tail (cross-reference, trailer)
  kYAxisDown = 0x8,             // the caller's y coordinates run down from the top
  kFlateActive = 0x800,         // the current stream is being compressed
  kTextObjectBegin = 0x2000,    // a text object is being begun
  kCaptureOutput = 0x8000,      // output goes to the top capture buffer
  kInsideDefinition = 0x10000,  // inside a form or pattern definition
  kEncryptCollect = 0x40000,    // output is collected for encryption
  kObjectStreamMember = 0x80000,  // output goes into the current object-stream member
};

inline constexpr size_t kScratchSize = 1024;

struct DocumentContext {
  DocumentContext();
  ~DocumentContext();
  DocumentContext(const DocumentContext&) = delete;
  DocumentContext& operator=(const DocumentContext&) = delete;

  // Output.
  std::string output_path;
  FileHandle output;
  OutputFile output_file;  // the file being written, put at output_path when finished
  PlacedFile placed_file;   // the file output_path was given by the last close
  uint32_t flags = 0;
  DeflateState deflate;
  BlockStream encrypt_buffer;
  std::vector<CaptureBuffer*> capture_stack;
  std::vector<uint8_t>* object_stream_member = nullptr;  // body receiving output (0x80000)
  ObjectStreamBuilder object_stream_builder;              // members waiting for their stream
  int64_t pending_length = 0;
  // Closed pages' content waiting to be written, oldest first, and the workers encoding
  // it; content_worker_limit below 0 takes the machine's (ContentWorkerLimit), 0 encodes
  // on the caller's thread.
  std::deque<PendingContent> pending_content;
  std::unique_ptr<ContentWorkers> content_workers;
  int content_worker_limit = -1;
  GlyphContentChoice glyph_content;

  // Serializer.
  int32_t column = 0;
  std::array<char, kScratchSize> scratch{};

  // Objects.
  std::vector<XrefEntry> xref;
  WriteRequest request;
  std::vector<WriteRequest> request_stack;
  std::map<uint32_t, uint32_t> page_map;
  ObjectRef catalog, info, encrypt;

  // Document.
  int32_t version_level = kPdf14;
  DocumentInfo doc_info;
  std::array<uint8_t, 16> file_id{};
  ViewerPreferences viewer_prefs;
  int32_t page_layout = 0;
  int32_t page_mode = 0;
  std::map<int32_t, PageLabelRange> page_labels;
  std::optional<Destination> open_action;  // pl_PutOpenAction; written for a page that exists
  std::string base_uri;
  bool object_streams = false;
  int32_t compression_mode = 0;  // 1: Flate for content and object streams
  bool ascii_filter = false;
  int32_t byte_order = 0;
  EncryptSettings encrypt_options;            // pl_PutEncryptOpt, read by pl_OpenPdf
  std::unique_ptr<SecurityHandler> security;  // null: no encryption

  // Pages.
  std::unique_ptr<PagesNode> pages;  // the current node; it owns the nodes above it
  PageState page;                    // the open page (its target outlives the close)
  bool page_started = false;         // a page was ever created
  int32_t page_count = 0;            // pages created
  int32_t page_index = 0;            // pages closed; key of the next page
  bool page_open = false;
  bool keep_annotations = false;
  bool document_closed = false;  // pl_ClosePdf ran

  // Content targets (the current one last).
  std::vector<ContentTarget*> targets;
  ContentTarget* current_target() const { return targets.empty() ? nullptr : targets.back(); }

  // Images: options, the image number counter and the written-image cache.
  ImageDocumentState images;

  // Errors: the last code (never reset) and message, and the first code counted against
  // the document with its own message, which decides that the output goes and is what
  // pl_ClosePdf returns and says.
  ErrorCode last_error = kOk;
  ErrorCode first_error = kOk;
  std::u16string last_message;
  std::u16string first_message;

  // Chained text storage of the document and of the open page.
  UCharTable document_texts;
  UCharTable page_texts;

  // The subsystems on top of the writer core.
  std::unique_ptr<TextServices> text;
  std::unique_ptr<InteractiveServices> interactive;
  std::unique_ptr<GraphicsServices> graphics;
  std::unique_ptr<ImportServices> imports;
};

// The graphics state that receives output: the current target's, else the page
// target's; null when there is neither.
GraphicsStateRecord* OutputGraphicsState(DocumentContext& ctx);

}  // namespace docforge
