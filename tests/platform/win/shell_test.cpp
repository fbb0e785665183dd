#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include "temp_dir.h"
#include "win/shell.h"
#include "win_sandbox.h"

namespace {

TEST(ShellOpen, SwitchedOffItOnlyRecords) {
  wintest::WinSandbox sandbox;
  std::string pdf = sandbox.dir().file("out.pdf");
  wintest::WriteFile(pdf, "%PDF-1.4\n");
  EXPECT_GT(win::ShellOpen(pdf.c_str()), 32);
  EXPECT_EQ(win::ShellOpen(sandbox.dir().file("missing.pdf").c_str()), 2);
  auto record = win::ShellOpenRecord();
  ASSERT_EQ(record.size(), 2u);
  EXPECT_EQ(record[0], pdf);
}

TEST(ShellOpen, CiTurnsItOffEvenWhenAskedFor) {
  wintest::WinSandbox sandbox;
  sandbox.SetEnv("PP_SHELL_OPEN", "1");
  sandbox.SetEnv("CI", "true");
  sandbox.SetEnv("PATH", sandbox.dir().path());  // no opener anywhere: it must not be needed
  std::string pdf = sandbox.dir().file("out.pdf");
  wintest::WriteFile(pdf, "%PDF-1.4\n");
  EXPECT_GT(win::ShellOpen(pdf.c_str()), 32);
}

// The opener takes the path as one argument, and the signals its caller ignores for itself
// (a closed pipe, a file-size limit, as printjob does) as the system sets them.
TEST(ShellOpen, RunsTheOpenerWithThePathAsOneArgument) {
  wintest::WinSandbox sandbox;
  sandbox.SetEnv("PP_SHELL_OPEN", "1");
  sandbox.SetEnv("CI", std::nullopt);
  // A stand-in opener that writes down the arguments it was given and the signals it ignores.
  std::string bin = sandbox.dir().file("bin");
  mkdir(bin.c_str(), 0755);
  std::string seen = sandbox.dir().file("seen.txt");
  wintest::WriteFile(bin + "/xdg-open", "#!/bin/sh\n{ printf '%s|%s\\n' \"$#\" \"$1\"; grep SigIgn /proc/$$/status; } > \"" +
                                            seen + ".part\"\nmv \"" + seen + ".part\" \"" + seen + "\"\n");
  chmod((bin + "/xdg-open").c_str(), 0755);
  sandbox.SetEnv("PATH", bin + ":/usr/bin:/bin");
  std::string pdf = sandbox.dir().file("a b; touch hacked $(x).pdf");
  wintest::WriteFile(pdf, "%PDF-1.4\n");
  struct sigaction ignore {}, pipe_before {}, size_before {};
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGPIPE, &ignore, &pipe_before);
  sigaction(SIGXFSZ, &ignore, &size_before);
  const int opened = win::ShellOpen(pdf.c_str());
  sigaction(SIGPIPE, &pipe_before, nullptr);
  sigaction(SIGXFSZ, &size_before, nullptr);
  ASSERT_GT(opened, 32);
  // The opener runs apart from the caller: up to two minutes, as on a saturated machine.
  for (int i = 0; i < 12000 && !pptest::FileExists(seen); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  const std::string said = pptest::ReadFileBytes(seen);
  const size_t first_line = said.find('\n') + 1;
  EXPECT_EQ(said.substr(0, first_line), "1|" + pdf + "\n");
  ASSERT_EQ(said.compare(first_line, 7, "SigIgn:"), 0) << said;
  const unsigned long long ignored = std::stoull(said.substr(first_line + 7), nullptr, 16);
  EXPECT_EQ(ignored & (1ull << (SIGPIPE - 1)), 0u) << said;
  EXPECT_EQ(ignored & (1ull << (SIGXFSZ - 1)), 0u) << said;
  EXPECT_FALSE(pptest::FileExists(sandbox.dir().file("hacked")));
}

TEST(ShellOpen, NoOpenerIsAFailure) {
  wintest::WinSandbox sandbox;
  sandbox.SetEnv("PP_SHELL_OPEN", "1");
  sandbox.SetEnv("CI", std::nullopt);
  sandbox.SetEnv("PATH", sandbox.dir().path());
  std::string pdf = sandbox.dir().file("out.pdf");
  wintest::WriteFile(pdf, "%PDF-1.4\n");
  EXPECT_LE(win::ShellOpen(pdf.c_str()), 32);
}

}  // namespace
