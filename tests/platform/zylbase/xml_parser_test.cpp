/*
 * Tests the pull parser from ZLXmlUtil::createXmlParser on small files written to a temp dir. The
 * tests cover the order of start, end and text events, attribute lookup, error codes for missing
 * and malformed files, and documents without elements. Trace turns a whole document into event
 * strings so that a sequence can be compared in one check.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "temp_dir.h"
#include "zylbase.h"

namespace {

// Writes doc.xml in dir, replacing any earlier one, and returns its path; the temporary stream is
// flushed and closed before the return.
std::string WriteDoc(const pptest::TempDir& dir, const std::string& text) {
  std::string path = dir.file("doc.xml");
  std::ofstream(path) << text;
  return path;
}

// Event trace "S:name", "E:name", "T", ending with "END".
std::vector<std::string> Trace(const std::string& path) {
  auto parser = ZLXmlUtil::createXmlParser();
  parser->open(ZLFromUtf8(path), ZLEmptyString::EMPTY_VALUE, ZLEmptyString::EMPTY_VALUE);
  std::vector<std::string> out;
  for (;;) {
    // Events other than start, end and text add nothing to the trace.
    int ev = parser->next();
    if (ev == ZLXmlParser::END_DOCUMENT) break;
    if (ev == ZLXmlParser::START_TAG) out.push_back("S:" + ZLToUtf8(parser->getName().toString()));
    else if (ev == ZLXmlParser::END_TAG) out.push_back("E:" + ZLToUtf8(parser->getName().toString()));
    else if (ev == ZLXmlParser::TEXT) out.push_back("T");
  }
  out.push_back("END");
  return out;
}

TEST(ZLXmlParser, EmptyElementGivesStartAndEndTag) {
  pptest::TempDir dir;
  // Both <b/> and <c>x</c> produce a start and an end tag.
  auto trace = Trace(WriteDoc(dir, "<a><b/><c>x</c></a>"));
  std::vector<std::string> expected{"S:a", "S:b", "E:b", "S:c", "T", "E:c", "E:a", "END"};
  EXPECT_EQ(trace, expected);
}

TEST(ZLXmlParser, EndOfDocumentStaysAtTheEnd) {
  pptest::TempDir dir;
  auto parser = ZLXmlUtil::createXmlParser();
  parser->open(ZLFromUtf8(WriteDoc(dir, "<a/>")), u"", u"");
  EXPECT_EQ(parser->next(), ZLXmlParser::START_TAG);
  EXPECT_EQ(parser->next(), ZLXmlParser::END_TAG);
  EXPECT_EQ(parser->next(), ZLXmlParser::END_DOCUMENT);
  // Calling next again after the end keeps returning END_DOCUMENT.
  EXPECT_EQ(parser->next(), ZLXmlParser::END_DOCUMENT);
  EXPECT_EQ(parser->getEventType(), ZLXmlParser::END_DOCUMENT);
}

TEST(ZLXmlParser, AttributesWithoutNamespaceAndAbsentOnesEmpty) {
  pptest::TempDir dir;
  auto parser = ZLXmlUtil::createXmlParser();
  // The value is decoded: &amp; becomes &, the three UTF-8 bytes become U+65E5, and the backslash
  // stays.
  parser->open(ZLFromUtf8(WriteDoc(dir, "<a path=\"C:\\F&amp;\xe6\x97\xa5\" e=\"\"/>")), u"", u"");
  ASSERT_EQ(parser->next(), ZLXmlParser::START_TAG);
  // An empty ZLName asks for no namespace; the local name may be given as text or as an interned
  // name.
  ZLName none;
  EXPECT_EQ(parser->getAttributeValue(none, u"path"), u"C:\\F&\u65e5");
  EXPECT_EQ(parser->getAttributeValue(none, ZLName(ZLNameTable::getSharedNameEnum(u"path"))),
            u"C:\\F&\u65e5");
  EXPECT_EQ(parser->getAttributeValue(none, u"e"), u"");
  // An empty attribute and an absent one both read as empty.
  EXPECT_EQ(parser->getAttributeValue(none, u"missing"), u"");
  // The synthesized end tag of the empty element carries its name.
  ASSERT_EQ(parser->next(), ZLXmlParser::END_TAG);
  EXPECT_EQ(parser->getName(), ZLName(ZLNameTable::getSharedNameEnum(u"a")));
}

TEST(ZLXmlParser, MissingFileRaisesOpenError) {
  pptest::TempDir dir;
  auto parser = ZLXmlUtil::createXmlParser();
  try {
    parser->open(ZLFromUtf8(dir.file("nope.xml")), u"", u"");
    FAIL() << "no error raised";
  } catch (const ZLError& e) {
    EXPECT_EQ(e.getCode(), ZL_ERR_XML_OPEN);
    // The message names the file that could not be opened.
    EXPECT_NE(ZLToUtf8(e.getMessage()).find("nope.xml"), std::string::npos);
  }
}

TEST(ZLXmlParser, MalformedDocumentRaisesParseError) {
  pptest::TempDir dir;
  auto parser = ZLXmlUtil::createXmlParser();
  // b is never closed, so the error comes from next and not from open.
  parser->open(ZLFromUtf8(WriteDoc(dir, "<a><b></a>")), u"", u"");
  try {
    while (parser->next() != ZLXmlParser::END_DOCUMENT) {
    }
    FAIL() << "no error raised";
  } catch (const ZLError& e) {
    EXPECT_EQ(e.getCode(), ZL_ERR_XML_PARSE);
  }
}

TEST(ZLXmlParser, BackslashPathsOpen) {
  pptest::TempDir dir;
  std::string path = WriteDoc(dir, "<a/>");
  std::string windowsStyle = path;
  for (char& c : windowsStyle)
    if (c == '/') c = '\\';
  auto parser = ZLXmlUtil::createXmlParser();
  parser->open(ZLFromUtf8(windowsStyle), u"", u"");
  EXPECT_EQ(parser->next(), ZLXmlParser::START_TAG);
}

}  // namespace

namespace {

TEST(ZLXmlParser, TextThatIsNotXmlIsAParseError) {
  // Plain text, a declaration followed by text, and control bytes all fail at the first next.
  for (const char* text : {"hello world\n", "<?xml version='1.0'?>\nhello", "\x01\x02\x03"}) {
    pptest::TempDir dir;
    auto parser = ZLXmlUtil::createXmlParser();
    parser->open(ZLFromUtf8(WriteDoc(dir, text)), u"", u"");
    try {
      parser->next();
      ADD_FAILURE() << '"' << text << '"';
    } catch (const ZLError& e) {
      EXPECT_EQ(e.getCode(), ZL_ERR_XML_PARSE) << '"' << text << '"';
    }
  }
}

TEST(ZLXmlParser, DocumentWithoutElementsJustEnds) {
  // A declaration alone, an empty file, white space alone or a comment alone ends at once without
  // an error.
  for (const char* text : {"<?xml version='1.0'?>\n", "", "  \n", "<!-- nothing yet -->\n"}) {
    pptest::TempDir dir;
    auto parser = ZLXmlUtil::createXmlParser();
    parser->open(ZLFromUtf8(WriteDoc(dir, text)), u"", u"");
    EXPECT_EQ(parser->next(), ZLXmlParser::END_DOCUMENT) << '"' << text << '"';
  }
}

}  // namespace
