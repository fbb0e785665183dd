/*
 * Helpers that let tests drive printjob in automated runs and inspect what those runs produce.
 * MakeProduct builds a private product folder of symlinks, and its result is passed as `product`
 * to the run functions. Those functions build the same command line and environment from the
 * TempDir. RunJobWith sets that environment in this process only around its call. StartJob sets it
 * in a forked child instead. Afterwards, Lines, CountOf, PixelAt and CharBoxes examine the text
 * and PDFs that a run leaves behind.
 */
#include "job_runner.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>

namespace fs = std::filesystem;

namespace jobtest {

std::string MakeProduct(const pptest::TempDir& dir, bool recording) {
  // The trailing slash lets later paths be built by plain concatenation, such as product +
  // "printjob".
  const std::string product = dir.file("product") + "/";
  // The log folder is made as a real, empty directory and the build's own log entry is skipped, so
  // run logs land in the private folder.
  fs::create_directories(product + "log");
  for (const auto& entry : fs::directory_iterator(PP_PRODUCT_DIR)) {
    const std::string name = entry.path().filename().string();
    if (name == "log") continue;
    fs::path target = entry.path();
    // The link keeps the name libdocforge2.so but points at the recording build.
    if (recording && name == "libdocforge2.so") target = fs::path(PP_PRODUCT_DIR) / "libdocforge2_recording.so";
    fs::create_symlink(target, product + name);
  }
  return product;
}

JobRun RunJob(const pptest::TempDir& dir, const std::string& product, const std::string& job,
              const std::vector<std::pair<std::string, std::string>>& env) {
  // No extra options, so the job file directly follows the fixed command.
  return RunJobWith(dir, product, job, {}, env);
}

namespace {

// The automated run's environment, its folders made.
std::vector<std::pair<std::string, std::string>> JobEnvironment(const pptest::TempDir& dir) {
  // Made up front because the command passes work via --work and the environment points TMPDIR at
  // tmp.
  fs::create_directories(dir.file("tmp"));
  fs::create_directories(dir.file("work"));
  return {{"PP_REGISTRY_FILE", dir.file("registry.txt")}, {"PDF_AUTO", "1"},
          {"PDF_FOLDER", dir.file("out")}, {"PDF_COUNT", "0"}, {"PDF_INI", dir.file("auto.ini")},
          {"TMPDIR", dir.file("tmp")}, {"PP_SHELL_OPEN", "0"}};
}

std::vector<std::string> JobCommand(const pptest::TempDir& dir, const std::string& product) {
  return {product + "printjob", "--product", product, "--work", dir.file("work")};
}

}  // namespace

JobRun RunJobWith(const pptest::TempDir& dir, const std::string& product, const std::string& job,
                  const std::vector<std::string>& options,
                  const std::vector<std::pair<std::string, std::string>>& env) {
  std::vector<std::pair<std::string, std::string>> all = JobEnvironment(dir);
  // The caller's pairs come after the defaults, and setenv overwrites, so a caller's value for a
  // name already set here wins.
  all.insert(all.end(), env.begin(), env.end());
  for (auto& [k, v] : all) setenv(k.c_str(), v.c_str(), 1);
  JobRun run;
  std::vector<std::string> command = JobCommand(dir, product);
  command.insert(command.end(), options.begin(), options.end());
  command.push_back(job);
  run.result = pptest::RunCommand(command);
  // Each name is unset afterwards, which also removes any value it had before the call.
  for (auto& [k, v] : all) unsetenv(k.c_str());
  // This holds only the path, while ini and log hold file contents.
  run.pdf = dir.file("out.pdf");
  run.ini = pptest::ReadFileBytes(dir.file("auto.ini"));
  run.log = pptest::ReadFileBytes(product + "log/ZOZUVODedaved.log");
  return run;
}

pid_t StartJob(const pptest::TempDir& dir, const std::string& product, const std::string& job) {
  std::vector<std::string> command = JobCommand(dir, product);
  command.push_back(job);
  std::vector<char*> argv;
  // The argument pointers are built before fork, so the child only has to set variables, redirect
  // output and exec.
  for (std::string& arg : command) argv.push_back(arg.data());
  argv.push_back(nullptr);
  const auto env = JobEnvironment(dir);
  const pid_t child = fork();
  // The parent gets either the child's pid or -1 from a failed fork. The variables are set only in
  // the child, leaving this process unchanged.
  if (child != 0) return child;
  for (const auto& [k, v] : env) setenv(k.c_str(), v.c_str(), 1);
  const int null = open("/dev/null", O_WRONLY);
  dup2(null, 1);
  dup2(null, 2);
  execv(argv[0], argv.data());
  // Reached only if execv fails, giving status 127.
  _exit(127);
}

pptest::CommandResult RunInMountNamespace(const std::string& setup, const std::string& folder,
                                          const std::string& argument, const std::string& product,
                                          const std::string& job) {
  // Argument $0 is "sh", so $1 to $5 are folder, argument, printjob, product and job. A failing
  // setup exits 125, and printjob's own status is kept through the "left:" line.
  return pptest::RunCommand({"unshare", "-m", "sh", "-c",
                             "{\n" + setup + "\n} || exit 125\n"
                             "\"$3\" --product \"$4\" \"$5\"; code=$?\n"
                             "echo \"left: $(ls -A \"$1\" | tr '\\n' ' ')\"\n"
                             "exit $code",
                             "sh", folder, argument, product + "printjob", product, job});
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

size_t CountOf(const std::string& text, const std::string& what) {
  size_t n = 0;
  // Searching again from at + 1 counts overlaps, so "aaa" holds "aa" twice. An empty `what`
  // matches at every position, giving text.size() + 1.
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

std::string PixelAt(const std::string& pdf, int page, int x, int y) {
  const auto r = pptest::RunCommand({"pdftoppm", "-r", "600", "-f", std::to_string(page), "-l",
                                     std::to_string(page), "-x", std::to_string(x), "-y",
                                     std::to_string(y), "-W", "1", "-H", "1", pdf});
  // The 1×1 crop leaves a single pixel, and its RGB bytes are the last three of the output.
  // Shorter output, for example from a failed run, gives "?".
  if (r.out.size() < 3) return "?";
  char hex[8];
  const auto* rgb = reinterpret_cast<const unsigned char*>(r.out.data() + r.out.size() - 3);
  std::snprintf(hex, sizeof hex, "%02X%02X%02X", rgb[0], rgb[1], rgb[2]);
  return hex;
}

std::vector<CharBox> CharBoxes(const std::string& pdf) {
  const auto r = pptest::RunCommand({"mutool", "draw", "-q", "-F", "stext", "-o", "-", pdf, "1"});
  std::vector<CharBox> boxes;
  for (const std::string& line : Lines(r.out)) {
    const size_t quad = line.find("<char quad=\""), text = line.find(" c=\"");
    if (quad == std::string::npos || text == std::string::npos) continue;
    float q[8] = {};
    // 12 is the length of the <char quad=" prefix, and the eight numbers are the x,y pairs of four
    // corners.
    if (std::sscanf(line.c_str() + quad + 12, "%f %f %f %f %f %f %f %f", &q[0], &q[1], &q[2], &q[3], &q[4], &q[5],
                    &q[6], &q[7]) != 8)
      continue;
    CharBox b;
    // 4 skips the c=" prefix, and the text runs up to the next quote.
    b.text = line.substr(text + 4, line.find('"', text + 4) - text - 4);
    b.left = std::min({q[0], q[2], q[4], q[6]});
    b.right = std::max({q[0], q[2], q[4], q[6]});
    b.top = std::min({q[1], q[3], q[5], q[7]});
    b.bottom = std::max({q[1], q[3], q[5], q[7]});
    boxes.push_back(b);
  }
  return boxes;
}

}  // namespace jobtest
