// What the tests of panel displays and their components share: a component bound
// to its element (TBound), its inputs driven and outputs read (TDrive, Out), its
// element painted into an image whose pixels compare as stored colours, and the
// bytes of element records (ElementBytes.h). Built on the core's test components
// and circuits.
#pragma once

#include <QImage>
#include <QWidget>

#include <memory>

#include "core/BT_Front.h"
#include "frontpanel/FP_Element.h"
#include "platform/Types.h"
#include "testsupport/core/Circuit.h"
#include "testsupport/frontpanel/ElementBytes.h"

// A component and its element tied as the main window ties them, without a sheet:
// linked both ways, its pins laid out, the element's events bound to the component.
template <class C, class E>
struct TBound {
  std::unique_ptr<C> component = MakeObject<C>();
  E element;
  TBound() {
    component->SetPanelElement(&element);
    element.Component = component.get();
    component->BindElementEvents(element);
    component->LayoutPins();
  }
};

// The element as its window paints it (shown or not), one 32-bit pixel per point.
inline QImage RenderElement(TFP_Element& element) {
  QWidget* widget = panel::WidgetOf(&element);
  if (!widget) return {};
  return widget->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// A pixel as the colour a file stores (0x00BBGGRR), to compare with TColor values.
inline TColor Pixel(const QImage& image, int x, int y) {
  const QRgb p = image.pixel(x, y);
  return static_cast<TColor>(qRed(p) | (qGreen(p) << 8) | (qBlue(p) << 16));
}

// Every pixel of the rectangle (right and bottom excluded) has the colour.
inline bool FilledWith(const QImage& image, const TRect& r, TColor color) {
  for (int y = r.Top; y < r.Bottom; ++y)
    for (int x = r.Left; x < r.Right; ++x)
      if (Pixel(image, x, y) != color) return false;
  return true;
}
