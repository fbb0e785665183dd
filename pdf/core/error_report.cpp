#include "core/error_report.h"

#include <charconv>
#include <new>

#include "core/document_context.h"

namespace docforge {

std::u16string FormatMessageText(std::u16string_view format, std::initializer_list<MessageArg> args) {
  std::u16string out;
  auto next = args.begin();
  for (size_t i = 0; i < format.size(); ++i) {
    char16_t c = format[i];
    if (c != u'%' || i + 1 >= format.size()) {
      out += c;
      continue;
    }
    std::u16string_view rest = format.substr(i + 1);
    if (rest.starts_with(u"ls") || rest.starts_with(u"d")) {
      bool number = rest[0] == u'd';
      i += number ? 1 : 2;
      if (next == args.end()) continue;
      const MessageArg& arg = *next++;
      if (number && arg.is_number()) {
        char digits[16];
        auto r = std::to_chars(digits, digits + sizeof digits, arg.number());
        out.append(digits, r.ptr);
      } else if (!number && !arg.is_number()) {
        out += arg.text();
      }
    } else if (rest[0] == u'%') {
      out += u'%';
      ++i;
    } else {
      out += c;
    }
  }
  if (out.size() > kMaxMessageUnits) out.resize(kMaxMessageUnits);
  return out;
}

// Recording a failure never fails itself: out of memory (often the failure recorded) the
// code is kept without its words.
void FormatErrorMessage(DocumentContext& ctx, std::u16string_view format,
                        std::initializer_list<MessageArg> args) {
  try {
    ctx.last_message = FormatMessageText(format, args);
  } catch (const std::bad_alloc&) {
    ctx.last_message.clear();
  }
}

void SetErrorCode(DocumentContext& ctx, ErrorCode code) {
  // The close reports the first failure by its own words, whatever was recorded after it.
  if (ctx.first_error == kOk) {
    ctx.first_error = code;
    try {
      ctx.first_message = ctx.last_message;
    } catch (const std::bad_alloc&) {
      ctx.first_message.clear();
    }
  }
  ctx.last_error = code;
}

void UncountSince(DocumentContext& ctx, ErrorCode first_before) {
  // A failure counted before stays: SetErrorCode never replaces the first one.
  if (first_before != kOk) return;
  ctx.first_error = kOk;
  ctx.first_message.clear();
}

ErrorCode RecordError(DocumentContext& ctx, ErrorCode code, std::u16string_view format,
                      std::initializer_list<MessageArg> args) {
  FormatErrorMessage(ctx, format, args);
  SetErrorCode(ctx, code);
  return code;
}

ErrorCode RecordCodeError(DocumentContext& ctx, ErrorCode code) {
  return RecordError(ctx, code, kFormatMessage, {ErrorMessage(MessageEntryForCode(code))});
}

ErrorCode RecordReasonError(DocumentContext& ctx, ErrorCode code, std::u16string_view reason) {
  return RecordError(ctx, code, u"%ls\n%ls", {ErrorMessage(MessageEntryForCode(code)), reason});
}

ErrorCode RecordDetailError(DocumentContext& ctx, ErrorCode code, int prefix_entry,
                            std::u16string_view detail) {
  return RecordError(ctx, code, kFormatDetail,
                     {ErrorMessage(MessageEntryForCode(code)), ErrorMessage(prefix_entry), detail});
}

ErrorCode RecordLibraryError(DocumentContext& ctx, ErrorCode code, int name_prefix_entry,
                             std::u16string_view name, std::u16string_view library_message,
                             int location) {
  return RecordError(ctx, code, kFormatLibrary,
                     {ErrorMessage(MessageEntryForCode(code)), ErrorMessage(name_prefix_entry), name,
                      ErrorMessage(kMsgFunctionName), library_message, ErrorMessage(kMsgErrorLocation),
                      location});
}

ErrorCode ReportMemoryError(DocumentContext& ctx, ErrorCode code) {
  if (code == kOk) return code;
  // A step that failed without recording (an allocation, or a code passed up from a
  // helper) is recorded here with its own message, so no failure goes unrecorded.
  if (code == kMemoryNotEnough || ctx.last_error != code) return RecordCodeError(ctx, code);
  return code;
}

}  // namespace docforge
