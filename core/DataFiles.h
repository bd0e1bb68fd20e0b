// Where components find the files they name: the program folder, stored file names
// resolved against it and the project, the folder shared with the panel web server, and
// the help pages beside the program.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

// The program folder components keep their data in: the main window's, else the
// executable's.
std::filesystem::path ProgramFolder();
// A stored file name as a path: a relative name ("DATA\BYTES.TXT") lies in the program
// folder, never in the folder the process was started from; separators and case are
// resolved as by files::ResolvePath.
std::filesystem::path StoredFilePath(std::string_view storedPath);
// The file a component names: looked for as stored, by its name in the project folder
// and in the program's "Data" folder (which wins); a name found nowhere points into "Data".
std::string ResolveDataFile(std::string_view storedPath);
// The file name a library prototype read from a stream keeps. A default in the program
// folder ("Data\Bytes.txt" there) was written where the library was made: while the
// palette's library is read, a stored name that ends in the same folder and file as the
// component's own default becomes that default, in this program's folder. Any other
// name, and every name outside a library, stays as stored.
std::string LibraryDefaultFile(std::string stored, const std::string& ownDefault);
// The characters that file names cannot hold become "_".
std::string MakeValidFileName(std::string_view text);
// The data folder shared with the panel web server, ending in a separator.
std::filesystem::path WebServerDataDir();

// Opens the help page of a help context, "help/<context>.html" in the program folder, when
// it exists; nothing otherwise.
void ShowHelpContext(int helpContext);
