// pagegleaner: reads pages of an existing PDF file (1.0 to 1.5) for import into another
// document. One CFoliantPage stands for one source file: open it with init(), select a
// page with setPageNo(), read its boxes and rotation, then setStartObjNo() renumbers the
// objects the page depends on into ImportObjectMap, getPageRes() gives its resource
// dictionary and getPageContents() its decoded content. Every method returns 0 or one of
// the codes below and throws nothing.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#if defined(PAGEGLEANER_BUILD)
#define PAGEGLEANER_API __attribute__((visibility("default")))
#else
#define PAGEGLEANER_API
#endif

namespace FOLIANT {

// Result codes of the reader.
enum ReaderCode {
  kReaderOk = 0,
  kReaderNoSource = 1000,      // cannot open, or no "%PDF-" header
  // Version, cross-reference, catalog, page tree, or security (a damaged /Encrypt, or AES
  // or another handler this reader does not decrypt); getSourceFault() says which.
  kReaderBadStructure = 1001,
  kReaderNoInflate = 1002,     // zlib inflate could not be initialised
  // Filter or predictor not supported: CCITT fax and DCT, images' own, are not decoded.
  kReaderBadFilter = 2000,
  // Malformed ASCII85, ASCIIHex or predictor data; Flate or LZW data of which nothing
  // decodes; or decoded data above the cap. Flate or LZW data damaged or cut after their
  // first bytes are not refused: what decoded before the damage is the stream's data, and
  // Flate data that end as they should decode whatever their checksum says.
  kReaderBadFilterData = 2001,
  kReaderNoLzw = 2002,         // LZW data but no LZW decoder was bound
  kReaderNoMemory = 5000,
  kReaderBadPageNo = 8000,     // page 0 or above the page count
  kReaderBadObject = 8001,     // an object that must be rendered or copied cannot be read
  kReaderBadKeyLength = 8003,  // output key length outside 5..16
};

enum PASSWORD_TYPE { NO_PASSWORD = 0, USER_PASSWORD = 2, OWNER_PASSWORD = 3 };

// Why init() refused its source, so that the caller can say which: the code alone (1000,
// 1001) tells a missing file from a damaged one no better than "cannot be read".
enum class SourceFault {
  kNone = 0,       // init() has not failed
  kNoFile,         // no regular file can be read at the path
  kNotPdf,         // no "%PDF-" anywhere in the file
  kHeaderTooDeep,  // "%PDF-" only past where a header is looked for (12 lines, 1023 characters each)
  kLaterVersion,   // a header version after 1.5; getVersion() gives it
  kEncrypted,      // encrypted with AES or a security handler this reader does not decrypt
  kDamaged,        // header without a version; cross-reference data, encryption dictionary,
                   // catalog or page tree unreadable
  kNoMemory,       // memory ran out while the file was read
};

// Object number first, generation second, both unsigned.
struct cmp_robj {
  bool operator()(const std::pair<std::uint32_t, std::uint32_t>& a,
                  const std::pair<std::uint32_t, std::uint32_t>& b) const {
    return a < b;
  }
};
// (new object number, generation) -> the object's text without header and "endobj".
using ImportObjectMap = std::map<std::pair<std::uint32_t, std::uint32_t>, std::string, cmp_robj>;

class CSourFile;
struct PageSelection;

class PAGEGLEANER_API CFoliantPage : public ImportObjectMap {
 public:
  enum EBox { MEDIA_BOX = 0, CROP_BOX = 1, BLEED_BOX = 2, TRIM_BOX = 3, ART_BOX = 4 };

  explicit CFoliantPage(const char* path);
  virtual ~CFoliantPage();
  CFoliantPage(const CFoliantPage&) = delete;
  CFoliantPage& operator=(const CFoliantPage&) = delete;

  // Renumbers the selected page's dependencies from n into ImportObjectMap, strings and
  // streams encrypted with the key of setEncryptKey under their new numbers.
  virtual int setStartObjNo(int n);

  int init();
  unsigned getPageCount() const;
  // "%PDF-1.0" to "%PDF-1.5"; empty before init. After a failed init, the version the
  // header declares ("%PDF-1.7" for a later one; empty without a header).
  const char* getVersion() const;
  // After a failed init(): its fault, and what was found there in printable ASCII, for a
  // message: "nothing exists at this path", "it begins with \"just text\\n\" and holds no
  // \"%PDF-\" header", "1.7", "AES-128 (crypt filter /AESV2)", "it has no \"startxref\",
  // which says where its cross-reference data lie", ... Cleared by each init().
  SourceFault getSourceFault() const { return fault_; }
  const std::string& getSourceFaultDetail() const { return fault_detail_; }
  // After a failed setPageNo (a box or /Rotate), setStartObjNo, getPageRes or
  // getPageContents: which object of the page could not be read and why, in printable ASCII ("object 4 0: its cross-reference entry
  // gives byte 9000, past the end of the file (812 bytes)", "object 5 0: its
  // /RunLengthDecode data decode past the reader's limit of 1048576 bytes"). A page whose
  // contents cannot be read fails getPageContents alone, so the call names the part.
  const std::string& getPageFaultDetail() const { return page_fault_; }
  int getSecurity(PASSWORD_TYPE& type, int& P) const;
  int setEncryptKey(const unsigned char* key, unsigned length);
  int setPageNo(unsigned n);
  int getPageRotate(int& r) const;
  int setBoxOption(EBox box);
  int getPageBox(EBox box, float& x1, float& y1, float& x2, float& y2) const;
  // The resource dictionary's text; with an owner (the output object the text is written
  // into) its strings are encrypted with the output key under the owner's identity.
  int getPageRes(const std::string** out, unsigned owner_number = 0, unsigned owner_generation = 0);
  // The decoded content streams in /Contents order, each without its trailing white space
  // and followed by one carriage return.
  int getPageContents(const std::string** out);
  int next(ImportObjectMap::iterator& it);
  int next(ImportObjectMap::const_iterator& it) const;
  bool check(ImportObjectMap::iterator it);
  void lengthObjectFilt();
  int getPageSize(float& w, float& h) const;
  int getPageSizeEx(float& x, float& y, float& w, float& h) const;
  // The optional-content groups (/Type /OCG) among the objects the last setStartObjNo
  // renumbered, by their new identity, each with whether the source's default
  // configuration shows it (false: the group is off, its content hidden).
  const std::vector<std::pair<std::pair<std::uint32_t, std::uint32_t>, bool>>& optionalContentGroups() const {
    return optional_groups_;
  }

  // The source, for callers inside the library and its tests; null before init.
  const CSourFile* source() const { return source_.get(); }

 protected:
  // Copied streams are ASCII85-encoded and strings kept 7-bit (CFoliantPage_Encode).
  bool ascii_output_ = false;

 private:
  std::string path_;
  int start_number_ = 0;
  unsigned current_page_ = 0;
  std::unique_ptr<CSourFile> source_;
  std::unique_ptr<PageSelection> selection_;
  std::string contents_;
  std::string resources_;
  std::string version_;
  SourceFault fault_ = SourceFault::kNone;
  std::string fault_detail_;
  std::string page_fault_;
  std::string output_key_;
  EBox box_option_ = MEDIA_BOX;
  std::set<std::pair<std::uint32_t, std::uint32_t>> length_objects_;
  bool length_filter_done_ = false;
  // Buffers of the previous page's object texts, reused in order by the next one.
  std::vector<std::string> spare_texts_;
  std::size_t next_spare_ = 0;
  std::vector<std::pair<std::pair<std::uint32_t, std::uint32_t>, bool>> optional_groups_;

  void RecycleTexts();
  // Records why a page call fails; returns `code`.
  int RefusePage(int code, std::string why);
  std::string TakeSpareText();
};

// A reader whose copied objects are 7-bit: every stream's data are ASCII85-encoded
// (before any encryption) under an /ASCII85Decode filter put first, and strings with
// bytes above 0x7E are written in hex. For output documents that must stay text.
class PAGEGLEANER_API CFoliantPage_Encode : public CFoliantPage {
 public:
  explicit CFoliantPage_Encode(const char* path);
  ~CFoliantPage_Encode() override;
  int setStartObjNo(int n) override;
};

}  // namespace FOLIANT
