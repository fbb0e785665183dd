// The steps that end a job's resources: the document, the glyph table, the open clip,
// a pending bitmap and the job's temporary files.
#pragma once
#include "pdev.h"

namespace printbridge {

// Closes the job's document and clears the device's PDF context; true when the document
// was finished and put at its path.
bool CloseDocument(PDEV* pdev, int open_when_done);
// Ends the job of the device: its document (written and closed), its log and its glyph
// table. Run by the document's end, by surface and device disable and by a new document
// on the same device; true when a document was finished and put at its path.
bool CloseJob(PDEV* pdev);
// Ends the glyph table through outpicker's "EndGlyphTable" when it exports it.
void EndGlyphTable(PDEV* pdev);
// Drops the device's reference to outpicker.
void ReleaseOutpicker(PDEV* pdev);
// Restores the graphics state of a clip left open by a previous hook.
bool EndOpenClip(PDEV* pdev);
// Draws and releases a bitmap held back by the XOR raster operation.
void FlushPendingXorBitmap(PDEV* pdev);
// A path filled while an XOR bitmap waits: the bitmap is drawn clipped to the path (and
// still waits, for the second XOR blit to release it).
bool FillPathOnly(PDEV* pdev, PATHOBJ* path, int modeFlags);
// Removes the job's temporary bitmap files.
void DeleteJobTemporaryFiles(PDEV* pdev);

}  // namespace printbridge
