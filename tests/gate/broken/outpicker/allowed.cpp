/*
 * Opens the named file for binary reading with a direct std::fopen call.
 */
#include <cstdio>
std::FILE* Listed(const char* path) { return std::fopen(path, "rb"); }
