// A hand-assembled PDF of a few objects, so that independent readers can judge encoded
// and encrypted bytes made by the units under test.
#pragma once

#include <map>
#include <vector>
#include <string>
#include <string_view>

namespace pptest {

class MiniPdf {
 public:
  // A fresh object number; its body is set later with Set.
  int Reserve() { return ++last_; }
  void Set(int number, std::string body) { bodies_[number] = std::move(body); }
  int Add(std::string body);

  // A one-page document: catalog, page tree and a page of 200 x 200 points with the
  // given /Resources text and content-stream object; returns the catalog's number.
  int AddOnePage(int contentObject, const std::string& resources);

  // The file: header, objects, cross-reference table and a trailer with /Root, /Size
  // and the extra trailer entries.
  std::string Bytes(int root, const std::string& trailerEntries = {}) const;
  // Writes Bytes() to `path`.
  void Write(const std::string& path, int root, const std::string& trailerEntries = {}) const;

 private:
  int last_ = 0;
  std::map<int, std::string> bodies_;
};

// A stream object's body: the dictionary with /Length and `entries`, then the data.
std::string StreamBody(const std::string& entries, std::string_view data);

// Runs a command that must succeed and returns its standard output.
std::string Run(const std::vector<std::string>& argv);

}  // namespace pptest
