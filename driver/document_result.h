// What became of the last document the driver started in this process, for a host that
// plays jobs in its own process (PbGetDocumentResult): the job log in the product folder is
// shared by every run and user of that folder, so a host learns its own document's fate
// from the driver and from no file.
#pragma once
#include <cstdint>
#include <string>

namespace printbridge {

// The states PbGetDocumentResult gives.
enum DocumentState : int { kDocumentNone = 0, kDocumentOpen = 1, kDocumentPlaced = 2, kDocumentNotWritten = 3 };

// The PDF library is about to open the document at `path`: its folder is held from now on,
// so the PDF is found where it went even when the folder is moved or replaced meanwhile.
void RecordDocumentOpening(const std::string& path);
// The PDF library opened it: the folder held is kept only when the library holds it too,
// so it is the one the document goes to.
void RecordDocumentOpened();
// The document did not start, or was not put in place: why, in a line.
void RecordDocumentFailed(const std::string& reason);
// The open document's first failure: why, in a line, for the hooks that fail after it.
void RecordDocumentTrouble(const std::string& reason);
// The document is about to be finished and put in place: whether a file is at its name
// now, which the document will replace.
void RecordDocumentClosing();
// The document is in place as the file the PDF library wrote (its device and inode, when
// `known`): where it is now, a path told only while it leads to that very file.
void RecordDocumentPlaced(const std::string& path, bool known, uint64_t device, uint64_t inode);
// A face of the document was replaced by the fallback face: the log's line saying so.
void RecordFaceReplaced(const std::string& line);
// Why the PDF library refuses `path` as a document's file, told as the user can act on it:
// another user's link in a shared sticky folder or file in a sticky folder, a folder missing
// or not writable, an entry that is no file; else the library's `system_reason` (too many
// open files, an input/output error).
std::string WhyOutputRefused(const std::string& path, const std::string& system_reason);
// Copies `text` as the driver's exports hand texts out: cut to `capacity` with the
// terminator (nothing when `out` is null or `capacity` 0); gives the capacity it needs.
size_t CopyExportText(const std::string& text, char* out, size_t capacity);

}  // namespace printbridge
