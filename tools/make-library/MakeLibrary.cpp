// Writes the library files of the palette ("*.bib") from the manifest into the
// folder given, with the classes the program registers.
#include <QGuiApplication>

#include <cstdio>
#include <exception>

#include "app/LibraryFile.h"
#include "core/Registration.h"
#include "registry/Families.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: make_library MANIFEST FOLDER\n");
    return 2;
  }
  QGuiApplication app(argc, argv);
  InstallComponentFamilies();
  RegisterBaseClasses(ClassRegistry());
  RegisterCircuitClasses(ClassRegistry());
  RegisterComponentClasses(ClassRegistry());
  try {
    WriteLibraryFiles(argv[2], ReadLibraryManifest(argv[1]));
  } catch (const std::exception& e) {
    std::fprintf(stderr, "make-library: %s\n", e.what());
    return 1;
  }
  return 0;
}
