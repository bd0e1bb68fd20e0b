// The sheet area of the main window: a scroll area whose viewport paints the
// shown sheet with the canvas in sheet units. Each sheet keeps its own zoom
// and scroll position while another is shown.
#pragma once

#include <QAbstractScrollArea>

#include <map>
#include <memory>

#include "core/Platine.h"

class TSheetView;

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

  // Zoom limits 0.5 .. 20; the sheet's pixel size follows.
  void SetZoom(TPlatine* sheet, double zoom);
  // Fits every (or every selected) object into the visible area; nothing for an empty choice.
  void ZoomToObjects(TPlatine* sheet, bool selectedOnly);
  // Pixels per 254 sheet units.
  static int PixelsPer254(double zoom);
  // The sheet's pixel size at its zoom.
  QSize SheetPixels(TPlatine* sheet);
  // Scroll bars to the state's scroll position, then the state takes what the bars allowed.
  void ApplyScroll(TPlatine* sheet);

  // The cursor of the sheet area, kept as the sheet control's index (0 default, 1 "LUPE").
  int CursorIndex = 0;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void scrollContentsBy(int dx, int dy) override;

 private:
  class TLink;
  void UpdateRanges();
  TPlatine* shown_ = nullptr;
  std::map<TPlatine*, TSheetViewState> states_;
  std::map<TPlatine*, std::unique_ptr<TLink>> links_;
};
