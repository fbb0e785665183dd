// A printjob job file read into its statements.
#include <cstddef>
#include <cstdint>
#include <string>

#include "job_script.h"
#include "support/fuzz_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string path = fuzzsupport::WriteInput(data, size, ".job");
  printjob::JobScriptReader reader(path);
  std::string error;
  if (!reader.Open(error)) return 0;
  printjob::Statement statement;
  // The reader streams: a statement at a time until the end or the first bad line.
  while (reader.Next(statement, error)) {
  }
  return 0;
}
