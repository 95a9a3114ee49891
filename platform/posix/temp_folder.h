// The process's temporary folder and folders of its own made there.
#pragma once

#include <string>
#include <string_view>

namespace plat {

// Where temporary files go, chosen as the C library chooses it: $TMPDIR when it names a folder, else /tmp. A TMPDIR
// that is empty, missing or a file is passed over rather than refused; one that cannot be written is kept, and what
// is made there fails with its reason.
std::string TemporaryFolder();

// A new folder of this process's own (mode 0700) in TemporaryFolder(), named PREFIX-XXXXXX: its path, or empty with
// "DIR: reason" in `why`.
std::string MakeOwnTemporaryFolder(std::string_view prefix, std::string& why);

}  // namespace plat
