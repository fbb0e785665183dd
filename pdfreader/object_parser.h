// Parses direct objects, indirect-object headers and stream data spans from source text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "pdf_object.h"
#include "syntax_tokenizer.h"

namespace FOLIANT {

// Arrays and dictionaries nested deeper than this fail the parse.
constexpr int kMaxNesting = 100;

class ObjectParser {
 public:
  explicit ObjectParser(std::string_view data, std::size_t pos = 0) : tok_(data, pos) {}

  // Parses one object at the position ("n g R" becomes a reference). False on a
  // syntax error, at the end of the data or beyond the nesting limit.
  bool ParseObject(PdfObject& out);
  // Reads "n g obj".
  bool ParseObjectHeader(ObjectId& id);
  // After a dictionary: true when the keyword "stream" follows; the position is then
  // right after the keyword.
  bool AtStreamKeyword();

  Tokenizer& tokenizer() { return tok_; }
  std::size_t pos() const { return tok_.pos(); }
  void Seek(std::size_t pos) { tok_.Seek(pos); }

 private:
  bool ParseFrom(Token& first, PdfObject& out, int depth);
  Tokenizer tok_;
};

// Finds a keyword forward from a position; repeated searches over one text stay linear
// in total, because the last answer is kept for every later position it covers.
class KeywordFinder {
 public:
  KeywordFinder(std::string_view data, std::string_view word) : data_(data), word_(word) {}
  // First occurrence at or after `from`; npos when there is none.
  std::size_t Find(std::size_t from);

 private:
  std::string_view data_;
  std::string_view word_;
  std::size_t searched_from_ = std::string_view::npos;
  std::size_t found_ = std::string_view::npos;
};

// Where the data of a stream whose keyword "stream" ends at `after_keyword` begin: after
// the line end (CR LF, LF or a lone CR), and after any spaces or tabs before it.
std::size_t StreamDataStart(std::string_view data, std::size_t after_keyword);

// The data of a stream whose keyword "stream" ends at `after_keyword`, from
// StreamDataStart: `length` bytes are taken when they lie inside the data and "endstream"
// follows them, otherwise the data run to the next "endstream" (its end of line
// excluded). False when neither is found.
bool LocateStreamData(std::string_view data, std::size_t after_keyword, std::int64_t length,
                      std::size_t& start, std::size_t& size, KeywordFinder* finder = nullptr);

}  // namespace FOLIANT
