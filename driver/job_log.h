// The job log in the product folder's log folder. A folder only its owner may write keeps
// one log, "ZOZUVODedaved.log"; a folder every user may write (a shared installation, mode
// 1777) keeps one log for each user, "ZOZUVODedaved.<user>.log". Either way a job that
// finds its log held by a live job of the same user writes "...<process id>.log" beside
// it, and each job removes the user's earlier logs that no live job holds.
#pragma once
#include <string>

#include "pdev.h"

namespace printbridge {

// Opens this job's log, created or truncated; null when none can be written, and then
// the note PbGetLogNote gives says where it would have gone and why.
LogFile OpenJobLog(const std::string& product_folder);

// The name of the user's log in a shared log folder: the user's login name when it is a
// plain one, else the user id.
std::string UserLogName();

}  // namespace printbridge
