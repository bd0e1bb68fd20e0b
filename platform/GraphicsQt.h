// The one place where desktop colours, fonts and bitmaps meet their Qt
// counterparts; for window code and the canvas itself, never for components.
#pragma once

#include <QColor>
#include <QFont>
#include <QImage>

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
