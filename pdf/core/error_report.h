// Recording a failure in the document: the message is formatted first, then the code,
// so a caller that reads the message after a non-zero result gets that failure's text.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

#include "core/error_codes.h"
#include "core/error_messages.h"

namespace docforge {

struct DocumentContext;

// One argument of a message format: a UTF-16 text for %ls or an integer for %d.
class MessageArg {
 public:
  MessageArg(std::u16string_view text) : text_(text) {}
  MessageArg(const std::u16string& text) : text_(text) {}
  MessageArg(const char16_t* text) : text_(text ? std::u16string_view(text) : std::u16string_view()) {}
  MessageArg(int number) : number_(number), is_number_(true) {}

  bool is_number() const { return is_number_; }
  std::u16string_view text() const { return text_; }
  int number() const { return number_; }

 private:
  std::u16string_view text_;
  int number_ = 0;
  bool is_number_ = false;
};

inline constexpr size_t kMaxMessageUnits = 1023;

// Formats `format` over UTF-16: %ls takes a text, %d an integer, %% is a percent sign,
// everything else is literal. A directive without an argument of its kind writes
// nothing. The result holds at most 1023 units.
std::u16string FormatMessageText(std::u16string_view format, std::initializer_list<MessageArg> args);

// Makes the formatted text the document's last message.
void FormatErrorMessage(DocumentContext& ctx, std::u16string_view format,
                        std::initializer_list<MessageArg> args);
// Records `code` with the message formatted last; the first code counted against the
// document keeps that message beside it.
void SetErrorCode(DocumentContext& ctx, ErrorCode code);
// Forgets a failure counted since `first_before` was read from ctx.first_error: a refusal
// that left the document as it was is answered, not counted. Its message stays the last.
void UncountSince(DocumentContext& ctx, ErrorCode first_before);

// Formats the message, records `code` and returns it.
ErrorCode RecordError(DocumentContext& ctx, ErrorCode code, std::u16string_view format,
                      std::initializer_list<MessageArg> args);
// "%ls" with the code's own message.
ErrorCode RecordCodeError(DocumentContext& ctx, ErrorCode code);
// "%ls\n%ls": the code's message, then a line that says what was wrong and what to do.
ErrorCode RecordReasonError(DocumentContext& ctx, ErrorCode code, std::u16string_view reason);
// "%ls\n%ls%ls": the code's message, then a prefix entry and one detail.
ErrorCode RecordDetailError(DocumentContext& ctx, ErrorCode code, int prefix_entry,
                            std::u16string_view detail);
// A failure inside the font service or the image library: "%ls\n%ls%ls\n%ls%ls\n%ls%d"
// with the code's message, `name_prefix_entry` and the font or graphics name, "Function
// name is : " and the library's own message, "Error location is : " and its location.
ErrorCode RecordLibraryError(DocumentContext& ctx, ErrorCode code, int name_prefix_entry,
                             std::u16string_view name, std::u16string_view library_message,
                             int location);
// For 3019 records "Memory Not Enough Error"; any other code keeps the message its step
// recorded, or gets its own message when the step recorded nothing.
ErrorCode ReportMemoryError(DocumentContext& ctx, ErrorCode code);

}  // namespace docforge
