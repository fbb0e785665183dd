/*
 * Checks a Windows-style module API over shared libraries. It covers loading a library by a path
 * written with backslashes, binding an export by name, and the error codes left by a missing
 * library or export. It also covers finding the module that holds a given address and cutting a
 * file name to a small buffer. ProductLibrary builds the expected path, and FileNameOf reads a
 * module's path back for comparison.
 */
#include <gtest/gtest.h>

#include <string>

#include "win/errors.h"
#include "win/module.h"

namespace {

// For example, "winservices" gives PP_PRODUCT_DIR + "/libwinservices.so", and module file names
// must match this exact string.
std::string ProductLibrary(const std::string& name) {
  return std::string(PP_PRODUCT_DIR) + "/lib" + name + ".so";
}

std::string FileNameOf(win::Module module) {
  char path[4096];
  // The returned count n sets the string's length, so only the characters written are kept and the
  // terminator is left out.
  size_t n = win::GetModuleFileName(module, path, sizeof path);
  return std::string(path, n);
}

TEST(Module, LoadsByPathWithBackslashesAndBindsByName) {
  std::string path = ProductLibrary("winservices");
  std::string windows_style = path;
  // Forward slashes become backslashes, so the load must accept Windows separators, while the name
  // read back at the end must still be the slash form.
  for (char& c : windows_style)
    if (c == '/') c = '\\';
  win::ModuleHolder module(win::LoadLibrary(windows_style.c_str()));
  ASSERT_NE(module.get(), nullptr);
  using LastError = uint32_t (*)();
  // The function is bound by its exported symbol name, with the signature declared as LastError.
  auto last_error = win::GetProc<LastError>(module.get(), "_ZN3win12GetLastErrorEv");
  ASSERT_NE(last_error, nullptr);
  win::SetLastError(1234);
  EXPECT_EQ(last_error(), 1234u);  // the same library, already loaded by this program
  EXPECT_EQ(FileNameOf(module.get()), path);
}

TEST(Module, MissingLibraryAndMissingExportSetLastError) {
  EXPECT_EQ(win::LoadLibrary("/nonexistent/libnothing.so"), nullptr);
  // The error is read right after the failed load, before any other call can change it.
  EXPECT_EQ(win::GetLastError(), win::kErrorModNotFound);
  win::ModuleHolder module(win::LoadLibrary(ProductLibrary("winservices").c_str()));
  ASSERT_NE(module.get(), nullptr);
  EXPECT_EQ(win::GetProcAddress(module.get(), "NoSuchExport"), nullptr);
  EXPECT_EQ(win::GetLastError(), win::kErrorProcNotFound);
}

TEST(Module, FindsTheModuleHoldingAnAddress) {
  // The address of LoadLibrary itself selects the library that defines it.
  win::Module own = win::GetModuleHandleOf(reinterpret_cast<const void*>(&win::LoadLibrary));
  ASSERT_NE(own, nullptr);
  EXPECT_EQ(FileNameOf(own), ProductLibrary("winservices"));
  // Null names the running program.
  std::string program = FileNameOf(nullptr);
  EXPECT_NE(program.find("winservices_test"), std::string::npos) << program;
}

TEST(Module, FileNameIsCutToTheBuffer) {
  char path[8];
  size_t n = win::GetModuleFileName(nullptr, path, sizeof path);
  // With 8 bytes, 7 characters fit and the eighth byte holds the terminator.
  EXPECT_EQ(n, 7u);
  EXPECT_EQ(path[7], '\0');
  EXPECT_EQ(win::GetLastError(), win::kErrorInsufficientBuffer);
}

}  // namespace
