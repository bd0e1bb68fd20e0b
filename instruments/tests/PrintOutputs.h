// What the printout tests of the instruments share: pages sent to a PDF file
// instead of a printer, a clipboard that records the size of what it gets, the
// rendering of a PDF page by pdftoppm, and the folder screenshots are saved to.
#pragma once

#include <QDir>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QString>

#include <filesystem>
#include <optional>

#include "TestPaths.h"
#include "core/ui/PrintService.h"
#include "platform/Clipboard.h"
#include "platform/Graphics.h"
#include "testsupport/platform/PdfPage.h"

// Pages go to a PDF file from a printer named "Testdrucker" while it lives.
class FileOutput {
 public:
  explicit FileOutput(std::filesystem::path pdf) : pdf_(std::move(pdf)) {
    printing::SetFileOutput(printing::TFileOutput{pdf_.string(), "Testdrucker"});
  }
  ~FileOutput() { printing::SetFileOutput(std::nullopt); }
  const std::filesystem::path& Pdf() const { return pdf_; }

 private:
  std::filesystem::path pdf_;
};

class RecordingClipboard : public IClipboard {
 public:
  void SetPicture(TMetafile&) override {}
  void SetBitmap(const TBitmap& b) override {
    width = b.Width();
    height = b.Height();
  }
  int width = 0, height = 0;
};

inline QString ShotPath(const char* name) {
  QDir().mkpath(KORVIX_BUILD_DIR "/screenshots");
  return QStringLiteral(KORVIX_BUILD_DIR "/screenshots/") + name;
}
