// A printed PDF page as a picture, rendered by pdftoppm (poppler-utils): a test of a
// printout that checks what is on the page skips for a missing peer without it.
#pragma once

#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QString>

#include <filesystem>

inline bool HavePdfToPpm() { return !QStandardPaths::findExecutable("pdftoppm").isEmpty(); }

// The first page of the PDF at `dpi`, rendered beside it; a null image when it fails.
inline QImage RenderPdfPage(const std::filesystem::path& pdf, int dpi) {
  const std::filesystem::path stem = pdf.parent_path() / (pdf.stem().string() + "-page");
  if (QProcess::execute("pdftoppm", {"-r", QString::number(dpi), "-png", "-singlefile",
                                     QString::fromStdString(pdf.string()), QString::fromStdString(stem.string())}) != 0)
    return {};
  return QImage(QString::fromStdString(stem.string() + ".png"));
}
