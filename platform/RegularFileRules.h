// The rules the opener (RegularFile.h) keeps, apart from the files they are kept on, so that
// each can be checked for every case without the machine's own settings.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string_view>

namespace files {

// A creating open that finds a regular file in a folder, with the owners as stat shows them.
struct TStickyFolderOpen {
  mode_t folderMode;
  uid_t folderOwner;
  uid_t fileOwner;
  uid_t opener;  // the effective user
};

// Whether the kernel refuses such an open at the fs.protected_regular setting
// `protectedRegular`: in a sticky folder that others may write into (1: everyone, 2: a group
// too) a file is written only by its owner or the folder's, so that nobody can plant a file
// where another user's program will write. `unmapped` is the id that a user namespace shows
// for an owner it does not map (kernel.overflowuid), none where it maps every id: such an
// owner is nobody's, never the same as another, as the kernel compares the real owners.
bool StickyFolderRefuses(const TStickyFolderOpen& open, int protectedRegular, std::optional<uid_t> unmapped);

// The `unmapped` id above, from the user namespace's id map (the text of /proc/self/uid_map:
// one "inside outside count" line per range of ids) and the id the kernel shows for an owner
// the map does not hold (`overflow`): none where the map holds every id, and none where a line
// holds the overflow id itself, since an owner shown so is then that id's (a container's own
// nobody); an unmapped owner looks the same there and cannot be told from it. A text that is
// no such map counts as a map that holds nothing. Nothing allocated.
std::optional<uid_t> UnmappedOwnerShown(std::string_view map, uid_t overflow);

namespace testing {
// How often another program changed a name between the opener's look-up and its open, so far
// in this process: the chances a race test gave the opener to go wrong.
long OpenerRacesMet();

// The moments between a look-up and the open that follows it, where another program may
// change the name: a race test acts there itself instead of waiting for a thread to hit one.
enum class TOpenerPause {
  BeforeMake,     // a creating open found the name free and is about to make it
  BeforeRelookup, // the name was taken meanwhile and is about to be looked up again
  BeforeOpenByName,  // without /proc: the judged file is about to be opened by its name
};
// Called at each such moment with the name being opened; nullptr: none. Not for threads that
// open files meanwhile: a test sets it, opens, and takes it back.
void SetOpenerPause(void (*pause)(TOpenerPause where, const char* path));
}  // namespace testing

}  // namespace files
