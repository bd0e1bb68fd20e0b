// Writes every picture of the artwork as "<resource>.bmp" or "<name>.bmp" into the folder given,
// with "artwork.qrc" listing them under ":/artwork/".
#include <fstream>
#include <iostream>

#include "frontpanel/artwork/Artwork.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: make_artwork <folder>\n";
    return 2;
  }
  const std::string folder = argv[1];
  std::ofstream qrc(folder + "/artwork.qrc", std::ios::binary);
  qrc << "<RCC>\n  <qresource prefix=\"/artwork\">\n";
  for (const artwork::TPicture& picture : artwork::ArtworkPictures()) {
    const std::string name = artwork::FileName(picture);
    std::ofstream out(folder + "/" + name, std::ios::binary);
    const std::string bytes = artwork::RenderBmp(picture);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) {
      std::cerr << "make_artwork: cannot write " << name << "\n";
      return 1;
    }
    qrc << "    <file>" << name << "</file>\n";
  }
  qrc << "  </qresource>\n</RCC>\n";
  return qrc ? 0 : 1;
}
