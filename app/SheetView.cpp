#include "app/SheetView.h"

#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>
#include <cmath>

#include "core/Makro.h"
#include "platform/Graphics.h"
#include "platform/GraphicsQt.h"
#include "platform/Numeric.h"

class TSheetView::TLink final : public ISheetView {
 public:
  TLink(TSheetView& view, TPlatine* sheet) : view_(view), sheet_(sheet) {}
  bool IsVisible() const override { return view_.shown_ == sheet_ && view_.isVisible(); }
  void InvalidateObject(TBauteil*) override { Repaint(); }
  void RepaintObject(TBauteil*) override { Repaint(); }
  void Update() override {}
  void Repaint() override {
    if (view_.shown_ == sheet_) view_.viewport()->update();
  }
  void PaintLineStates(TIOBauteil*) override { Repaint(); }
  void PaintComponentStates(TIOBauteil*) override { Repaint(); }

 private:
  TSheetView& view_;
  TPlatine* sheet_;
};

TSheetView::TSheetView(QWidget* parent) : QAbstractScrollArea(parent) {
  setObjectName(QStringLiteral("PlatineScrollbox"));
  setFrameShape(QFrame::StyledPanel);
  viewport()->setAutoFillBackground(false);
  horizontalScrollBar()->setSingleStep(20);
  verticalScrollBar()->setSingleStep(20);
}

// The sheets are gone by now (the main window detaches or frees them first).
TSheetView::~TSheetView() = default;

void TSheetView::Attach(TPlatine* sheet) {
  auto& link = links_[sheet];
  if (!link) link = std::make_unique<TLink>(*this, sheet);
  sheet->View = link.get();
  states_[sheet];
}

void TSheetView::Detach(TPlatine* sheet) {
  if (auto it = links_.find(sheet); it != links_.end()) {
    if (sheet->View == it->second.get()) sheet->View = nullptr;
    links_.erase(it);
  }
  states_.erase(sheet);
  if (shown_ == sheet) shown_ = nullptr;
}

void TSheetView::Show(TPlatine* sheet) {
  shown_ = sheet;
  if (sheet) Attach(sheet);
  UpdateRanges();
  if (sheet) ApplyScroll(sheet);
  viewport()->update();
}

int TSheetView::PixelsPer254(double zoom) { return static_cast<int>(DelphiRound(static_cast<Extended>(zoom) * 16)); }

QSize TSheetView::SheetPixels(TPlatine* sheet) {
  const int f = PixelsPer254(State(sheet).Zoom);
  return {static_cast<int>(static_cast<long long>(sheet->SheetWidth) * f / 254),
          static_cast<int>(static_cast<long long>(sheet->SheetHeight) * f / 254)};
}

void TSheetView::SetZoom(TPlatine* sheet, double zoom) {
  State(sheet).Zoom = std::clamp(zoom, 0.5, 20.0);
  if (sheet == shown_) UpdateRanges();
}

void TSheetView::ZoomToObjects(TPlatine* sheet, bool selectedOnly) {
  if (sheet->Objects.empty() || (selectedOnly && !sheet->HasSelection())) return;
  const TRect r = sheet->GetObjectsBounds(selectedOnly);
  TSheetViewState& st = State(sheet);
  const double f = PixelsPer254(st.Zoom) / 254.0;
  const double w = std::max(1.0, r.Width() * f), h = std::max(1.0, r.Height() * f);
  const double vw = std::max(60, viewport()->width()), vh = std::max(60, viewport()->height());
  SetZoom(sheet, std::min((vw - 30) / w, (vh - 30) / h) * st.Zoom);
  const double nf = PixelsPer254(st.Zoom) / 254.0;
  st.ScrollX = std::max(0, static_cast<int>((r.Left + r.Right) / 2.0 * nf - vw / 2));
  st.ScrollY = std::max(0, static_cast<int>((r.Top + r.Bottom) / 2.0 * nf - vh / 2));
  if (sheet == shown_) ApplyScroll(sheet);
}

void TSheetView::ApplyScroll(TPlatine* sheet) {
  TSheetViewState& st = State(sheet);
  if (sheet != shown_) return;
  UpdateRanges();
  // Moving one bar reports both positions back into the state.
  const int x = st.ScrollX, y = st.ScrollY;
  horizontalScrollBar()->setValue(x);
  verticalScrollBar()->setValue(y);
  st.ScrollX = horizontalScrollBar()->value();
  st.ScrollY = verticalScrollBar()->value();
  viewport()->update();
}

void TSheetView::UpdateRanges() {
  if (!shown_) {
    horizontalScrollBar()->setRange(0, 0);
    verticalScrollBar()->setRange(0, 0);
    return;
  }
  const QSize px = SheetPixels(shown_);
  horizontalScrollBar()->setPageStep(viewport()->width());
  verticalScrollBar()->setPageStep(viewport()->height());
  horizontalScrollBar()->setRange(0, std::max(0, px.width() - viewport()->width()));
  verticalScrollBar()->setRange(0, std::max(0, px.height() - viewport()->height()));
}

void TSheetView::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  UpdateRanges();
}

void TSheetView::scrollContentsBy(int, int) {
  if (shown_) {
    TSheetViewState& st = State(shown_);
    st.ScrollX = horizontalScrollBar()->value();
    st.ScrollY = verticalScrollBar()->value();
  }
  viewport()->update();
}

void TSheetView::paintEvent(QPaintEvent*) {
  QPainter painter(viewport());
  // The sheet colour of the logical palette: (255, 255, 246).
  painter.fillRect(viewport()->rect(), QColor(255, 255, 246));
  if (!shown_) return;
  TSheetViewState& st = State(shown_);
  const int f = PixelsPer254(st.Zoom);
  const QSize px = SheetPixels(shown_);
  // Outside the sheet.
  painter.fillRect(QRect(px.width() - st.ScrollX, 0, viewport()->width(), viewport()->height()), QColor(230, 230, 230));
  painter.fillRect(QRect(0, px.height() - st.ScrollY, viewport()->width(), viewport()->height()),
                   QColor(230, 230, 230));
  if (shown_->Top()->ShowGrid && shown_->Grid > 0) {
    // Grid points, thinned out so they stay at least 8 pixels apart.
    const int g = shown_->Grid * std::max(1, static_cast<int>(std::ceil(8.0 * 254 / (f * shown_->Grid))));
    const auto dev = [&](int v, int scroll) { return static_cast<int>(static_cast<long long>(v) * f / 254) - scroll; };
    const int x0 = st.ScrollX * 254 / std::max(1, f) / g * g, y0 = st.ScrollY * 254 / std::max(1, f) / g * g;
    const int x1 = std::min(shown_->SheetWidth, (st.ScrollX + viewport()->width()) * 254 / std::max(1, f));
    const int y1 = std::min(shown_->SheetHeight, (st.ScrollY + viewport()->height()) * 254 / std::max(1, f));
    painter.setPen(QColor(190, 190, 190));
    for (int x = x0; x <= x1; x += g)
      for (int y = y0; y <= y1; y += g) painter.drawPoint(dev(x, st.ScrollX), dev(y, st.ScrollY));
  }
  TCanvas canvas(&painter);
  canvas.SetMapMode(mmAnisotropic);
  canvas.SetWindowExt(254, 254);
  canvas.SetViewportExt(f, f);
  canvas.SetWindowOrg(0, 0);
  canvas.SetViewportOrg(-st.ScrollX, -st.ScrollY);
  for (TBauteil* o : shown_->Objects) o->Paint(canvas);
}
