// A file the page reader reads by its name, past the gate: found.
#include <cstdio>

std::FILE* ReadSource(const char* path) { return std::fopen(path, "rb"); }
