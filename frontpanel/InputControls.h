// What the input elements share: their Qt controls coloured through palettes and
// sized in pixels, and the lines of their web forms and pictures.
#pragma once

#include <QFocusEvent>
#include <QLineEdit>
#include <QWidget>

#include <algorithm>
#include <string>

#include "core/Translate.h"
#include "frontpanel/FP_Element.h"
#include "platform/GraphicsQt.h"
#include "platform/StringList.h"

namespace inputs {

inline void SetPaletteColours(QWidget& w, TColor background, TColor text) {
  QPalette p = w.palette();
  for (const auto role : {QPalette::Base, QPalette::Button, QPalette::Window}) p.setColor(role, ToQColor(background));
  for (const auto role : {QPalette::Text, QPalette::ButtonText, QPalette::WindowText}) p.setColor(role, ToQColor(text));
  w.setPalette(p);
}

inline void SetFontPixels(QWidget& w, int pixels, bool bold) {
  QFont f(FontFamilyFor("Arial"));
  f.setPixelSize(std::max(1, pixels));
  f.setBold(bold);
  w.setFont(f);
}

// The form field name of an element on a detail page.
inline std::string FieldName(const TFP_Element& e) {
  return "Client" + std::to_string(panel::WebClientNo) + ".FPL" + std::to_string(e.FrontplattenNR) + "." +
         e.GetWebName();
}

inline void WriteSubmitLines(TStringList& lines) {
  lines.Add("<input type=\"submit\" value=\"" + Translate("Absenden") + "\">");
  lines.Add("</form>");
}

// The picture with one area over the whole element, action 1, titled with the hint.
inline void WriteSingleAreaMap(TFP_Element& e, TStringList& lines) {
  panel::BeginImageMap(e, lines);
  lines.Add(e.HtmlAreaRect(1, {0, 0, e.Width, e.Height}, e.Hint));
  lines.Add("</map>");
}

// The sunken frame of an element holding a line edit and its return button:
// the edit's keys and focus go through the element's event filter, typing calls
// `edited`, and double clicks on either reach the element.
template <class Edited>
void FrameEditAndButton(TPanelElement& e, QLineEdit& edit, QWidget& button, Edited edited) {
  e.BevelOuter = panel::bvLowered;
  e.BevelWidth = 1;
  e.BorderWidth = 0;
  e.HintergrundFarbe = 0;
  edit.setFrame(false);
  edit.installEventFilter(&e);
  QObject::connect(&edit, &QLineEdit::textChanged, edited);
  panel::PassDoubleClicks(edit, [&e] { e.ElementDblClick(); });
  panel::PassDoubleClicks(button, [&e] { e.ElementDblClick(); });
}

// Lays a line edit and its return button into an element's inner area.
inline void PlaceEditAndButton(QWidget& edit, QWidget& button, int frame, int width, int height) {
  const int inner = std::max(0, height - 2 * frame);
  constexpr int kButton = 17;
  button.setGeometry(std::max(frame, width - frame - kButton), frame, kButton, inner);
  edit.setGeometry(frame, frame, std::max(0, width - 2 * frame - kButton), inner);
}

// A focus-out that takes an input over or lets a choice go: a move to another
// control, not the window losing activation or a context menu opening.
inline bool FocusMovedToAnotherControl(QEvent* event) {
  const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
  return reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason;
}

// Focus into or out of an input element's line edit, seen by the element's event
// filter; whether the filter eats the event.
template <class Apply>
bool EditFocusEvent(QLineEdit& edit, QEvent* event, Apply apply) {
  if (event->type() == QEvent::FocusIn) {
    // After the edit's own handling, which selects all on a tab into it.
    static_cast<QObject&>(edit).event(event);
    edit.deselect();
    return true;
  }
  if (FocusMovedToAnotherControl(event)) apply();
  return false;
}

}  // namespace inputs
