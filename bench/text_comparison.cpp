#include "text_writers.h"

namespace bench {

std::vector<Result> TimeDocforgeAndCairo(const Options& options, const ScratchFolder& out,
                                         const std::string& family, const std::string& font_file,
                                         const TextPages& pages) {
  std::vector<Result> results;
  if (options.Runs("docforge"))
    results.push_back(TimeWriter("docforge", out.file("docforge.pdf"), options.repeat,
                                 [&](const std::string& path) { return WriteTextWithDocforge(path, family, pages); }));
  if (options.Runs("cairo"))
    results.push_back(TimeWriter("cairo", out.file("cairo.pdf"), options.repeat,
                                 [&](const std::string& path) { return WriteTextWithCairo(path, font_file, pages); }));
  return results;
}

}  // namespace bench
