// The LZW decoder lives in the outside library lzwkit, bound by export name when this
// library is loaded; LZW data fail with 2002 when it was not found.
#include <new>
#include <string>

#include "foliant_page.h"
#include "lzwkit.h"
#include "stream_filters.h"
#include "win/module.h"

namespace FOLIANT {

namespace {

class LzwKitBinding {
 public:
  // Out of memory as the library is loaded, no decoder is bound (LZW data then fails with
  // its code); an exception from a static object would end the process.
  LzwKitBinding() {
    try {
      Bind();
    } catch (const std::bad_alloc&) {
      decode_gif_ = nullptr;
      decode_pdf_ = nullptr;
    }
  }
  ~LzwKitBinding() {
    if (module_) win::FreeLibrary(module_);
  }
  LzwKitBinding(const LzwKitBinding&) = delete;
  LzwKitBinding& operator=(const LzwKitBinding&) = delete;

  bool available() const { return decode_gif_ && decode_pdf_; }
  LzwKitDecodePdfFn decode_pdf() const { return decode_pdf_; }

 private:
  void Bind() {
    // lzwkit lies in the product folder, beside this library and the platform services
    // (a program that has the reader built in finds it through the latter).
    for (const void* anchor : {reinterpret_cast<const void*>(&LzwDecoderAvailable),
                               reinterpret_cast<const void*>(&win::LoadLibrary)}) {
      char self[4096];
      if (win::GetModuleFileName(win::GetModuleHandleOf(anchor), self, sizeof self) == 0) continue;
      std::string path(self);
      const auto slash = path.rfind('/');
      if (slash == std::string::npos) continue;
      path = path.substr(0, slash + 1) + "liblzwkit.so";
      if ((module_ = win::LoadLibrary(path.c_str()))) break;
    }
    if (!module_) module_ = win::LoadLibrary("liblzwkit.so");
    if (!module_) return;
    decode_gif_ = win::GetProc<LzwKitDecodeGifFn>(module_, "DecodeGifData");
    decode_pdf_ = win::GetProc<LzwKitDecodePdfFn>(module_, "DecodePdfData");
  }

  win::Module module_ = nullptr;
  LzwKitDecodeGifFn decode_gif_ = nullptr;
  LzwKitDecodePdfFn decode_pdf_ = nullptr;
};

const LzwKitBinding kBinding;

}  // namespace

bool LzwDecoderAvailable() { return kBinding.available(); }

int DecodeLzw(std::string_view in, std::string& out, std::size_t cap, bool* past_cap) {
  out.clear();
  if (!kBinding.available()) return kReaderNoLzw;
  const std::string input(in);
  const int rc = kBinding.decode_pdf()(&input, &out);
  if (rc == LZWKIT_NO_MEMORY) return kReaderNoMemory;
  if (out.size() > cap) {
    out.clear();
    if (past_cap) *past_cap = true;
    return kReaderBadFilterData;
  }
  // Like Flate, damaged data keep what was decoded; nothing at all is a failure.
  if (rc != LZWKIT_OK && rc != LZWKIT_NO_END_CODE && out.empty() && !in.empty()) return kReaderBadFilterData;
  return kReaderOk;
}

}  // namespace FOLIANT
