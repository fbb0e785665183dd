// A printjob job file read into its statements.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "job_script.h"
#include "support/fuzz_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string path = fuzzsupport::WriteInput(data, size, ".job");
  std::vector<printjob::Statement> statements;
  std::string error;
  printjob::ReadJobScript(path, statements, error);
  return 0;
}
