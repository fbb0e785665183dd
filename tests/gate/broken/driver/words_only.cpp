// A comment may say open(path) or std::ifstream in(path).
struct Scope {
  bool open() const { return true; }
};
bool Ready(const Scope& scope, const Scope* other) { return scope.open() && other->open(); }
const char* kText = "cannot open (the file) or fopen(it)";
