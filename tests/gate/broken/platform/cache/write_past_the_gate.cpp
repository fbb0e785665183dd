// A file a platform library writes by its name, past the gate: found.
#include <fcntl.h>

int WriteCache(const char* path) { return open(path, O_WRONLY | O_CREAT, 0644); }
