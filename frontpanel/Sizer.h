// The selection frame of one selected panel element in edit mode: eight handles,
// moving the whole selection in grid steps and resizing its element with a band;
// and the small multi-line hint box shown above the mouse.
#pragma once

#include <QWidget>

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "core/PanelServices.h"

class QRubberBand;

// One entry of a design's element list; selection frames refer to it.
struct ElementCell {
  TFP_Element* Element = nullptr;
};

class TSizer : public QWidget {
 public:
  explicit TSizer(QWidget* parent = nullptr);

  // Client coordinates, (x1, y1, x2, y2) each, handle n at index n - 1.
  std::array<TRect, 8> Handles{};
  TPoint MoveStart{0, 0};
  std::function<void(TSizer*)> OnChange;
  std::function<void(TSizer*)> OnSetMoving;
  std::function<void(TSizer*)> OnResetMoving;
  std::function<void(TSizer*)> MachTransparent;
  // A click the design hands to another element under the mouse (true: taken).
  std::function<bool(TSizer*, QPoint)> OnSelectUnderCursor;
  // Shift-click: the design drops the element from the selection.
  std::function<void(TSizer*)> OnDeselectCell;
  // The mouse buttons and position in the design's coordinates, for its hints.
  std::function<void(TSizer*, Qt::MouseButtons, QPoint)> OnDesignMouseMove;

  bool Sizeable() const { return sizeable_; }
  void SetSizeable(bool value);
  // Frame coordinates.
  TRect Band{0, 0, 0, 0};
  bool BandDrawn = false;
  TPoint SizeStart{0, 0};
  bool SkipNextMouseDown = false;
  bool ShiftSnapping = false;
  bool Moving = false;
  bool OverHandle = false;
  int SizingHandle = 0;
  ElementCell* Cell = nullptr;
  int StepX = 0;
  int StepY = 0;
  TColor Color = 0;

  TFP_Element* Element() const { return Cell ? Cell->Element : nullptr; }
  void LayoutHandles();
  bool HandleUsable(int handle) const;
  // 0 when the point lies on no usable handle.
  int HandleAt(TPoint p) const;
  // The band for the mouse at `p` (frame coordinates) while `SizingHandle` is dragged.
  TRect ComputeBand(TPoint p, bool shiftSnap) const;

  // The mouse handlers; the Qt events come here.
  void SizerMouseDown(Qt::MouseButton button, Qt::KeyboardModifiers mods, TPoint p);
  void SizerMouseMove(Qt::MouseButtons buttons, Qt::KeyboardModifiers mods, TPoint p);
  void SizerMouseUp(Qt::MouseButton button, TPoint p);
  void SizerDblClick();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;

 private:
  void DrawSizingBand(const TRect& band);
  void EraseSizingBand();
  // A point truncated to the grid, unless Ctrl is held.
  static TPoint ToGrid(TPoint p, Qt::KeyboardModifiers mods);
  void FitToElement();

  bool sizeable_ = true;
  QRubberBand* rubber_ = nullptr;
};

class THintBox : public QWidget {
 public:
  explicit THintBox(QWidget* parent = nullptr);
  void SetText(const std::string& text);
  const std::string& Text() const { return text_; }
  const std::vector<std::string>& Lines() const { return lines_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  std::string text_;
  std::vector<std::string> lines_;
  TFont font_;
};
