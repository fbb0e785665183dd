/* zylbase: stands in for the outside common library that fontwell uses for its
 * configuration file and its process-wide lock: an XML pull parser, the shared table
 * of element and attribute names, typed values, the library's error object and the
 * single process-wide mutex. Texts are UTF-16 (std::u16string); paths handed to the
 * parser are converted to UTF-8 and may use '/' or '\' as separators. */
#ifndef ZYLBASE_H
#define ZYLBASE_H

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#if defined(ZYLBASE_BUILD)
#define ZYLBASE_API __attribute__((visibility("default")))
#else
#define ZYLBASE_API
#endif

using ZLString = std::u16string;

// Reference-counting owner of the library's objects.
template <class T>
using ZLPtr = std::shared_ptr<T>;

// The shared empty text, passed wherever no text is given.
struct ZYLBASE_API ZLEmptyString {
  static const ZLString EMPTY_VALUE;
};

// Unicode text with a UTF-8 copy made on first request.
class ZYLBASE_API ZLCStr {
 public:
  ZLCStr() = default;
  explicit ZLCStr(ZLString text) : text_(std::move(text)) {}
  const ZLString& str() const { return text_; }
  bool empty() const { return text_.empty(); }
  const char* c_str() const;

 private:
  ZLString text_;
  mutable std::string narrow_;
  mutable bool haveNarrow_ = false;
};

// The library's exception object: a 16-bit code, a message and a second text.
class ZYLBASE_API ZLError {
 public:
  ZLError(uint16_t code, ZLString message, ZLString detail = ZLEmptyString::EMPTY_VALUE, int systemError = 0);
  uint16_t getCode() const { return code_; }
  const ZLString& getMessage() const { return message_; }
  const ZLString& getDetail() const { return detail_; }
  // The system's error number when a document could not be opened or read (EIO, EMFILE,
  // EACCES ...); 0 when the document itself was at fault.
  int getSystemError() const { return systemError_; }

 private:
  uint16_t code_;
  ZLString message_;
  ZLString detail_;
  int systemError_;
};

// Error codes the library itself raises.
enum : uint16_t {
  ZL_ERR_XML_OPEN = 0x0401,   // the document cannot be opened
  ZL_ERR_XML_PARSE = 0x0402,  // the document is not well-formed XML
  ZL_ERR_STATE = 0x0403,      // an operation on a parser without a document
  ZL_ERR_XML_READ = 0x0404,   // a read of the document failed (the system's error)
};

// Identifier of a name in the shared name table; 0 is the empty name.
using ZLNameEnum = int32_t;

class ZYLBASE_API ZLNameTable {
 public:
  // The identifier of `text`, entering it on first use; the same text always gives the
  // same identifier within the process.
  static ZLNameEnum getSharedNameEnum(std::u16string_view text);
  static ZLNameEnum getSharedNameEnum(std::string_view utf8);
  // The text of an identifier; empty for 0 or an unknown identifier.
  static ZLString getSharedNameString(ZLNameEnum id);
};

// A name of the shared table; names are compared by identifier, never as texts.
class ZYLBASE_API ZLName {
 public:
  ZLName() = default;
  explicit ZLName(ZLNameEnum id) : id_(id) {}
  ZLNameEnum getEnum() const { return id_; }
  ZLString toString() const { return ZLNameTable::getSharedNameString(id_); }
  bool operator==(const ZLName& other) const { return id_ == other.id_; }
  bool operator!=(const ZLName& other) const { return id_ != other.id_; }

 private:
  ZLNameEnum id_ = 0;
};

// A text parsed into a typed value.
class ZYLBASE_API ZLValue {
 public:
  enum Type { TYPE_NULL, TYPE_INTEGER, TYPE_REAL, TYPE_STRING };
  // Surrounding blanks are ignored. An optional sign and decimal digits that fit in 64
  // bits give an integer, a decimal number with a fraction or exponent a real number,
  // an empty text null, anything else a string.
  static ZLValue parse(std::u16string_view text);
  Type getType() const { return type_; }
  int64_t getIntegerValue() const { return integer_; }
  double getRealValue() const { return real_; }
  const ZLString& getStringValue() const { return text_; }

 private:
  Type type_ = TYPE_NULL;
  int64_t integer_ = 0;
  double real_ = 0;
  ZLString text_;
};

// Pull parser over one XML document. An empty element <x/> gives a start-tag event
// followed by its own end-tag event.
class ZYLBASE_API ZLXmlParser {
 public:
  enum EventType { START_DOCUMENT = 0, END_DOCUMENT = 1, START_TAG = 2, END_TAG = 3, TEXT = 4, OTHER = 5 };

  ZLXmlParser();
  ~ZLXmlParser();
  ZLXmlParser(const ZLXmlParser&) = delete;
  ZLXmlParser& operator=(const ZLXmlParser&) = delete;

  // Opens the document at `path`; raises ZLError(ZL_ERR_XML_OPEN) when it cannot be
  // opened, with the system's error number. The encoding and base texts are accepted for the interface and not used.
  void open(const ZLString& path, const ZLString& encoding, const ZLString& base);
  // Advances to the next event and returns its type; END_DOCUMENT stays at the end.
  // A document that is not well-formed raises ZLError(ZL_ERR_XML_PARSE); one whose read
  // fails raises ZLError(ZL_ERR_XML_READ) with the system's error number.
  int next();
  int getEventType() const;
  // Name of the element of the current start or end tag (empty name otherwise).
  ZLName getName() const;
  // Value of an attribute of the current start tag; empty when absent. `ns` is the
  // namespace name, identifier 0 for none.
  ZLString getAttributeValue(const ZLName& ns, const ZLName& localName) const;
  ZLString getAttributeValue(const ZLName& ns, std::u16string_view localName) const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

class ZYLBASE_API ZLXmlUtil {
 public:
  static ZLPtr<ZLXmlParser> createXmlParser();
};

// Scoped lock of the single process-wide mutex. The mutex is recursive: a thread that
// holds it may take it again (callbacks run under it may call back in).
class ZYLBASE_API ZLMutex {
 public:
  ZLMutex();
  ~ZLMutex();
  ZLMutex(const ZLMutex&) = delete;
  ZLMutex& operator=(const ZLMutex&) = delete;
  // Releases the lock before the end of the scope; later calls do nothing.
  void unlock();

 private:
  bool locked_;
};

// UTF-16 <-> UTF-8 helpers shared by the library and its users; ill-formed input is
// replaced by U+FFFD.
ZYLBASE_API std::string ZLToUtf8(std::u16string_view text);
ZYLBASE_API ZLString ZLFromUtf8(std::string_view text);

#endif
