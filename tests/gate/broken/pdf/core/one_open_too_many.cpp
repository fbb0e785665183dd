/*
 * Opens the files a and b read-only, each relative to the given folder descriptor.
 */
#include <fcntl.h>
int First(int folder) { return openat(folder, "a", O_RDONLY); }
int Second(int folder) { return openat(folder, "b", O_RDONLY); }
