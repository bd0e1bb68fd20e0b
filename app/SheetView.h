// The sheet area of the main window: a scroll area whose viewport paints the
// shown sheet with the canvas in sheet units and turns the mouse into
// editing: selecting, dragging, wiring, pasting, placing labels, zooming.
// Each sheet keeps its own zoom and scroll position while another is shown.
//
// Points: "viewport" pixels are those of the visible area; "control" pixels
// are those of the whole sheet at its zoom (viewport + scroll position).
#pragma once

#include <QAbstractScrollArea>
#include <QImage>
#include <QPainter>
#include <QRegion>
#include <QTimer>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "core/Platine.h"
#include "core/XorFigures.h"

class TCanvas;

// What the view keeps of every sheet it has shown.
struct TSheetViewState {
  double Zoom = 5.0;
  int ScrollX = 0;
  int ScrollY = 0;
  int TabScrollX = 0;
  int TabScrollY = 0;
};

class TSheetView final : public QAbstractScrollArea {
 public:
  explicit TSheetView(QWidget* parent = nullptr);
  ~TSheetView() override;

  // Attaches the view side to a sheet (its View) so its repaints reach here.
  void Attach(TPlatine* sheet);
  void Detach(TPlatine* sheet);
  void Show(TPlatine* sheet);
  TPlatine* Shown() const { return shown_; }
  TSheetViewState& State(TPlatine* sheet) { return states_[sheet]; }

  // ---- mapping ----
  // Pixels per 254 sheet units.
  static int PixelsPer254(double zoom);
  // The sheet's pixel size at its zoom.
  QSize SheetPixels(TPlatine* sheet);
  // The shown sheet's mapping on a canvas whose device pixels are those of the viewport.
  void SetCanvasMapping(TCanvas& canvas);
  TPoint ScreenToSheet(QPoint viewportPixel);
  QPoint SheetToScreen(TPoint p);
  // Sheet units to control pixels (no scroll).
  TPoint SheetToControl(TPoint p);
  TPoint ControlToSheet(TPoint control);

  // ---- zoom ----
  // Limits 0.5 .. 20; the sheet's pixel size follows.
  void SetZoom(TPlatine* sheet, double zoom);
  // Scrolls so the sheet point comes to the centre of the visible area; OnScrolled.
  void CentreOn(TPlatine* sheet, TPoint sheetPoint);
  void ZoomInAt(QPoint viewportPixel);
  void ZoomOutAt(QPoint viewportPixel);
  void ZoomWheel(bool in, QPoint viewportPixel);
  void ZoomToSheet(TPlatine* sheet);
  // Fits every (or every selected) object into the visible area; nothing for an empty choice.
  void ZoomToObjects(TPlatine* sheet, bool selectedOnly);
  // Ends a zoom rubber band at a viewport point.
  void ZoomToRubberBand(QPoint viewportPixel);
  // Scroll bars to the state's scroll position, then the state takes what the bars allowed.
  void ApplyScroll(TPlatine* sheet);
  // The step of the grid lines in sheet units: 20 x 2^k, the smallest at least 10 pixels apart.
  static int GridStep(double zoom);

  // ---- mouse (viewport pixels) ----
  void MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, QPoint p);
  void MouseMove(Qt::KeyboardModifiers shift, QPoint p);
  void MouseUp(Qt::MouseButton button, Qt::KeyboardModifiers shift, QPoint p);
  void DblClick();
  void SelectAt(QPoint p, Qt::KeyboardModifiers shift, Qt::MouseButton button);
  void WireClick(QPoint p, Qt::MouseButton button);
  void DragTo(QPoint p);
  void UpdateCursor(QPoint p);
  void MoveCrossHair(QPoint p);
  void ShowHintAt(QPoint p);
  void UpdateAutoScroll(QPoint p);
  void AutoScrollTick();
  void ClipCursorToView();
  void ReleaseCursor();
  // The scroll box around the sheet (and the whole area while the sheet is
  // not enabled, as during a run): zoom bands, zoom out, the wire probe.
  void ScrollBoxMouseDown(Qt::MouseButton button, QPoint p);
  void ScrollBoxMouseMove(Qt::KeyboardModifiers shift, QPoint p);
  void ScrollBoxMouseUp(Qt::MouseButton button, QPoint p);
  void WheelOverSheet(int delta, QPoint p);
  // The mouse has left the sheet: its cross-hair, temporary wire line and
  // component hint go (nothing changes while the circuit runs).
  void MouseLeft();

  // The cursor of the sheet area by the sheet control's index (0 default, 1 "LUPE", ...).
  void SetCursorIndex(int index);
  int CursorIndex = 0;
  // False while the circuit runs: the mouse then reaches only the scroll box.
  bool SheetEnabled = true;
  bool SkipNextMouseDown = false;
  enum class TScrollDirection { None, Up, Down, Left, Right };
  TScrollDirection ScrollDirection = TScrollDirection::None;
  // Hints of the object under the mouse go to the main window while this says so.
  std::function<bool()> ComponentHintsEnabled;

  // The sheet's events.
  std::function<void(TPlatine*)> OnScrolled;
  std::function<void(TPlatine*, QPoint globalPos)> OnContextMenu;
  // Empty text: no hint.
  std::function<void(const std::string&)> OnHint;
  // The scroll box's wire probe: the driver of the wire under the mouse, or none.
  std::function<void(TBauteilPin*, QPoint viewportPixel)> OnProbe;

  // The transient figures of the shown sheet.
  TXorOverlay Overlay;
  std::unique_ptr<TSelector> Selector;
  std::unique_ptr<TTempline> Templine;
  std::unique_ptr<TFadenKreuz> CrossHair;
  QTimer AutoScrollTimer;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void scrollContentsBy(int dx, int dy) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  bool viewportEvent(QEvent* event) override;

 private:
  class TLink;
  void UpdateRanges();
  bool OnSheet(QPoint p);
  void FireScrolled();
  void DrawGrid(TCanvas& canvas, TPlatine* sheet);
  void DrawRubberBands(TCanvas& canvas);
  std::unique_ptr<TSelector> NewSelector(TPoint at);
  void FinishSelectionBand(Qt::KeyboardModifiers shift);
  void SetScroll(int x, int y);
  void PaintSheet(QPainter& painter, const QRect& clip);

  // ---- the picture of a running circuit ----
  // While the shown sheet's circuit runs, the sheet is drawn once into an
  // image; the state displays then paint the objects they change into it and
  // only those rectangles reach the screen. Anything else draws it anew.
  struct TPictureKey {
    TPlatine* Sheet = nullptr;
    double Zoom = 0;
    int ScrollX = 0, ScrollY = 0;
    QSize Size;
    bool RunDisplay = false, ShowGrid = false, LineStates = false, ComponentStates = false;
    std::size_t Objects = 0;
    bool operator==(const TPictureKey&) const = default;
  };
  TPictureKey PictureKey();
  void ForgetPicture();
  // Paints into the picture and shows the rectangle of `bounds` (sheet units);
  // false when there is no picture of this sheet to paint into.
  template <class TPaint>
  bool PaintIntoPicture(const TPlatine* sheet, const TRect& bounds, const TPaint& paint);
  void EndPicturePainting();
  // The screen is told about the picture's changes in tiles, each tile once
  // between two paintings: thousands of small rectangles would cost more to
  // collect than to paint.
  void UpdateTiles(const QRect& r);
  std::vector<char> dirtyTiles_;
  QImage picture_;
  TPictureKey pictureKey_;
  bool pictureValid_ = false;
  QPainter picturePainter_;
  std::unique_ptr<TCanvas> pictureCanvas_;

  TPlatine* shown_ = nullptr;
  std::map<TPlatine*, TSheetViewState> states_;
  std::map<TPlatine*, std::unique_ptr<TLink>> links_;
  // 0 none, 1 the sheet, 2 the scroll box: who gets the moves and the release.
  int pressTarget_ = 0;
  QPoint lastMouse_;
  // The cursor before a paste.
  int savedCursor_ = 0;
  // Conversions without painting.
  std::unique_ptr<TCanvas> map_;
};
