#pragma once
#include <string>

namespace brevix::windows_e2e {

// Runs a shell command on the Unix side of wine (xdotool, ImageMagick) and waits for it to end.
// Returns its exit status, or -1 when it could not be started or did not end within `timeout_ms`.
int run_unix(const std::string& command, unsigned timeout_ms = 30000);

// The Unix path of a Windows path on wine's drives, for the Unix commands above.
std::string unix_path(const std::wstring& windows_path);

}  // namespace brevix::windows_e2e
