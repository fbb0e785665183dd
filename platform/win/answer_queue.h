// The queue of answers that message boxes and dialogs take instead of a user's.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace win::detail {

struct Answer {
  enum class Kind { kButton, kPath, kDialogCancel, kColor };
  Kind kind = Kind::kButton;
  int button = 0;
  std::string path;
  uint32_t color = 0;
};

// Removes and returns the front answer when it is of one of the kinds wanted (kind
// `a` or `b`); otherwise the queue is left as it is.
std::optional<Answer> TakeAnswer(Answer::Kind a, Answer::Kind b);

// Parses one line of an answers file ("yes", "path /x.pdf", "color FF0000" ...).
std::optional<Answer> ParseAnswer(const std::string& line);

}  // namespace win::detail
