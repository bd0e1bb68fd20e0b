// The library palette: the prototypes of one library file drawn one below the
// other with their names, a help box and, for hardware, an information box; a
// click hands the clicked prototype over as a one-object stream.
#pragma once

#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/Streams.h"
#include "platform/Types.h"

class TBauteil;
class TCanvas;
class TIOBauteil;
class TMakro;
class TReader;

class TBibo final : public QWidget {
 public:
  explicit TBibo(QWidget* parent = nullptr);
  ~TBibo() override;

  double Zoom = 5.0;
  // Per prototype, the palette-unit y at the bottom of its label area.
  std::vector<int> Positions;
  int YCursor = 0;
  // Control width in palette units.
  int UnitWidth = 0;
  std::function<void(TBibo*)> OnDrop;
  std::function<void(TBibo*)> OnInsertMacro;
  // The button that attached a prototype to the mouse is still held: the
  // pointer moved (released false) or the button came up (released true),
  // at a screen point; the palette holds the pointer until then.
  std::function<void(QPoint globalPixel, bool released)> OnDropDrag;
  // Reads a library header and returns its format version.
  std::function<std::uint8_t(TReader&)> OnReadHeader;
  std::vector<std::unique_ptr<TBauteil>> Prototypes;
  // The clicked prototype's object stream; exists only during a click.
  std::unique_ptr<TMemoryStream> Transfer;
  // While set the palette neither paints nor changes its height.
  bool Busy = false;
  bool TextOnly = false;
  std::string FileName;
  TMakro* ClickedMacro = nullptr;
  // What went wrong reading the last file; empty when it read whole.
  std::string LoadError;

  // A missing file gives an empty group; a damaged one keeps what was read before the damage.
  void LoadFile(const std::string& fileName);
  void ReadPrototypes(TStream& stream);
  void Layout();
  void PlacePrototype(TBauteil* prototype);
  void PaintOn(TCanvas& canvas);
  void MouseDown(Qt::MouseButton button, QPoint pixel);
  TBauteil* PrototypeAt(QPoint pixel) const;
  bool HitHelpBox(QPoint pixel) const;
  bool HitInfoBox(QPoint pixel) const;
  // Palette units of a control pixel and back.
  TPoint ToUnits(QPoint pixel) const;
  int ToPixels(int units) const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  int PixelsPer254() const;
  void UpdateHeight();
  void WriteTransfer(TBauteil& prototype);

  bool dropHeld_ = false;
};

// The type name on one line: its first carriage return becomes a blank.
std::string OneLineTypeName(const TIOBauteil& component);
