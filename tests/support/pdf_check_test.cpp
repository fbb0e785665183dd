#include "pdf_check.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "pdf_bytes.h"
#include "process.h"
#include "qpdf_checks.h"
#include "temp_dir.h"

namespace pptest {
namespace {

// pdf.js reads a file alike through the check servers ctest starts and in a node process
// of its own (true: through the servers).
class PdfJsRoute : public testing::TestWithParam<bool> {};

TEST_P(PdfJsRoute, FindsTheFaultsOfABrokenFileAndNoneInASoundOne) {
  const char* set = std::getenv("PP_PDFJS_SERVERS");
  const std::string was = set ? set : "";
  struct stat info;
  if (GetParam() && stat((PdfJsServersFolder() + "/pdfjs-0.sock").c_str(), &info) != 0)
    GTEST_SKIP() << "no pdf.js check server is up (ctest starts them)";
  if (!GetParam()) setenv("PP_PDFJS_SERVERS", "", 1);
  const std::string broken = CheckPdf(SourcePath("fuzz/corpus/pagegleaner_reader_fuzz/tree-empty-root.pdf"));
  const std::string sound = CheckPdf(SourcePath("fuzz/corpus/pagegleaner_reader_fuzz/docforge-1.4.pdf"));
  const std::string text = PdfJsText(SourcePath("fuzz/corpus/pagegleaner_reader_fuzz/docforge-1.4.pdf"));
  if (set) {
    setenv("PP_PDFJS_SERVERS", was.c_str(), 1);
  } else {
    unsetenv("PP_PDFJS_SERVERS");
  }
  EXPECT_NE(broken.find("[pdf.js] exit 1\n"
                        "Warning: checkLastPage - invalid /Pages tree /Count: undefined.\n"
                        "error: Page dictionary kids object is not an array.\n"),
            std::string::npos)
      << broken;
  EXPECT_EQ(sound, "");
  EXPECT_EQ(text, "\n\n");
}

INSTANTIATE_TEST_SUITE_P(PdfCheck, PdfJsRoute, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& row) {
                           return row.param ? "ThroughTheServers" : "InANodeOfItsOwn";
                         });

// A file of the numbered objects `bodies` (object 1, the catalog, first).
std::string FileOfObjects(const std::vector<std::string>& bodies) {
  std::string body;
  for (size_t i = 0; i < bodies.size(); ++i) body += std::to_string(i + 1) + " 0 obj\n" + bodies[i] + "\nendobj\n";
  return PdfFileOf(body);
}

struct WalkCase {
  const char* name;
  std::vector<std::string> objects;
  std::string findings;
};

const WalkCase kWalkCases[] = {
    {"Sound",
     {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 10 10] >>"},
     ""},
    {"ReferenceToNoObject",
     {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 10 10] /Contents 9 0 R >>"},
     "3 0 R refers to 9 0 R, which the file does not hold\n"},
    {"CountOfTheWrongNumber",
     {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 2 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 10 10] >>"},
     "2 0 R: /Count 2 but 1 leaves\n"},
    {"KidWithoutParent",
     {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /MediaBox [0 0 10 10] >>"},
     "3 0 R (kid of 2 0 R) has no /Parent pointing back\n"},
    {"NoPages", {"<< /Type /Catalog >>"}, "no /Root with /Pages\n"},
};

class ReferenceWalkTable : public testing::TestWithParam<WalkCase> {};

// The walk finds each fault of the page tree and its references, and nothing in a sound
// file; qpdf's check passes every one of these files, whose syntax is sound.
TEST_P(ReferenceWalkTable, NamesEachFaultOfTheReferences) {
  TempDir dir;
  const std::string path = dir.file("walk.pdf");
  std::ofstream(path, std::ios::binary) << FileOfObjects(GetParam().objects);
  EXPECT_EQ(ReferenceWalk(path, ""), GetParam().findings);
  if (GetParam().findings.empty()) {
    const CommandResult check = QpdfCheck(path, "");
    EXPECT_EQ(check.exit_code, 0) << check.out << check.err;
    EXPECT_NE(check.out.find("No syntax or stream encoding errors found"), std::string::npos) << check.out;
  }
}

INSTANTIATE_TEST_SUITE_P(PdfCheck, ReferenceWalkTable, testing::ValuesIn(kWalkCases),
                         [](const testing::TestParamInfo<WalkCase>& row) { return row.param.name; });

// qpdf's check in the test program says what its command says of a damaged file: a
// warning for each cross-reference entry it had to recover, and a non-zero exit.
TEST(QpdfCheckInProcess, DamagedCrossReferenceIsAWarningAndANonZeroExit) {
  TempDir dir;
  const std::string path = dir.file("damaged.pdf");
  std::string pdf = FileOfObjects({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                                   "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 10 10] >>"});
  pdf.replace(pdf.rfind("startxref\n") + 10, 1, "9");  // startxref points into nothing
  std::ofstream(path, std::ios::binary) << pdf;
  const CommandResult check = QpdfCheck(path, "");
  const CommandResult command = RunCommand({"qpdf", "--check", path});
  EXPECT_NE(check.exit_code, 0);
  EXPECT_EQ(check.exit_code, command.exit_code);
  EXPECT_NE((check.out + check.err).find("WARNING"), std::string::npos) << check.out << check.err;
  EXPECT_NE(CheckPdf(path).find("[qpdf --check] exit "), std::string::npos);
}

// The socket of the Ghostscript check server ctest starts, or "" when none is up.
std::string GhostscriptServer() {
  const std::string socket_path = PdfJsServersFolder() + "/gs.sock";
  struct stat info;
  return stat(socket_path.c_str(), &info) == 0 ? socket_path : "";
}

// A one-page file whose page draws `content`, from the object `contents_ref` names.
std::string PageFile(const std::string& content, const std::string& contents_ref = "4 0 R") {
  return FileOfObjects({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 10 10] /Contents " + contents_ref + " >>",
                        "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content +
                            "\nendstream"});
}

std::string CrossReferenceIntoNothing() {
  std::string pdf = PageFile("0 0 m 10 10 l S");
  pdf.replace(pdf.rfind("startxref\n") + 10, 1, "9");
  return pdf;
}

std::string DamagedStream() {
  return FileOfObjects({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 10 10] /Contents 4 0 R >>",
                        "<< /Length 10 /Filter /FlateDecode >>\nstream\nxxxxxxxxxx\nendstream"});
}

struct GhostscriptCase {
  const char* name;
  std::string bytes;
  // A user password pikepdf encrypts the file for (AES-128: Ghostscript 10.0 crashes on
  // an AES-256 file given a wrong password), or none.
  const char* encrypt_for;
  const char* password;     // the password the check is given
  int exit_code;            // Ghostscript's verdict: its exit status, and a line it prints
  const char* says;
};

const GhostscriptCase kGhostscriptCases[] = {
    {"Sound", PageFile("0 0 m 10 10 l S"), nullptr, "", 0, ""},
    {"EncryptedGivenItsPassword", PageFile("0 0 m 10 10 l S"), "s3cret (x)", "s3cret (x)", 0, ""},
    {"EncryptedGivenAWrongPassword", PageFile("0 0 m 10 10 l S"), "s3cret (x)", "wrong", 1,
     "**** Error: Password did not work."},
    {"EncryptedGivenNoPassword", PageFile("0 0 m 10 10 l S"), "s3cret (x)", "", 1,
     "**** This file requires a password for access."},
    // Repaired without a word under -q.
    {"CrossReferenceIntoNothing", CrossReferenceIntoNothing(), nullptr, "", 0, ""},
    {"OperatorGivenWrongOperands", PageFile("/a 1 2 3 re f"), nullptr, "", 1, "Error: /typecheck in --runpdf--"},
    {"ContentsInAMissingObject", PageFile("0 0 m 10 10 l S", "9 0 R"), nullptr, "", 1,
     "Error: /rangecheck in --runpdf--"},
    {"DamagedStream", DamagedStream(), nullptr, "", 1, "Error: /ioerror in --runpdf--"},
    {"NotAPdf", "hello\n", nullptr, "", 1, "Error: /undefined in hello"},
};

// Ghostscript's report with the sizes of the dictionaries on its stack left out: the
// server defines a file's password in userdict, where the command line puts it in
// systemdict, an entry more in one and less in the other.
std::string WithoutDictionarySizes(const std::string& said) {
  return std::regex_replace(said, std::regex("--dict:[0-9]+/[0-9]+"), "--dict");
}

class GhostscriptRoute : public testing::TestWithParam<GhostscriptCase> {};

// The check server says of each file what the check's command says: the same exit
// status, and the same lines, so that the same files fail the check for the same reasons.
TEST_P(GhostscriptRoute, ServerSaysWhatTheCommandSays) {
  const std::string server = GhostscriptServer();
  if (server.empty()) GTEST_SKIP() << "no Ghostscript check server is up (ctest starts it)";
  const GhostscriptCase& row = GetParam();
  TempDir dir;
  const std::string path = dir.file("checked.pdf");
  if (row.encrypt_for) {
    std::ofstream(dir.file("plain.pdf"), std::ios::binary) << row.bytes;
    const CommandResult made = RunCommand(
        {"/usr/bin/python3", "-c",
         "import pikepdf, sys\n"
         "pikepdf.open(sys.argv[1]).save(sys.argv[2],\n"
         "    encryption=pikepdf.Encryption(owner='owner', user=sys.argv[3], R=4))",
         dir.file("plain.pdf"), path, row.encrypt_for});
    ASSERT_EQ(made.exit_code, 0) << made.err;
  } else {
    std::ofstream(path, std::ios::binary) << row.bytes;
  }
  const CommandResult command = RunCommand(GhostscriptCommand(path, row.password));
  CommandResult served;
  ASSERT_TRUE(AskGhostscriptServer(server, path, row.password, served));
  EXPECT_EQ(served.exit_code, command.exit_code);
  EXPECT_EQ(WithoutDictionarySizes(served.out), WithoutDictionarySizes(command.out));
  EXPECT_EQ(served.err, command.err);

  EXPECT_EQ(command.exit_code, row.exit_code) << command.out << command.err;
  if (*row.says) {
    EXPECT_NE((command.out + command.err).find(row.says), std::string::npos) << command.out << command.err;
  } else {
    EXPECT_EQ(command.out + command.err, "");
  }
}

INSTANTIATE_TEST_SUITE_P(PdfCheck, GhostscriptRoute, testing::ValuesIn(kGhostscriptCases),
                         [](const testing::TestParamInfo<GhostscriptCase>& row) { return row.param.name; });

// Sends `request` to the server at `socket_path`, half-closes, and gives all it answers.
std::string SendRaw(const std::string& socket_path, const std::string& request) {
  const int fd = ConnectUnixSocket(socket_path);
  std::string answer;
  if (fd >= 0) {
    SendAll(fd, request.data(), request.size());
    shutdown(fd, SHUT_WR);
    char buf[4096];
    ssize_t r = 0;
    while ((r = read(fd, buf, sizeof buf)) > 0) answer.append(buf, size_t(r));
    close(fd);
  }
  return answer;
}

// A request cut short, or longer than any path and password, gets no answer, and the
// server goes on answering the next.
TEST(GhostscriptServer, AnswersNothingButARequestAndOutlivesTheRest) {
  const std::string server = GhostscriptServer();
  if (server.empty()) GTEST_SKIP() << "no Ghostscript check server is up (ctest starts it)";
  EXPECT_EQ(SendRaw(server, ""), "");
  EXPECT_EQ(SendRaw(server, std::string("/no/password/follows") + '\0'), "");
  EXPECT_EQ(SendRaw(server, std::string(100000, 'a')), "");
  EXPECT_EQ(SendRaw(server, std::string("") + '\0' + '\0'), "");
  TempDir dir;
  const std::string path = dir.file("sound.pdf");
  std::ofstream(path, std::ios::binary) << PageFile("0 0 m 10 10 l S");
  CommandResult served;
  ASSERT_TRUE(AskGhostscriptServer(server, path, "", served));
  EXPECT_EQ(served.exit_code, 0) << served.out << served.err;
}

}  // namespace
}  // namespace pptest
