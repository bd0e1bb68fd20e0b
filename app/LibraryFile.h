// The palette's groups and their library files ("*.bib" in "TAV_BIBO"): the
// table of the 60 groups, reading and writing the prototypes of one group, and
// the manifest that says which classes each shipped library file holds.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class TBauteil;
class TClassRegistry;
class TReader;
class TStream;

// What the group's menu item sits under, and which bitmap its title shows.
enum class TPaletteKind : std::uint8_t { Panel = 0, Logic = 1, Analog = 2, Miscellaneous = 3, Hardware = 4 };

struct TPaletteGroup {
  // German, English, French.
  std::array<const char*, 3> Caption;
  const char* FileName;
  TPaletteKind Kind;
};

constexpr int kPaletteGroupCount = 60;
// Two entries name the same file; no such file is shipped (each class stands in one file).
constexpr const char* kUnshippedLibraryFile = "digital.bib";

const std::array<TPaletteGroup, kPaletteGroupCount>& PaletteGroupTable();
// The caption in a language (0..2); German entry 39 goes through the translation table.
std::string PaletteGroupCaption(int group, int language);

// The five header bytes of a library file; raises EReadError for a file of another
// program or a newer version. Returns the records' format version (byte 3).
std::uint8_t ReadLibraryHeader(TReader& reader);

// Reads the prototypes of a library: header (through readHeader), count, then class
// name and record per object, each read with LoadingLibrary set (the constructor's
// caption stays, no panel element). A stream of at most one byte holds none.
// Raises EReadError or EClassNotFound; the objects read before the error are in `out`.
void ReadLibraryPrototypes(TStream& stream, const std::function<std::uint8_t(TReader&)>& readHeader,
                           std::vector<std::unique_ptr<TBauteil>>& out);

// The bytes of a library file holding `objects` in that order: the program's
// header, the count, class name and record of each.
std::string LibraryFileBytes(const std::vector<TBauteil*>& objects);

// Which classes each shipped library file holds, in palette order: lines "[file]"
// start a group, every other line names a class (a driver by its own class name:
// the file holds it inside a hardware component); "#" starts a comment line. The
// group kNotPlacedGroup names the registered classes no group offers.
struct TLibraryManifestGroup {
  std::string FileName;
  std::vector<std::string> Classes;
};
constexpr const char* kNotPlacedGroup = "-";
// Raises std::runtime_error naming the line for a class outside a group.
std::vector<TLibraryManifestGroup> ReadLibraryManifest(const std::filesystem::path& path);

// Writes every shipped library file of the table into `folder` from the manifest
// (a file without a group holds no object), with the program's registered classes.
// Raises std::runtime_error, before anything is written, for a group of a file
// the table does not ship, a class that is not placeable or stands twice.
void WriteLibraryFiles(const std::filesystem::path& folder, const std::vector<TLibraryManifestGroup>& manifest);

// Classes a user places from the palette: every registered component but the
// base classes, text labels and macros, and every registered driver.
bool IsPlaceableClass(const std::string& name, const TClassRegistry& registry);

// The class a prototype was placed by: a hardware component's driver class, else its own.
std::string PlacedClassName(const TBauteil& prototype);
