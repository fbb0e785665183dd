/*
 * Declares a job type that keeps an input file stream as a member.
 */
#include <fstream>
struct Job {
  std::ifstream in_;
};
