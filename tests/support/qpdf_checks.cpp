/*
 * Runs qpdf's checks inside the test program rather than as a separate process. QpdfCheck builds
 * the argv that `qpdf --check` would take, runs it through QPDFJob and captures the job's logger
 * streams as strings. ReferenceWalk opens the file with warnings suppressed and follows indirect
 * references depth-first from the trailer, reporting any that resolve to null. It then hands the
 * /Pages root to PageTreeCheck, which recurses through the kids and checks each node's /Count and
 * /Parent. All findings collect in one shared ostringstream, and an exception from qpdf ends the
 * walk with a line naming it.
 */
#include "qpdf_checks.h"

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFJob.hh>
#include <qpdf/QPDFLogger.hh>
#include <qpdf/QPDFObjectHandle.hh>

#include <exception>
#include <set>
#include <sstream>
#include <utility>
#include <vector>

namespace pptest {
namespace {

// Formats a reference as the file writes it: object 5 generation 0 gives "5 0 R".
std::string Name(QPDFObjGen og) { return std::to_string(og.getObj()) + " " + std::to_string(og.getGen()) + " R"; }

// Pushes onto `refs` the indirect references the items of `value` hold, directly or in
// direct arrays and dictionaries below them; a stream's items are its dictionary's.
void ItemReferences(QPDFObjectHandle value, std::vector<QPDFObjectHandle>& refs) {
  auto visit = [&refs](QPDFObjectHandle item) {
    if (item.isIndirect()) {
      refs.push_back(item);
    } else {
      // Direct items are searched in place, while indirect ones stop here so the caller's seen set
      // decides whether to expand them.
      ItemReferences(item, refs);
    }
  };
  if (value.isStream()) value = value.getDict();
  if (value.isArray()) {
    for (int i = 0; i < value.getArrayNItems(); ++i) visit(value.getArrayItem(i));
  } else if (value.isDictionary()) {
    for (const auto& [key, item] : value.getDictAsMap()) visit(item);
  }
}

class PageTreeCheck {
 public:
  explicit PageTreeCheck(std::ostringstream& findings) : findings_(findings) {}

  // The leaves below `node`, each node's /Count and its kids' /Parent checked on the way.
  long long Leaves(QPDFObjectHandle node, int depth) {
    const std::string ref = Name(node.getObjGen());
    if (!node.isDictionary()) {
      findings_ << ref << " is not a dictionary in the page tree\n";
      return 0;
    }
    // There is no visited set here, so this depth bound is what stops a cycle of /Kids.
    if (depth > 64) {
      findings_ << ref << ": page tree deeper than 64 levels\n";
      return 0;
    }
    QPDFObjectHandle type = node.getKey("/Type");
    // A node typed /Page, or any node without /Kids, counts as one leaf.
    if ((type.isName() && type.getName() == "/Page") || !node.hasKey("/Kids")) return 1;
    long long total = 0;
    QPDFObjectHandle kids = node.getKey("/Kids");
    for (int i = 0; kids.isArray() && i < kids.getArrayNItems(); ++i) {
      QPDFObjectHandle kid = kids.getArrayItem(i);
      QPDFObjectHandle parent = kid.isDictionary() ? kid.getKey("/Parent") : QPDFObjectHandle::newNull();
      if (!kid.isDictionary() || !parent.isIndirect() || parent.getObjGen() != node.getObjGen())
        findings_ << Name(kid.getObjGen()) << " (kid of " << ref << ") has no /Parent pointing back\n";
      // The recursion runs even when /Parent is wrong, so the total still covers every kid.
      total += Leaves(kid, depth + 1);
    }
    QPDFObjectHandle count = node.getKey("/Count");
    // For example, a node with two page kids and /Count 3 gives "/Count 3 but 2 leaves".
    if (!count.isInteger() || count.getIntValue() != total)
      findings_ << ref << ": /Count " << (count.isNull() ? "None" : count.unparse()) << " but " << total
                << " leaves\n";
    return total;
  }

 private:
  std::ostringstream& findings_;
};

}  // namespace

CommandResult QpdfCheck(const std::string& path, const std::string& password) {
  CommandResult verdict;
  std::ostringstream out, err;
  try {
    QPDFJob job;
    auto logger = QPDFLogger::create();
    logger->setOutputStreams(&out, &err);
    job.setLogger(logger);
    const std::string password_arg = "--password=" + password;
    std::vector<const char*> argv = {"qpdf", "--check"};
    // password_arg lives until the end of the try block, so its c_str() stays valid through
    // initializeFromArgv.
    if (!password.empty()) argv.push_back(password_arg.c_str());
    argv.push_back(path.c_str());
    // The argv array is null-terminated, as initializeFromArgv expects.
    argv.push_back(nullptr);
    job.initializeFromArgv(argv.data());
    job.run();
    verdict.exit_code = job.getExitCode();
  } catch (const std::exception& e) {
    err << "qpdf: " << e.what() << "\n";
    verdict.exit_code = QPDFJob::EXIT_ERROR;
  }
  verdict.out = out.str();
  verdict.err = err.str();
  return verdict;
}

std::string ReferenceWalk(const std::string& path, const std::string& password) {
  std::ostringstream findings;
  try {
    QPDF pdf;
    pdf.setSuppressWarnings(true);
    pdf.processFile(path.c_str(), password.empty() ? nullptr : password.c_str());
    QPDFObjectHandle trailer = pdf.getTrailer();
    if (!trailer.isDictionary()) findings << "no trailer\n";
    std::set<QPDFObjGen> seen;
    std::vector<std::pair<std::string, QPDFObjectHandle>> stack = {{"trailer", trailer}};
    while (!stack.empty()) {
      // `where` labels the object whose items are scanned, starting with "trailer", so each
      // finding names its referrer.
      auto [where, value] = std::move(stack.back());
      stack.pop_back();
      std::vector<QPDFObjectHandle> refs;
      ItemReferences(value, refs);
      for (QPDFObjectHandle& ref : refs) {
        const QPDFObjGen og = ref.getObjGen();
        if (ref.isNull()) {
          findings << where << " refers to " << Name(og) << ", which the file does not hold\n";
        } else if (seen.insert(og).second) {
          stack.emplace_back(Name(og), ref);
        }
      }
    }
    QPDFObjectHandle root = trailer.isDictionary() ? trailer.getKey("/Root") : QPDFObjectHandle::newNull();
    QPDFObjectHandle pages = root.isDictionary() ? root.getKey("/Pages") : QPDFObjectHandle::newNull();
    // /Root must be an indirect dictionary and /Pages must be indirect before the page tree is
    // walked.
    if (!root.isIndirect() || !root.isDictionary() || !pages.isIndirect()) {
      findings << "no /Root with /Pages\n";
    } else {
      PageTreeCheck(findings).Leaves(pages, 0);
    }
  } catch (const std::exception& e) {
    findings << "qpdf could not read the file: " << e.what() << "\n";
  }
  return findings.str();
}

}  // namespace pptest
