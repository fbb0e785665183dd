// Message boxes: shown on standard error, kept in the record, answered from the queue.
#include <cstdio>
#include <mutex>

#include "answer_queue.h"
#include "win/text.h"
#include "win/ui.h"

namespace win {
namespace {

// Guards the record; MessageBoxLog copies it and ClearMessageBoxLog empties it under the same
// lock.
std::mutex log_mutex;
std::vector<MessageBoxRecord> log;

// An unknown button set is treated as offering only OK.
bool Offers(unsigned buttons, int answer) {
  switch (buttons) {
    case kMbOk: return answer == kIdOk;
    case kMbOkCancel: return answer == kIdOk || answer == kIdCancel;
    case kMbYesNoCancel: return answer == kIdYes || answer == kIdNo || answer == kIdCancel;
    case kMbYesNo: return answer == kIdYes || answer == kIdNo;
    default: return answer == kIdOk;
  }
}

int DefaultAnswer(unsigned buttons) {
  return buttons == kMbYesNo || buttons == kMbYesNoCancel ? kIdYes : kIdOk;
}

}  // namespace

int MessageBox(const char16_t* text, const char16_t* caption, unsigned type) noexcept {
  // Only the low four bits pick the button set; the full type is still kept in the record.
  unsigned buttons = type & 0xF;
  int answer = DefaultAnswer(buttons);
  try {
    if (auto queued = detail::TakeAnswer(detail::Answer::Kind::kButton,
                                         detail::Answer::Kind::kButton)) {
      // A queued answer the box does not offer is dropped, and the default answer stays.
      if (Offers(buttons, queued->button)) answer = queued->button;
    }
    MessageBoxRecord record{text ? text : u"", caption ? caption : u"", type, answer};
    std::fprintf(stderr, "[message box] %s: %s\n", ToUtf8(record.caption).c_str(),
                 ToUtf8(record.text).c_str());
    // Locked only for the append, so printing never holds the lock.
    std::lock_guard<std::mutex> lock(log_mutex);
    log.push_back(std::move(record));
  } catch (...) {
  }
  // If anything above throws, the answer chosen so far is still returned, possibly without a
  // record.
  return answer;
}

int MessageBoxA(const char* text, const char* caption, unsigned type) noexcept {
  try {
    return MessageBox(ToUtf16(text ? text : "").c_str(), ToUtf16(caption ? caption : "").c_str(),
                      type);
  } catch (...) {
    // A failed conversion still yields the button set's default, with nothing printed or recorded.
    return DefaultAnswer(type & 0xF);
  }
}

std::vector<MessageBoxRecord> MessageBoxLog() {
  std::lock_guard<std::mutex> lock(log_mutex);
  return log;
}

void ClearMessageBoxLog() noexcept {
  std::lock_guard<std::mutex> lock(log_mutex);
  log.clear();
}

}  // namespace win
