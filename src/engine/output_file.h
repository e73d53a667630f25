// Files the user asked the game to write (--state-out, --screenshot, a script's screenshot):
// written so that a failure is never mistaken for success and nothing else at the path is harmed.
#pragma once

#include <string>
#include <string_view>

namespace engine {

// Writes `data` to `path`:
//   - a regular file, or nothing yet: whole or not at all (a temporary file beside it, then a
//     rename), so a full disk never leaves a cut file behind;
//   - a symbolic link: the same, at the file it points to (the link stays a link);
//   - a device or FIFO (/dev/null, /dev/stdout, a pipe): written in place, never replaced;
//   - a folder: refused.
// Every write, the flush and the close are checked. False with the reason in `why`
// ("cannot write PATH: No space left on device").
bool WriteOutputFile(const std::string& path, std::string_view data, std::string* why);

// The reason text for a failed system call: "cannot write PATH: <strerror(err)>".
std::string CannotWrite(const std::string& path, int err);

}  // namespace engine
