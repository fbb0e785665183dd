// Registration of Type 1 faces: a scan object reads the header of the AFM or PFM file,
// finds the program beside it and describes the face to the database.
#include "database/font_database.h"
#include "programs/type1/afm_font.h"

namespace zuf {

void CFS_FontDatabase::RegisterType1File(const CFS_DualString& folder, const CFS_DualString& fileName, bool pfm) {
  if (pfm) return;  // PFM faces are registered once their class exists
  CFS_Type1Afm font;
  FS_FACEINFO face;
  int rc;
  try {
    font.InitTables();
    CFS_DualString path = folder + fileName;
    font.GetInfo(path);
    font.HasFontProgram();
    face.fontType = FS_RECORD_TYPE1_AFM;
    face.filePath = path;
    rc = font.GetFontInfo(&face, 1);
  } catch (...) {
    rc = FS_ERR_READ;
  }
  if (rc != 0 || face.familyName.IsEmpty()) return;
  int16_t kind = 0, scheme = 0;
  font.Type1EncodingScheme(&kind, &scheme);
  face.symbol = scheme == 8 ? 1 : 0;
  if (aliasPass) {
    RegisterAliasFace(fileName, face, 1);
    return;
  }
  RegisterFace(face);
}

}  // namespace zuf
