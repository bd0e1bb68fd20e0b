// Opening a file a user or a project names without waiting on what is no file: opening
// a pipe for reading waits for a writer, and a device need never answer.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>

namespace files {

// Opens `path` (a native path, used as given) with the open(2) `flags` without waiting and
// keeps it only when it is a regular file; what already names no regular file is not opened
// at all, since opening a device acts on it. The descriptor, or -1 with `reason` set to the
// English words the message table knows: "It is a folder", "Not a regular file" or the
// system's English text for errno.
int OpenRegularFile(const std::filesystem::path& path, int flags, std::string& reason);

// Why OpenRegularFile left a name unopened.
enum class TNoRegularFile {
  Folder,
  OtherKind,    // a pipe, a device, a socket
  SystemError,  // errno tells why
};
// The same check and open for a name opened again and again in a circuit's cycle: no words,
// nothing allocated. `mode` is what O_CREAT gives a new file, which is made only where the
// name is free, never through a link that leads nowhere; an existing file that another user
// put into a shared sticky folder is refused to O_CREAT as the kernel refuses it
// (fs.protected_regular). The flags mean what they mean to open(2), O_NOFOLLOW and O_EXCL
// included. The descriptor, or -1 with `why`.
int OpenRegularFile(const char* path, int flags, mode_t mode, TNoRegularFile& why);

// Whether OpenRegularFile would open `path` for reading: asked before handing a name to a
// library that opens the file on a thread of its own, which a pipe would hold for good.
bool IsRegularFile(const std::filesystem::path& path);

// The system's English text for an errno value, whatever the desktop's language.
std::string ErrnoText(int err);

}  // namespace files
