// A test program links a library's archive, to reach its internal classes, beside the
// shared library built from the same archive, so an exported class's vtable stands in
// both. That is one definition twice, not two definitions: AddressSanitizer still
// reports globals of one name whose sizes differ.
extern "C" __attribute__((visibility("default"), used)) const char* __asan_default_options() {
  return "detect_odr_violation=1";
}
