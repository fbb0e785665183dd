// CDestFile: a new PDF document assembled from pages of one or more source files. Each
// written page brings the objects it depends on, renumbered for the output (objects a
// source shares between pages are written once); strings and streams are encrypted
// with the output key when the output is encrypted. Finish() adds the page tree, the
// catalog, the form, the information and encryption dictionaries, the cross-reference
// table and the trailer.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "document_info.h"
#include "foliant_page.h"
#include "output_encryption.h"
#include "pdf_object.h"
#include "xref_section_writer.h"

namespace FOLIANT {

class CSourFile;
struct PageSelection;

class CDestFile {
 public:
  // `version` is the header text, "%PDF-1.0" to "%PDF-1.7"; anything else gives "%PDF-1.4".
  explicit CDestFile(std::string version = "%PDF-1.4");
  ~CDestFile();
  CDestFile(const CDestFile&) = delete;
  CDestFile& operator=(const CDestFile&) = delete;

  // Opens a source; its index for the writers below. The reader's codes (1000, 1001,
  // 8001, ...); 1001 also for an encrypted source whose key was not found.
  int AddSource(const std::string& path, int& index);
  // Encrypts the output; only before anything is written (else 8001); 8003 for a key
  // length the output's version cannot take.
  int SetEncryption(const OutputEncryptionOptions& options);
  CInfo& info() { return info_; }

  // Appends page `page_number` (from 1) of a source with its boxes, rotation, resources
  // and contents; 8000 for a page number out of range, 8001 when a dependency or the
  // MediaBox cannot be read or is of the wrong kind (nothing is then written).
  int WritePage(int source, unsigned page_number);
  // Appends one object of a source with everything it depends on; `written` is its
  // output identity. References to pages already written point to their copies.
  int WriteObject(int source, ObjectId id, ObjectId& written);
  // Writes a field of the source's form and lists it in the output's /AcroForm.
  int AddFormField(int source, ObjectId field);
  // Ends the document; nothing can be added afterwards (8001).
  int Finish();

  const std::string& text() const { return text_; }
  const std::string& version() const { return version_; }
  const FileIdentifier& file_id() const { return ids_[0]; }

 private:
  struct Source {
    std::unique_ptr<CSourFile> file;
    std::map<ObjectId, ObjectId> renumbering;  // source identity -> output identity
  };
  // A /Pages node holding consecutive pages of one source, so pages stay in the order
  // they were written.
  struct PageRun {
    int source = -1;
    std::uint32_t node = 0;
    std::vector<std::uint32_t> kids;
  };

  int FindSource(int index, Source*& out);
  // Assigns output numbers to the selection's objects not yet written and writes them
  // into `buffer` (offsets relative to the buffer's start).
  int CopyDependencies(Source& source, const PageSelection& selection, std::string& buffer,
                       std::map<std::uint32_t, WrittenObject>& offsets, std::vector<ObjectId>& added);
  // Forgets the numbers a failed write gave out.
  void Rollback(Source& source, const std::vector<ObjectId>& added, std::uint32_t next_number);
  void BeginObject(ObjectId id, std::string& out, std::map<std::uint32_t, WrittenObject>& offsets,
                   std::size_t base);
  void Commit(std::string& buffer, std::map<std::uint32_t, WrittenObject>& offsets);
  // The next number, or 0 when the numbers are used up.
  std::uint32_t Allocate();

  std::string version_;
  std::string text_;
  std::array<FileIdentifier, 2> ids_{};
  OutputEncryption encryption_;
  CInfo info_;
  std::vector<Source> sources_;
  std::map<std::uint32_t, WrittenObject> offsets_;
  std::vector<PageRun> runs_;
  std::vector<ObjectId> fields_;
  std::uint32_t root_pages_ = 1;
  std::uint32_t next_number_ = 2;
  std::uint64_t page_count_ = 0;
  bool finished_ = false;
};

}  // namespace FOLIANT
