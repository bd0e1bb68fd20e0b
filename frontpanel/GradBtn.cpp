/*
 * Draws a button with a gradient face and turns mouse and key input into clicks. The event
 * handlers change the colours and the released_ flag and ask for a repaint; paintEvent then has
 * PaintFace lay gradient, frame and caption into face_ and copies that image to the widget. With
 * SwapColors set, a left press exchanges the two gradient colours, and the release exchanges them
 * back, through Click over the button or through ShowReleased elsewhere. With BisteKnopf set,
 * presses and clicks change nothing here and the look is left to the owner.
 */
#include "frontpanel/GradBtn.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <cmath>

#include "frontpanel/FP_Element.h"
#include "platform/GraphicsQt.h"
#include "platform/Keys.h"
#include "platform/StringList.h"

namespace {

// a * b / c with a 64-bit product, truncating toward zero.
int MulDiv(std::int64_t a, std::int64_t b, std::int64_t c) { return static_cast<int>(a * b / c); }

// Step i of n from b to e, channel by channel on the raw bytes.
TColor Step(TColor b, TColor e, int i, int n) {
  // The differences may be negative, so a channel can fall as well as rise. From 0x800000 to
  // 0xFFFF00, step 6 of 12 gives a middle byte of 6 * 255 / 12 = 127 and a high byte of 128 + 6 *
  // 127 / 12 = 191. Step n gives e exactly; n must not be zero.
  const int br = GetRValue(b), bg = GetGValue(b), bb = GetBValue(b);
  return RGBColor(br + MulDiv(i, GetRValue(e) - br, n), bg + MulDiv(i, GetGValue(e) - bg, n),
                  bb + MulDiv(i, GetBValue(e) - bb, n));
}

int MouseButton(Qt::MouseButton b) { return b == Qt::LeftButton ? 1 : b == Qt::RightButton ? 2 : 3; }

}  // namespace

TGradBtn::TGradBtn(QWidget* parent) : QWidget(parent) {
  resize(75, 25);
  Font.Color = 0x000000;
  setFocusPolicy(Qt::StrongFocus);
  // Qt does not clear the background first, so the painting has to cover the whole widget.
  setAttribute(Qt::WA_OpaquePaintEvent);
  // A double-click's second press presses the button again, as a single click
  // does; the double-click event follows its release.
  panel::PassDoubleClicks(*this, [this] {
    if (OnDblClick) OnDblClick();
  });
}

void TGradBtn::SetBtnFrameSize(int value) {
  // At 75 by 25 pixels the limit is min(37, 12) - 5 = 7. A larger value is dropped, not clamped,
  // so the button needs its size before its frame.
  if (value == frameSize_ || value > std::min(width() / 2, height() / 2) - 5) return;
  frameSize_ = value;
  update();
}

void TGradBtn::SetCaption(const std::string& caption) {
  caption_ = caption;
  update();
}

// The index counts bytes of the stripped text: "Save && E&xit" gives "Save & Exit" and 8, the x.
// Of several single marks the last one counts, and an "&" at the very end stays as text.
std::string TGradBtn::StripAccelerators(const std::string& caption, int* accelerator) {
  std::string out;
  if (accelerator) *accelerator = -1;
  for (std::size_t i = 0; i < caption.size(); ++i) {
    if (caption[i] == '&' && i + 1 < caption.size()) {
      if (caption[i + 1] == '&') {
        out += '&';
        ++i;
      } else if (accelerator) {
        *accelerator = static_cast<int>(out.size());
      }
      continue;
    }
    out += caption[i];
  }
  return out;
}

// Exchanges the stored colours themselves, so BeginColor and EndColor also report them exchanged
// while the button is held down.
void TGradBtn::Swap() { std::swap(beginColor_, endColor_); }

// Leaves released_ to the callers, which need different values: a mouse press clears it, a switch
// turned on sets it.
void TGradBtn::ShowPressed() {
  if (SwapColors) Swap();
  update();
}

void TGradBtn::ShowReleased() {
  if (released_) return;
  if (SwapColors) Swap();
  released_ = true;
  update();
}

void TGradBtn::SetSwitchState(bool on) {
  // With SwapColors off this is the only exchange, so repeating a state leaves the colours alone.
  if (on != latched_) Swap();
  latched_ = on;
  if (on) ShowPressed();
  else ShowReleased();
  // Here the flag only selects the frame: PaintFace puts the shadow colour at the top left when it
  // is set, the highlight when it is not.
  released_ = on;
}

// After a mouse press the swap here undoes the one in ShowPressed, and clicked_ tells
// mouseReleaseEvent so. OnClick must leave the button alive, because that handler still reads its
// members.
void TGradBtn::Click() {
  if (BisteKnopf) return;
  clicked_ = true;
  if (SwapColors) Swap();
  released_ = true;
  update();
  // Lets the new look be painted before OnClick, which may take long; user input stays queued
  // meanwhile.
  QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  if (OnClick) OnClick();
}

bool TGradBtn::DialogChar(char key) {
  int accelerator = -1;
  const std::string stripped = StripAccelerators(caption_, &accelerator);
  if (accelerator < 0 || !isEnabled()) return false;
  if (LowerChar(stripped[static_cast<std::size_t>(accelerator)]) != LowerChar(key)) return false;
  Click();
  return true;
}

// ---- painting ----

void TGradBtn::PaintGradient(TCanvas& c, int w, int h) {
  const TColor b = beginColor_, e = endColor_;
  c.Pen.Style = psClear;
  c.Brush.Style = bsSolid;
  auto fill = [&](int l, int t, int r, int btm, TColor colour) {
    c.Brush.Color = colour;
    c.FillRect({l, t, r, btm});
  };
  switch (gradientStyle_) {
    case gsHorizontal:
      // Neighbouring strips share an edge, so there are no gaps. At width 75, strip 3 runs from 3
      // * 75 / 256 = 0 to 4 * 75 / 256 = 1, while strips 0 to 2 are empty.
      for (int i = 0; i < 256; ++i) fill(MulDiv(i, w, 256), 0, MulDiv(i + 1, w, 256), h, Step(b, e, i, 255));
      break;
    case gsVertical:
      for (int i = 0; i < 256; ++i) fill(0, MulDiv(i, h, 256), w, MulDiv(i + 1, h, 256), Step(b, e, i, 255));
      break;
    case gsElliptic: {
      // The outer ellipse reaches a third beyond each side so that it also covers the corners; at
      // width 75 it runs from -25 to 100.
      const int x0 = -(w / 3), x1 = w + w / 3, y0 = -(h / 3), y1 = h + h / 3;
      for (int i = 0; i <= 50; ++i) {
        const int t = (x1 - x0) * i / 100, u = (y1 - y0) * i / 100;
        c.Brush.Color = Step(b, e, i, 50);
        // The innermost box may be a single pixel, which an ellipse would not cover.
        if (x1 - t - (x0 + t) <= 1 || y1 - u - (y0 + u) <= 1) c.FillRect({x0 + t, y0 + u, x1 - t, y1 - u});
        else c.Ellipse(x0 + t, y0 + u, x1 - t, y1 - u);
      }
      break;
    }
    case gsRectangle: {
      // The 2 extra pixels offset the truncation. At width 75 the first right edge is 76, where 75
      // would give 74 and miss the last column; the last box runs from 37 to 39 instead of being
      // empty.
      double l = 0, r = w + 2, t = 0, btm = h + 2;
      const double dx = w / 2.0 / 255, dy = h / 2.0 / 255;
      for (int i = 0; i < 256; ++i) {
        l += dx, t += dy, r -= dx, btm -= dy;
        fill(static_cast<int>(std::trunc(l)), static_cast<int>(std::trunc(t)), static_cast<int>(std::trunc(r)),
             static_cast<int>(std::trunc(btm)), Step(b, e, i, 255));
      }
      break;
    }
    case gsVertCenter:
    case gsHorizCenter: {
      const bool rows = gradientStyle_ == gsVertCenter;
      const int span = rows ? h : w, half = span / 2;
      // A button one pixel thin has no middle to run to.
      if (half == 0) {
        // Step would divide by half, which is zero here.
        fill(0, 0, w, h, b);
        break;
      }
      for (int i = 0; i <= half; ++i) {
        const TColor colour = Step(b, e, i, half);
        if (rows) {
          fill(0, i, w, i + 1, colour);
          fill(0, h - 1 - i, w, h - i, colour);
        } else {
          fill(i, 0, i + 1, h, colour);
          fill(w - 1 - i, 0, w - i, h, colour);
        }
      }
      break;
    }
  }
  c.Pen.Style = psSolid;
}

void TGradBtn::PaintCaption(TCanvas& c, int w, int h, int a) {
  int accelerator = -1;
  const std::string text = StripAccelerators(caption_, &accelerator);
  c.Font = Font;
  const int tw = c.TextWidth(text), th = c.TextHeight(text);
  const int left = justification_ == jLeft ? 2 : justification_ == jCenter ? (w - tw) / 2 : w - tw - 2;
  const int top = (h - th) / 2;
  c.Brush.Style = bsClear;
  auto copy = [&](TColor colour, int d) {
    // Set again for each copy, since the underline below stays in the canvas font.
    c.Font = Font;
    c.Font.Color = colour;
    c.TextOut(left + a + d, top + a + d, text);
    if (accelerator < 0) return;
    const std::size_t at = static_cast<std::size_t>(accelerator);
    // Takes in the UTF-8 continuation bytes, so that a multi-byte accelerator is underlined whole.
    std::size_t len = 1;
    while (at + len < text.size() && (static_cast<unsigned char>(text[at + len]) & 0xC0) == 0x80) ++len;
    const int x = left + a + d + c.TextWidth(text.substr(0, at));
    c.Font.Style |= fsUnderline;
    c.TextOut(x, top + a + d, text.substr(at, len));
  };
  const bool heavy = shadeType_ == stHeavy;
  // A disabled caption is inset whatever its style. The offset copies come first, so that the
  // caption proper lies on top.
  const TTextStyle style = isEnabled() ? textStyle_ : tsInset;
  if (style == tsRaised) {
    copy(txtHilite_, -1);
    if (heavy) copy(txtShadow_, 1);
    copy(Font.Color, 0);
  } else if (style == tsInset) {
    if (heavy) copy(txtShadow_, -1);
    copy(txtHilite_, 1);
    copy(isEnabled() ? Font.Color : disabledColor_, 0);
  } else {
    copy(Font.Color, 0);
  }
  c.Brush.Style = bsSolid;
}

void TGradBtn::PaintFace(TCanvas& c, int w, int h) {
  PaintGradient(c, w, h);
  const TColor topLeft = released_ ? btnShadow_ : btnHilite_;
  const TColor bottomRight = released_ ? btnHilite_ : btnShadow_;
  c.Pen.Width = 1;
  c.Pen.Style = psSolid;
  for (int k = 0; k < frameSize_; ++k) {
    const int l = k, t = k, r = w - 1 - k, b = h - 1 - k;
    c.Pen.Color = topLeft;
    c.MoveTo(l, b);
    c.LineTo(l, t);
    c.LineTo(r, t);
    c.Pen.Color = bottomRight;
    c.LineTo(r, b);
    c.LineTo(l - 1, b);
  }
  PaintCaption(c, w, h, released_ ? 0 : -1);
  if (ShowFocus && hasFocus()) {
    c.Brush.Color = 0x000000;
    c.FrameRect({2, 2, w - 2, h - 2});
  }
}

void TGradBtn::paintEvent(QPaintEvent*) {
  const int w = width(), h = height();
  if (w <= 0 || h <= 0) return;
  face_.SetSize(w, h);
  PaintFace(face_.Canvas(), w, h);
  QPainter painter(this);
  painter.drawImage(0, 0, BitmapImage(face_));
  // The owner's focus mark would lie under the button, which covers it.
  if (parentWidget() && parentWidget()->hasFocus()) {
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(255, 0, 0));
    const QPoint mark[] = {{3, 0}, {5, 5}, {0, 3}};
    painter.drawPolygon(mark, 3);
  }
}

// ---- input ----

void TGradBtn::mousePressEvent(QMouseEvent* event) {
  const QPoint p = event->position().toPoint();
  // Comes before the checks, so the owner also hears of other buttons and of presses on a passive
  // button.
  if (OnMouseDown) OnMouseDown(MouseButton(event->button()), ShiftStateFromQt(event->modifiers(), event->buttons()), p.x(), p.y());
  if (BisteKnopf || event->button() != Qt::LeftButton || !released_) return;
  released_ = false;
  ShowPressed();
}

void TGradBtn::mouseReleaseEvent(QMouseEvent* event) {
  const QPoint p = event->position().toPoint();
  if (!BisteKnopf && event->button() == Qt::LeftButton && rect().contains(p)) Click();
  if (OnMouseUp) OnMouseUp(MouseButton(event->button()), ShiftStateFromQt(event->modifiers(), event->buttons()), p.x(), p.y());
  if (BisteKnopf) return;
  // Click has already restored the colours; a second swap would leave them exchanged.
  if (clicked_) clicked_ = false;
  else ShowReleased();
}

void TGradBtn::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    Click();
    return;
  }
  const QString text = event->text();
  // Only ASCII fits the cast to char. Other keys go on to QWidget.
  if (text.size() == 1 && text[0].unicode() < 128 && DialogChar(static_cast<char>(text[0].unicode()))) return;
  QWidget::keyPressEvent(event);
}

void TGradBtn::enterEvent(QEnterEvent*) {
  if (OnMouseEnter) OnMouseEnter();
}

void TGradBtn::leaveEvent(QEvent*) {
  if (OnMouseLeave) OnMouseLeave();
}

void TGradBtn::changeEvent(QEvent* event) {
  // PaintCaption picks style and colour by the enabled state.
  if (event->type() == QEvent::EnabledChange) update();
  QWidget::changeEvent(event);
}

void TGradBtn::focusInEvent(QFocusEvent*) { update(); }
void TGradBtn::focusOutEvent(QFocusEvent*) { update(); }
