// The pull parser over libxml2's xmlTextReader. The reader reports an empty element as
// one node; the parser gives its end tag as a separate event so that callers see every
// element closed.
#include <fcntl.h>
#include <libxml/parser.h>
#include <libxml/xmlreader.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>

#include "win/private_folder.h"
#include "zylbase.h"

namespace {

const char16_t kOpenFailed[] = u"XML document cannot be opened : ";
const char16_t kParseFailed[] = u"XML document is not well-formed : ";
const char16_t kReadFailed[] = u"XML document cannot be read : ";

void InitLibrary() {
  static std::once_flag once;
  std::call_once(once, [] { xmlInitParser(); });
}

// Whether the file holds nothing but blanks, processing instructions (the XML
// declaration) and comments: a document without elements rather than text that is not
// XML, which libxml2 reports alike.
bool HoldsOnlyProlog(int fd) {
  constexpr std::size_t kLimit = 1 << 16;
  std::string text(kLimit + 1, '\0');
  const ssize_t n = pread(fd, text.data(), text.size(), 0);
  if (n < 0) return false;
  text.resize(std::size_t(n));
  if (text.size() > kLimit) return false;
  std::size_t at = text.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
  for (;;) {
    at = text.find_first_not_of(" \t\r\n", at);
    if (at == std::string::npos) return true;
    const char* close = text.compare(at, 2, "<?") == 0 ? "?>" : text.compare(at, 4, "<!--") == 0 ? "-->" : nullptr;
    if (!close) return false;
    std::size_t end = text.find(close, at + 2);
    if (end == std::string::npos) return false;
    at = end + std::char_traits<char>::length(close);
  }
}

ZLString FromXml(const xmlChar* text) {
  return text ? ZLFromUtf8(reinterpret_cast<const char*>(text)) : ZLString();
}

}  // namespace

struct ZLXmlParser::Impl {
  xmlTextReaderPtr reader = nullptr;
  int event = START_DOCUMENT;
  bool pendingEnd = false;  // the current start tag was an empty element
  bool ended = false;
  ZLName name;
  std::string path;
  std::string firstError;
  int firstErrorCode = 0;
  bool sawElement = false;

  int fd = -1;  // the document's file, which the reader reads and does not close
  int readError = 0;  // the system's error number of a read that failed

  // libxml2's reads of the document: a failed read keeps the system's reason, which
  // libxml2 would turn into a parse error of its own words.
  static int Read(void* arg, char* buffer, int length) {
    auto* self = static_cast<Impl*>(arg);
    ssize_t n;
    do n = ::read(self->fd, buffer, std::size_t(length));
    while (n < 0 && errno == EINTR);
    if (n < 0) self->readError = errno;
    return n < 0 ? -1 : int(n);
  }

  ~Impl() {
    if (reader) xmlFreeTextReader(reader);
    if (fd >= 0) close(fd);
  }

  static void OnError(void* arg, xmlErrorPtr error) {
    auto* self = static_cast<Impl*>(arg);
    if (!error || error->level < XML_ERR_ERROR || !self->firstError.empty()) return;
    std::string text(error->message ? error->message : "XML error");
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
    self->firstError = text + " (line " + std::to_string(error->line) + ")";
    self->firstErrorCode = error->code;
  }

  [[noreturn]] void Fail(const char16_t* prefix, const std::string& detail) {
    event = END_DOCUMENT;
    ended = true;
    if (readError != 0)
      throw ZLError(ZL_ERR_XML_READ, ZLString(kReadFailed) + ZLFromUtf8(path) + u" : " + ZLFromUtf8(std::strerror(readError)),
                    ZLEmptyString::EMPTY_VALUE, readError);
    throw ZLError(ZL_ERR_XML_PARSE, ZLString(prefix) + ZLFromUtf8(path) + u" : " + ZLFromUtf8(detail),
                  ZLEmptyString::EMPTY_VALUE);
  }
};

ZLXmlParser::ZLXmlParser() : impl_(std::make_unique<Impl>()) { InitLibrary(); }

ZLXmlParser::~ZLXmlParser() = default;

void ZLXmlParser::open(const ZLString& path, const ZLString&, const ZLString&) {
  std::string native = ZLToUtf8(path);
  std::replace(native.begin(), native.end(), '\\', '/');
  impl_ = std::make_unique<Impl>();
  impl_->path = native;
  // Through the gate every named file passes: a regular file only, opened without waiting (a
  // FIFO at the name would hold the reader for ever), never through another user's link.
  impl_->fd = win::OpenNamedFile(native, O_RDONLY, 0, nullptr);
  const int openError = impl_->fd < 0 ? errno : 0;
  // No network access and no entity substitution: the document is plain data.
  if (impl_->fd >= 0)
    impl_->reader = xmlReaderForIO(&Impl::Read, nullptr, impl_.get(), native.c_str(), nullptr,
                                   XML_PARSE_NONET | XML_PARSE_NOWARNING);
  if (!impl_->reader) {
    const int error = openError ? openError : impl_->readError;
    throw ZLError(ZL_ERR_XML_OPEN,
                  ZLString(kOpenFailed) + path + (error ? u" : " + ZLFromUtf8(std::strerror(error)) : ZLString()),
                  ZLEmptyString::EMPTY_VALUE, error);
  }
  xmlTextReaderSetStructuredErrorHandler(impl_->reader, &Impl::OnError, impl_.get());
}

int ZLXmlParser::next() {
  Impl& p = *impl_;
  if (!p.reader) throw ZLError(ZL_ERR_STATE, u"XML parser has no document");
  if (p.pendingEnd) {
    p.pendingEnd = false;
    p.event = END_TAG;
    return p.event;
  }
  if (p.ended) return p.event;
  int rc = xmlTextReaderRead(p.reader);
  // A document without any element (empty, blank, only a declaration or comments)
  // simply ends; text that is not XML at all, which libxml2 may report in the same words,
  // is a parse error like any other.
  if ((rc < 0 || !p.firstError.empty()) && p.readError == 0 && !p.sawElement &&
      p.firstErrorCode == XML_ERR_DOCUMENT_END && HoldsOnlyProlog(p.fd))
    rc = 0;
  else if (rc < 0 || !p.firstError.empty() || p.readError != 0)
    p.Fail(kParseFailed, p.firstError);
  if (rc == 0) {
    p.ended = true;
    p.event = END_DOCUMENT;
    p.name = ZLName();
    return p.event;
  }
  switch (xmlTextReaderNodeType(p.reader)) {
    case XML_READER_TYPE_ELEMENT:
      p.event = START_TAG;
      p.sawElement = true;
      p.pendingEnd = xmlTextReaderIsEmptyElement(p.reader) == 1;
      p.name = ZLName(ZLNameTable::getSharedNameEnum(
          reinterpret_cast<const char*>(xmlTextReaderConstLocalName(p.reader))));
      break;
    case XML_READER_TYPE_END_ELEMENT:
      p.event = END_TAG;
      p.name = ZLName(ZLNameTable::getSharedNameEnum(
          reinterpret_cast<const char*>(xmlTextReaderConstLocalName(p.reader))));
      break;
    case XML_READER_TYPE_TEXT:
    case XML_READER_TYPE_CDATA:
    case XML_READER_TYPE_WHITESPACE:
    case XML_READER_TYPE_SIGNIFICANT_WHITESPACE:
      p.event = TEXT;
      p.name = ZLName();
      break;
    default:
      p.event = OTHER;
      p.name = ZLName();
      break;
  }
  return p.event;
}

int ZLXmlParser::getEventType() const { return impl_->event; }

ZLName ZLXmlParser::getName() const {
  return (impl_->event == START_TAG || impl_->event == END_TAG) ? impl_->name : ZLName();
}

ZLString ZLXmlParser::getAttributeValue(const ZLName& ns, std::u16string_view localName) const {
  const Impl& p = *impl_;
  if (!p.reader || p.event != START_TAG) return {};
  std::string local = ZLToUtf8(localName);
  xmlChar* value = nullptr;
  if (ns.getEnum() == 0) {
    value = xmlTextReaderGetAttribute(p.reader, reinterpret_cast<const xmlChar*>(local.c_str()));
  } else {
    std::string uri = ZLToUtf8(ns.toString());
    value = xmlTextReaderGetAttributeNs(p.reader, reinterpret_cast<const xmlChar*>(local.c_str()),
                                        reinterpret_cast<const xmlChar*>(uri.c_str()));
  }
  ZLString out = FromXml(value);
  xmlFree(value);
  return out;
}

ZLString ZLXmlParser::getAttributeValue(const ZLName& ns, const ZLName& localName) const {
  return getAttributeValue(ns, localName.toString());
}

ZLPtr<ZLXmlParser> ZLXmlUtil::createXmlParser() { return std::make_shared<ZLXmlParser>(); }
