// pl_PutEncryptOpt: the encryption options of a document, taken before its file is opened.
#include "core/handle.h"
#include "core/security/encrypt_options.h"

using namespace docforge;

extern "C" {

DOCFORGE_API int pl_PutEncryptOpt(PL_HANDLE handle, const EncryptOptions* options) {
  if (int refused = Admit(handle, CallClass::kEncryption)) return refused;
  DocumentContext& ctx = Context(handle);
  return RunExport(ctx, [&]() -> ErrorCode {
    // The keys are made when the file is opened; later options could not take effect.
    if (ctx.output)
      return RecordReasonError(ctx, kEncryptOptionsRefused,
                               u"the document is already open: call pl_PutEncryptOpt before pl_OpenPdf");
    EncryptOptionsFault fault;
    if (const int rc = CheckEncryptOptions(options, &fault)) {
      if (!fault.reason.empty()) return RecordReasonError(ctx, rc, fault.reason);
      if (fault.field.empty()) return RecordCodeError(ctx, rc);
      return RecordError(ctx, rc, u"%ls\n%ls%ls is %d: it must be %ls",
                         {ErrorMessage(MessageEntryForCode(rc)), ErrorMessage(kMsgParameterType),
                          fault.field, fault.value, fault.rule});
    }
    ApplyEncryptOptions(ctx.encrypt_options, *options, ctx.version_level);
    return kOk;
  });
}

}  // extern "C"
