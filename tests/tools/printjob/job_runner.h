// Plays jobs through the driver in automated runs: a private product folder made of the
// build's files, its own registry file, output folder and TMPDIR.
#pragma once
#include <sys/types.h>

#include <string>
#include <utility>
#include <vector>

#include "process.h"
#include "temp_dir.h"

namespace jobtest {

// A private product folder: the build's files linked in, docforge2 optionally replaced by
// its recording build, and an empty log folder.
std::string MakeProduct(const pptest::TempDir& dir, bool recording);

struct JobRun {
  pptest::CommandResult result;
  std::string pdf, ini, log;
};

// Runs the job in an automated run whose output is <dir>/out.pdf.
JobRun RunJob(const pptest::TempDir& dir, const std::string& product, const std::string& job,
              const std::vector<std::pair<std::string, std::string>>& env = {});

// As RunJob, with printjob's options before the job file (for example "--raster DIR").
JobRun RunJobWith(const pptest::TempDir& dir, const std::string& product, const std::string& job,
                  const std::vector<std::string>& options,
                  const std::vector<std::pair<std::string, std::string>>& env = {});

// Starts the job as RunJob runs it, its output thrown away, without waiting for it; the
// process id (-1 when it could not be started).
pid_t StartJob(const pptest::TempDir& dir, const std::string& product, const std::string& job);

// Runs printjob of `product` on `job` with the environment we have, in a mount namespace of
// its own, after the shell commands of `setup` ($1 stands for `folder`, $2 for `argument`),
// and then lists what is left in `folder` in a last line "left: <name> <name> ". Exit status
// 125 when no mount namespace, or no mount of `setup`, can be had here.
pptest::CommandResult RunInMountNamespace(const std::string& setup, const std::string& folder,
                                          const std::string& argument, const std::string& product,
                                          const std::string& job);

// The lines of a text.
std::vector<std::string> Lines(const std::string& text);
// How often `what` stands in `text`, overlapping places counted.
size_t CountOf(const std::string& text, const std::string& what);

// The colour of one device pixel of a page rendered at the device's 600 dpi, "RRGGBB".
std::string PixelAt(const std::string& pdf, int page, int x, int y);

// A character of page 1 as mupdf's text extraction places it: its text, and the bounds
// (points, y downwards) of its box, which spans its advance.
struct CharBox {
  std::string text;
  float left = 0, top = 0, right = 0, bottom = 0;
};
std::vector<CharBox> CharBoxes(const std::string& pdf);

}  // namespace jobtest
