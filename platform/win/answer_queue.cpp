// The answer queue, filled by the host or a test and, once, from PP_UI_ANSWERS.
#include "answer_queue.h"

#include <cerrno>
#include <cstdio>
#include <deque>
#include <mutex>
#include <sstream>

#include "internal.h"
#include "win/private_folder.h"
#include "win/ui.h"

namespace win {
namespace detail {
namespace {

std::mutex queue_mutex;
std::deque<Answer> queue;
bool file_loaded = false;

// Under queue_mutex: queues the lines of the answers file the first time.
void LoadAnswersFile() {
  if (file_loaded) return;
  file_loaded = true;
  std::string path = EnvOrEmpty("PP_UI_ANSWERS");
  if (path.empty()) return;
  // Opened as every file the user names: a FIFO there is refused, said, and never waited on.
  std::string why, text;
  if (!ReadNamedFile(path, &text, &why)) {
    if (errno != ENOENT) std::fprintf(stderr, "PP_UI_ANSWERS: no answers are read: %s\n", why.c_str());
    return;
  }
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (auto answer = ParseAnswer(line)) queue.push_back(*answer);
  }
}

void Push(Answer answer) noexcept {
  try {
    std::lock_guard<std::mutex> lock(queue_mutex);
    LoadAnswersFile();
    queue.push_back(std::move(answer));
  } catch (...) {
  }
}

}  // namespace

std::optional<Answer> ParseAnswer(const std::string& line) {
  static const struct {
    const char* word;
    int button;
  } kButtons[] = {{"ok", kIdOk}, {"cancel", kIdCancel}, {"yes", kIdYes}, {"no", kIdNo}};
  for (const auto& b : kButtons)
    if (line == b.word) return Answer{Answer::Kind::kButton, b.button, {}, 0};
  if (line.rfind("path ", 0) == 0) return Answer{Answer::Kind::kPath, 0, line.substr(5), 0};
  if (line == "dialog-cancel") return Answer{Answer::Kind::kDialogCancel, 0, {}, 0};
  if (line.rfind("color ", 0) == 0) {
    try {
      unsigned long rrggbb = std::stoul(line.substr(6), nullptr, 16);
      // Written as RRGGBB, kept as the system keeps colours: red in the low byte.
      uint32_t rgb = uint32_t((rrggbb >> 16) & 0xFF) | uint32_t(rrggbb & 0xFF00) |
                     uint32_t((rrggbb & 0xFF) << 16);
      return Answer{Answer::Kind::kColor, 0, {}, rgb};
    } catch (...) {
      return std::nullopt;
    }
  }
  return std::nullopt;
}

std::optional<Answer> TakeAnswer(Answer::Kind a, Answer::Kind b) {
  std::lock_guard<std::mutex> lock(queue_mutex);
  LoadAnswersFile();
  if (queue.empty() || (queue.front().kind != a && queue.front().kind != b)) return std::nullopt;
  Answer answer = std::move(queue.front());
  queue.pop_front();
  return answer;
}

}  // namespace detail

using detail::Answer;

void QueueButton(int answer) noexcept { detail::Push({Answer::Kind::kButton, answer, {}, 0}); }

void QueuePath(const char* path) noexcept {
  try {
    detail::Push({Answer::Kind::kPath, 0, path ? path : "", 0});
  } catch (...) {
  }
}

void QueueDialogCancel() noexcept { detail::Push({Answer::Kind::kDialogCancel, 0, {}, 0}); }

void QueueColor(uint32_t rgb) noexcept { detail::Push({Answer::Kind::kColor, 0, {}, rgb}); }

void ClearAnswers() noexcept {
  std::lock_guard<std::mutex> lock(detail::queue_mutex);
  detail::file_loaded = true;  // a cleared queue stays clear of the answers file too
  detail::queue.clear();
}

size_t QueuedAnswerCount() noexcept {
  std::lock_guard<std::mutex> lock(detail::queue_mutex);
  detail::LoadAnswersFile();
  return detail::queue.size();
}

}  // namespace win
