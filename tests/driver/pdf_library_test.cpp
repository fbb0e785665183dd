#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "pdf_calls.h"
#include "temp_dir.h"
#include "win/module.h"

namespace {

using printbridge::PdfOutputContext;

TEST(PdfLibrary, LoadingTheLibrarySetBindsEveryOperationOfDocforge2) {
  std::unique_ptr<PdfOutputContext> context;
  ASSERT_EQ(printbridge::LoadPdfLibraries(context, std::string(PP_PRODUCT_DIR) + "/", nullptr), 0);
  ASSERT_TRUE(context->operationsBound);
  for (size_t i = 0; i < printbridge::kPdfOperationNames.size(); ++i) {
    const std::string symbol = "drv_pl_" + std::string(printbridge::kPdfOperationNames[i]);
    SCOPED_TRACE(symbol);
    ASSERT_NE(context->operations[i], nullptr);
    EXPECT_EQ(context->operations[i], win::GetProcAddress(context->pdfModule, symbol.c_str()));
  }
  printbridge::FinishPdf(context.get());
  EXPECT_EQ(context->pdfHandle, nullptr);
}

TEST(PdfLibrary, OperationWithoutALoadedModuleFailsWithTheLoadCodeAndIsRecorded) {
  // The failure's report looks up the product folder in a registry of the test's own.
  pptest::TempDir dir;
  setenv("PP_REGISTRY_FILE", dir.file("registry.txt").c_str(), 1);
  PdfOutputContext context;
  EXPECT_EQ(PDF_RECORD(&context, ClosePages), printbridge::kErrLoadLibraries);
  EXPECT_EQ(context.errorCode, printbridge::kErrLoadLibraries);
  EXPECT_EQ(context.errorText, u"Error occured when trying ClosePages");
  // Once the job has failed, later operations are skipped with the follow-up code.
  EXPECT_EQ(PDF_TRY(&context, ClosePages), printbridge::kErrUnknown);
  unsetenv("PP_REGISTRY_FILE");
}

}  // namespace
