// File names and folders: the program folder, Windows-style relative names,
// case-insensitive lookup and saves that never leave half a file behind.
#pragma once

#include <filesystem>

namespace files {

// The folder of the running executable (symlinks resolved), unless overridden.
std::filesystem::path ProgramDir();
// Tests give every process its own program folder; an empty path removes the override.
void SetProgramDirOverride(const std::filesystem::path& dir);

}  // namespace files
