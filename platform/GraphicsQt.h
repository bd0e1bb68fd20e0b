// The one place where desktop colours, fonts and bitmaps meet their Qt
// counterparts; for window code and the canvas itself, never for components.
#pragma once

#include <QColor>
#include <QFont>
#include <QIcon>
#include <QImage>

#include <filesystem>

#include "platform/Graphics.h"

QColor ToQColor(TColor color);  // system colours resolved through ColorToRGB
TColor FromQColor(const QColor& color);

// The family that serves a desktop font name ("Arial" -> "Liberation Sans", which
// has the same metrics).
QString FontFamilyFor(std::string_view name);
// pixelHeight follows TFont::Height (negative: character height, positive: cell height).
QFont ToQFont(const TFont& font, int pixelHeight);
inline QFont ToQFont(const TFont& font) { return ToQFont(font, font.Height); }

QImage& BitmapImage(TBitmap& bitmap);
const QImage& BitmapImage(const TBitmap& bitmap);

// Every picture of an icon file that a project or the program folder names (a front panel's
// icon, a compiled program's "ICON.ICO"), read through the opener: Qt gets the bytes, never
// the name, which may lead to a pipe or a device by the time Qt would open it. Null when the
// name leads to no regular file or holds no picture.
QIcon IconFile(const std::filesystem::path& name);
