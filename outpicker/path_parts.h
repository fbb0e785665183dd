// Splitting and joining the paths the dialogs hand over; both '/' and '\' separate.
#pragma once

#include <string>
#include <string_view>

namespace outpicker {

// The path with '\' turned into '/', as the file system takes it.
std::string PosixPath(std::string_view path);
// Everything up to and including the last separator ("" without one).
std::string FolderOf(std::string_view path);
// Everything after the last separator.
std::string FileNameOf(std::string_view path);
// folder + name, with one separator between them when folder lacks a trailing one.
std::string JoinFolder(std::string_view folder, std::string_view name);

}  // namespace outpicker
