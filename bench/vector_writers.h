// The same pages of text and vector graphics drawn through the printer driver (as a print
// job played by printjob) and through cairo's PDF surface.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "vector_page.h"

namespace bench {

// Writes the job file `path`: the default printer (A4, 600 dpi), one document of `pages`
// pages, page i being page(i), the text in `font_file`; false when it cannot be written.
bool WriteJobFile(const std::string& path, int pages, const std::function<VectorPage(int)>& page,
                  const std::string& font_file);

// Draws `pages` at the device's scale onto pages of the device's size in points; an
// empty string on success, else what failed.
std::string DrawPagesWithCairo(const std::string& path, const std::string& font_file,
                               const std::vector<VectorPage>& pages);

}  // namespace bench
