/*
 * Loads libdocforge2.so or its recording build from the product folder and looks its exports up by
 * name, cast to the signature each test expects. Every operation in operations.list must exist as
 * a "drv_pl_" symbol. Unbound operations must answer DOCFORGE2_MISSING_OPERATION and bound ones
 * must pass arguments and results through to docforge. The recording build writes each call's name
 * to the file that PP_DOCFORGE2_RECORD names, and can fail a chosen call. Each test holds one
 * Library for its whole length, so the looked-up pointers stay valid while they are called.
 */
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "docforge.h"
#include "docforge2.h"
#include "temp_dir.h"

namespace {

// Blank lines and lines starting with '#' are skipped. A missing list gives an empty vector, which
// the count check in the export test then catches.
std::vector<std::string> ListedOperations() {
  std::ifstream in(pptest::SourcePath("platform/docforge2/operations.list"));
  std::vector<std::string> names;
  for (std::string line; std::getline(in, line);)
    if (!line.empty() && line[0] != '#') names.push_back(line);
  return names;
}

// A library of the product folder, kept loaded for the test.
class Library {
 public:
  // RTLD_NOW resolves every symbol at load time, so an unresolved dependency fails here rather
  // than at a later call. If loading fails, handle_ is null and loaded() reports false.
  explicit Library(const std::string& name)
      : handle_(dlopen((std::string(PP_PRODUCT_DIR) + "/" + name).c_str(), RTLD_NOW | RTLD_LOCAL)) {}
  ~Library() {
    if (handle_) dlclose(handle_);
  }
  template <typename T>
  T Get(const std::string& symbol) const {
    // An unknown symbol gives a null pointer of type T.
    return reinterpret_cast<T>(dlsym(handle_, symbol.c_str()));
  }
  bool loaded() const { return handle_ != nullptr; }

 private:
  void* handle_;
};

TEST(Docforge2, ExportsEveryListedOperation) {
  Library lib("libdocforge2.so");
  ASSERT_TRUE(lib.loaded()) << dlerror();
  const auto names = ListedOperations();
  // The list and the library's own count must agree on 78 operations.
  EXPECT_EQ(names.size(), 78u);
  EXPECT_EQ(lib.Get<int (*)()>("docforge2_operation_count")(), 78);
  for (const std::string& name : names)
    EXPECT_NE(lib.Get<void*>("drv_pl_" + name), nullptr) << name;
}

TEST(Docforge2, UnboundOperationsReturnTheMissingCode) {
  Library lib("libdocforge2.so");
  auto bound = lib.Get<int (*)(int)>("docforge2_operation_bound");
  auto name = lib.Get<const char* (*)(int)>("docforge2_operation_name");
  for (int i = 0; i < 78; ++i) {
    // Only unbound operations are called, since they take no arguments; calling a bound one with
    // none would hand docforge garbage.
    if (bound(i)) continue;
    // An unbound operation never looks at its arguments.
    auto op = lib.Get<int (*)()>(std::string("drv_pl_") + name(i));
    EXPECT_EQ(op(), DOCFORGE2_MISSING_OPERATION) << name(i);
  }
}

TEST(Docforge2, ForwardsArgumentsAndResultsToDocforge) {
  Library lib("libdocforge2.so");
  auto bound = lib.Get<int (*)(int)>("docforge2_operation_bound");
  // Operation 0 being unbound is read as docforge not being built into the library.
  if (!bound(0)) GTEST_SKIP() << "docforge is not built";
  auto initial = lib.Get<int (*)(PL_HANDLE*, int32_t*)>("drv_pl_Initial");
  auto version = lib.Get<int (*)(PL_HANDLE, int32_t)>("drv_pl_SetPdfVersion");
  auto finish = lib.Get<int (*)(PL_HANDLE*)>("drv_pl_Finish");
  PL_HANDLE handle = nullptr;
  ASSERT_EQ(initial(&handle, nullptr), 0);
  ASSERT_NE(handle, nullptr);
  // 7 names no level; 2 is accepted and returns 0.
  EXPECT_EQ(version(handle, 7), 3029);  // docforge's own answer to a bad level
  EXPECT_EQ(version(handle, 2), 0);
  EXPECT_EQ(finish(&handle), 0);
}

TEST(Docforge2, RecordingBuildFailsTheChosenCall) {
  pptest::TempDir dir;
  const std::string record = dir.file("calls.txt");
  // The record path is set before the recording library is loaded.
  setenv("PP_DOCFORGE2_RECORD", record.c_str(), 1);
  Library lib("libdocforge2_recording.so");
  ASSERT_TRUE(lib.loaded()) << dlerror();
  // Makes call number 2 fail with 3018, counting from 1, so the Finish before it and the Finish
  // after it still go through.
  lib.Get<void (*)(int64_t, int)>("docforge2_fail_call")(2, 3018);
  auto finish = lib.Get<int (*)(PL_HANDLE*)>("drv_pl_Finish");
  auto version = lib.Get<int (*)(PL_HANDLE, int32_t)>("drv_pl_SetPdfVersion");
  PL_HANDLE none = nullptr;
  // With a null handle, Finish returns 0 when operation 21 is bound and 5001 when it is not.
  EXPECT_EQ(finish(&none), lib.Get<int (*)(int)>("docforge2_operation_bound")(21) ? 0 : 5001);
  EXPECT_EQ(version(nullptr, 1), 3018);  // the second call fails without reaching docforge
  EXPECT_EQ(finish(&none), lib.Get<int (*)(int)>("docforge2_operation_bound")(21) ? 0 : 5001);
  // The failed call counts too, so three calls make 3.
  EXPECT_EQ(lib.Get<int64_t (*)()>("docforge2_call_count")(), 3);
  unsetenv("PP_DOCFORGE2_RECORD");
  std::ifstream in(record);
  std::stringstream text;
  text << in.rdbuf();
  // The record names every call in order, the failed one included.
  EXPECT_EQ(text.str(), "Finish\nSetPdfVersion\nFinish\n");
}

}  // namespace
