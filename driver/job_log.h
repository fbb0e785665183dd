// The job log in the product folder's log folder. A folder only its owner may write keeps
// one log, "ZOZUVODedaved.log"; a folder every user may write (a shared installation, mode
// 1777) keeps one log for each user, "ZOZUVODedaved.<user>.log". Each log is a new file
// the job makes exclusively, marked at its birth (its first line names the file itself),
// and renamed into place without replacing anything but an earlier log of the user's that
// bears that mark. A job that finds its name held by a live job of the same user, or by
// anything no job of the user made, logs to "...<process id>.log" beside it, and each job
// removes the user's earlier marked logs that no live job holds.
#pragma once
#include <string>

#include "pdev.h"

namespace printbridge {

// Makes this job's log, a new file; null when none can be made or marked (nothing is then
// left), and then the note PbGetLogNote gives says where it would have gone and why.
LogFile OpenJobLog(const std::string& product_folder);

// A write of the job's log failed with `error`: the first such loss is kept for
// PbGetLogLoss, which names the log and the system's reason.
void NoteLogLoss(int error);
// Closes the job's log, noting a loss when what it held could not all be written.
void CloseJobLog(LogFile& log);

// The name of the user's log in a shared log folder: the user's login name when it is a
// plain one, else the user id.
std::string UserLogName();

}  // namespace printbridge
