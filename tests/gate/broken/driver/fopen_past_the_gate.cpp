/*
 * Opens the named file for binary reading by calling std::fopen directly.
 */
#include <cstdio>
std::FILE* Bypass(const char* path) { return std::fopen(path, "rb"); }
