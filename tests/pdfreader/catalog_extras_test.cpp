// The catalog's interactive form and name dictionary as a source is opened, what the
// names bring into every page's copy, and form fields carried into an assembled document.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "dest_file.h"
#include "foliant_page.h"
#include "pdf_check.h"
#include "process.h"
#include "reader_fixtures.h"
#include "source_file.h"

namespace {

using FOLIANT::CSourFile;
using FOLIANT::ObjectId;
using pptest::NumberedObject;

// A one-page file whose catalog (object 1) ends with `catalog_extra`, plus `more`.
std::string OnePage(const std::string& catalog_extra, std::vector<NumberedObject> more = {}) {
  // Page 3 reaches form XObject 30 through its resources, so every copy of the page holds at least
  // that one object besides whatever the catalog's names add.
  std::vector<NumberedObject> objects{
      {1, 0, "<< /Type /Catalog /Pages 2 0 R " + catalog_extra + " >>"},
      {2, 0, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"},
      {3, 0, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Resources << /XObject << /X 30 0 R >> >> >>"},
      {30, 0, "<< /Type /XObject /Subtype /Form /BBox [0 0 1 1] /Length 0 >>\nstream\n\nendstream"},
  };
  // The extra objects follow the four fixed ones; kFormObjects (5 to 11) and kNameObjects (20 to
  // 24) keep their numbers apart from 1, 2, 3 and 30.
  objects.insert(objects.end(), more.begin(), more.end());
  return pptest::BuildNumberedPdf(objects);
}

// Field 5 has widget 6 as its kid on page 3, object 7 is field and widget in one, 8 is the font
// /DR names, 9 is a bare fields array, 10 an /AcroForm dictionary kept as its own object, and 11
// does not parse because its array is never closed.
const std::vector<NumberedObject> kFormObjects{
    {5, 0, "<< /FT /Tx /T (name) /Kids [6 0 R] >>"},
    {6, 0, "<< /Type /Annot /Subtype /Widget /Parent 5 0 R /P 3 0 R /Rect [10 10 90 30] >>"},
    {7, 0, "<< /FT /Tx /T (city) /Type /Annot /Subtype /Widget /P 3 0 R /Rect [10 40 90 60] >>"},
    {8, 0, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"},
    {9, 0, "[5 0 R 7 0 R]"},
    {10, 0, "<< /Fields 9 0 R /DR << /Font << /Helv 8 0 R >> >> >>"},
    {11, 0, "<< /Fields [ >>"},
};

// One row: the text added to the catalog, the field ids the form should list, and whether /Helv
// should resolve to font 8 0; name becomes the test's suffix.
struct FormCase {
  const char* name;
  std::string catalog;
  std::vector<ObjectId> fields;
  bool helv;
};

class CatalogFormTest : public ::testing::TestWithParam<FormCase> {};

// A form or name dictionary that is not one (of the wrong type, or an object that does not
// parse) counts as absent: placing a page needs neither, so the file still opens.
TEST_P(CatalogFormTest, FieldsAndFontsAreReadFromDirectOrIndirectForms) {
  const FormCase& c = GetParam();
  CSourFile source("");
  // OpenData parses the file from memory; 0 means the source opened even when the form or names
  // were rejected.
  ASSERT_EQ(source.OpenData(OnePage(c.catalog, kFormObjects)), 0);
  EXPECT_EQ(source.form().fields, c.fields);
  const auto helv = source.form().fonts.find("Helv");
  // A missing /Helv entry compares as false here, so a row expecting no font passes only if the
  // map lacks /Helv or maps it elsewhere.
  EXPECT_EQ(helv != source.form().fonts.end() && helv->second == (ObjectId{8, 0}), c.helv);
  // No row has a name dictionary that is one.
  EXPECT_FALSE(source.names().has_dests);
  // In the NamesArrayObject row /Names points at array 9, which is refused, so nothing is
  // collected from it.
  EXPECT_TRUE(source.names().references.empty());
  EXPECT_EQ(source.pages().size(), 1u);
}

// Direct and indirect forms give the same fields; a missing or unparsable object, a plain integer
// and an array in either spelling all leave the form empty. NamesArrayObject shows that a bad
// /Names does not take a good /AcroForm down with it.
INSTANTIATE_TEST_SUITE_P(
    Catalogs, CatalogFormTest,
    ::testing::Values(
        FormCase{"Direct", "/AcroForm << /Fields [5 0 R 7 0 R] /DR << /Font << /Helv 8 0 R >> >> >>",
                 {{5, 0}, {7, 0}}, true},
        FormCase{"IndirectWithIndirectFields", "/AcroForm 10 0 R", {{5, 0}, {7, 0}}, true},
        FormCase{"Absent", "", {}, false},
        FormCase{"MissingObject", "/AcroForm 40 0 R", {}, false},
        FormCase{"UnparsableObject", "/AcroForm 11 0 R", {}, false},
        FormCase{"NotADictionary", "/AcroForm 5", {}, false},
        FormCase{"DirectArray", "/AcroForm [5 0 R 7 0 R]", {}, false},
        FormCase{"ArrayObject", "/AcroForm 9 0 R", {}, false},
        FormCase{"NamesNotADictionary", "/Names [1 2]", {}, false},
        FormCase{"NamesArrayObject", "/Names 9 0 R /AcroForm 10 0 R", {{5, 0}, {7, 0}}, true},
        FormCase{"NamesUnparsableObject", "/Names 11 0 R", {}, false}),
    [](const ::testing::TestParamInfo<FormCase>& info) { return std::string(info.param.name); });

// /Names with its /Dests tree, a script, a page, a missing object and a nested array.
const char kNames[] = "/Names << /Dests 20 0 R /JavaScript 21 0 R /Odd [3 0 R 22 0 R 24 0 R] >>";
// 20 is the /Dests tree naming page 3, 21 a /JavaScript tree whose one value is action 23, 24 a
// plain dictionary; 22 does not exist.
const std::vector<NumberedObject> kNameObjects{
    {20, 0, "<< /Names [(intro) [3 0 R /Fit]] >>"},
    {21, 0, "<< /Names [(init) 23 0 R] >>"},
    {23, 0, "<< /S /JavaScript /JS (app.alert\\(1\\)) >>"},
    {24, 0, "<< /Note (kept) >>"},
};

TEST(CatalogNamesTest, ReferencesOtherThanDestsAndPagesAreKept) {
  CSourFile source("");
  ASSERT_EQ(source.OpenData(OnePage(kNames, kNameObjects)), 0);
  EXPECT_TRUE(source.names().has_dests);
  EXPECT_EQ(source.names().dests, (ObjectId{20, 0}));
  // 3 0 is the page, 22 0 is missing.
  const std::set<ObjectId> expected{{21, 0}, {24, 0}};
  // Only objects that reach no page and exist are collected: 21 through /JavaScript and 24 through
  // /Odd, while /Dests is recorded apart in dests.
  EXPECT_EQ(source.names().references, expected);
}

TEST(CatalogNamesTest, EveryPageCopyCarriesTheNamedObjectsWithoutFollowingThem) {
  pptest::TempDir dir;
  FOLIANT::CFoliantPage reader(pptest::WriteFileBytes(dir, "names.pdf", OnePage(kNames, kNameObjects)).c_str());
  ASSERT_EQ(reader.init(), 0);
  ASSERT_EQ(reader.setPageNo(1), 0);
  ASSERT_EQ(reader.setStartObjNo(100), 0);
  // 21 -> 100, 24 -> 101, the page's form 30 -> 102; 23 is not followed.
  ASSERT_EQ(reader.size(), 3u);
  // Named objects are copied without their own references being followed, so the reference to 23
  // inside 21 reads as null.
  EXPECT_EQ(reader.at({100, 0}), "<</Names [(init) null]>>\n");
  EXPECT_EQ(reader.at({101, 0}), "<</Note (kept)>>\n");
  EXPECT_NE(reader.at({102, 0}).find("/Subtype /Form"), std::string::npos);
}

TEST(CatalogNamesTest, AnObjectThePageReachesIsFollowedEvenWhenNamed) {
  pptest::TempDir dir;
  auto objects = kNameObjects;
  // Form 31 reaches object 21 through its /Resources, so 21 is now a dependency of the page and
  // not only a named object.
  objects.push_back({31, 0, "<< /Length 0 /Resources << /Script 21 0 R >> >>\nstream\n\nendstream"});
  std::string pdf = OnePage(kNames, objects);
  // The page's form names object 21 through its resources.
  const std::string from = "/X 30 0 R";
  // The page now reaches form 31 in place of 30; object 30 stays in the file but is no longer
  // copied.
  pdf.replace(pdf.find(from), from.size(), "/X 31 0 R");
  FOLIANT::CFoliantPage reader(pptest::WriteFileBytes(dir, "reached.pdf", pdf).c_str());
  ASSERT_EQ(reader.init(), 0);
  ASSERT_EQ(reader.setPageNo(1), 0);
  ASSERT_EQ(reader.setStartObjNo(100), 0);
  // 21 -> 100, 23 -> 101, 24 -> 102, 31 -> 103.
  ASSERT_EQ(reader.size(), 4u);
  // Because the page reaches 21, its references are followed and rewritten to new numbers instead
  // of null.
  EXPECT_EQ(reader.at({100, 0}), "<</Names [(init) 101 0 R]>>\n");
  EXPECT_NE(reader.at({101, 0}).find("/JavaScript"), std::string::npos);
}

TEST(CatalogNamesTest, NamedObjectsStayOutOfAnAssembledDocument) {
  pptest::TempDir dir;
  FOLIANT::CDestFile dest;
  int index = -1;
  ASSERT_EQ(dest.AddSource(pptest::WriteFileBytes(dir, "names.pdf", OnePage(kNames, kNameObjects)), index), 0);
  ASSERT_EQ(dest.WritePage(index, 1), 0);
  ASSERT_EQ(dest.Finish(), 0);
  EXPECT_NE(dest.text().find("/Subtype /Form"), std::string::npos);
  // The named objects' strings must not appear although the page's form does: the assembled
  // document takes what the page needs and leaves out the source's names.
  EXPECT_EQ(dest.text().find("(init)"), std::string::npos);
  EXPECT_EQ(dest.text().find("(kept)"), std::string::npos);
}

TEST(CatalogFormCopyTest, FieldsWrittenWithThePageFormTheOutputsAcroForm) {
  pptest::TempDir dir;
  const std::string source =
      pptest::WriteFileBytes(dir, "form.pdf", OnePage("/AcroForm << /Fields [5 0 R 7 0 R] >>", kFormObjects));
  FOLIANT::CDestFile dest;
  int index = -1;
  ASSERT_EQ(dest.AddSource(source, index), 0);
  ASSERT_EQ(dest.WritePage(index, 1), 0);
  CSourFile fields("");
  // The same bytes are opened again only to learn the field ids in the source's numbering, which
  // AddFormField takes along with the source index.
  ASSERT_EQ(fields.OpenData(OnePage("/AcroForm << /Fields [5 0 R 7 0 R] >>", kFormObjects)), 0);
  for (const ObjectId& field : fields.form().fields) EXPECT_EQ(dest.AddFormField(index, field), 0);
  // Adding field 5 a second time still returns 0; the script's count of 2 checks it is not listed
  // twice.
  EXPECT_EQ(dest.AddFormField(index, {5, 0}), 0);  // listed once
  ASSERT_EQ(dest.Finish(), 0);
  const std::string out = pptest::WriteFileBytes(dir, "out.pdf", dest.text());
  pptest::ExpectValidPdf(out);
  // pikepdf checks the output's /AcroForm: the field count, both titles, that each widget's /P is
  // the output's first page and that the kid's /Parent is its field after renumbering.
  const auto r = pptest::RunCommand(
      {"/usr/bin/python3", "-c",
       "import pikepdf,sys\npdf=pikepdf.open(sys.argv[1])\nf=pdf.Root.AcroForm.Fields\n"
       "page=pdf.pages[0].obj.objgen\n"
       "print(len(f), str(f[0].T), str(f[1].T), f[0].Kids[0].P.objgen==page, f[1].P.objgen==page,"
       " f[0].Kids[0].Parent.objgen==f[0].objgen)",
       out});
  EXPECT_EQ(r.out, "2 name city True True True\n") << r.err;
}

}  // namespace
