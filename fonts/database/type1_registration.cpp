// Registration of Type 1 faces: a scan object reads the header of the AFM or PFM file,
// finds the program beside it and describes the face to the database.
#include "database/font_database.h"
#include "programs/type1/afm_font.h"
#include "programs/type1/pfm_font.h"

namespace zuf {

namespace {

template <class T>
int DescribeType1Face(T& font, const CFS_DualString& path, FS_FACEINFO& face) {
  font.InitTables();
  font.GetInfo(path);
  font.HasFontProgram();
  face.filePath = path;
  const int rc = font.GetFontInfo(&face, 1);
  if (rc != 0) StopScanOnSystemFault({font.GetSystemError(), font.GetSystemErrorPath()});
  return rc;
}

}  // namespace

void CFS_FontDatabase::RegisterType1File(const CFS_DualString& folder, const CFS_DualString& fileName, bool pfm) {
  CFS_DualString path = folder + fileName;
  FS_FACEINFO face;
  int rc;
  try {
    if (pfm) {
      CFS_Type1Pfm font;
      rc = DescribeType1Face(font, path, face);
      face.symbol = rc == 0 && font.Metrics()->charSet == 2 ? 1 : 0;
    } else {
      CFS_Type1Afm font;
      rc = DescribeType1Face(font, path, face);
      int16_t kind = 0, scheme = 0;
      font.Type1EncodingScheme(&kind, &scheme);
      face.symbol = scheme == 8 ? 1 : 0;
    }
  } catch (const FontFileFault&) {
    throw;
  } catch (...) {
    StopScanOnSystemFault(LastFontFileFault());
    rc = FS_ERR_READ;
  }
  if (rc != 0 || face.familyName.IsEmpty()) return;
  if (aliasPass) {
    RegisterAliasFace(fileName, face, 1);
    return;
  }
  RegisterFace(face);
}

}  // namespace zuf
