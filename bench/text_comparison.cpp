/*
 * Registers the docforge and cairo rows, each writing the same pages to its own file; `pages` is
 * captured by reference, the family and font file by copy.
 */
#include "text_writers.h"

namespace bench {

void AddDocforgeAndCairo(Comparison& comparison, const ScratchFolder& out, const std::string& family,
                         const std::string& font_file, const TextPages& pages) {
  comparison.Add("docforge", out.file("docforge.pdf"),
                 [&pages, family](const std::string& path) { return WriteTextWithDocforge(path, family, pages); });
  comparison.Add("cairo", out.file("cairo.pdf"), [&pages, font_file](const std::string& path) {
    return WriteTextWithCairo(path, font_file, pages);
  });
}

}  // namespace bench
