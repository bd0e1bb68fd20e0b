/*
 * Keeps typed text apart from the value it stands for until ApplyInput, which derived classes
 * supply, takes it over. The return button, Enter in the event filter and the callback given to
 * EditFocusEvent lead there. MarkEdited shows the pending state through the edit's colours alone;
 * no flag is kept, so whatever recolours the edit also ends the mark.
 */
#include "frontpanel/LineInput.h"

#include <QIcon>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPixmap>
#include <QToolButton>

#include "frontpanel/InputControls.h"
#include "frontpanel/PictureResources.h"
#include "platform/Bmp.h"
#include "platform/HtmlEscape.h"
#include "platform/QtText.h"

namespace {

QToolButton* NewReturnButton(QWidget* parent) {
  auto* button = new QToolButton(parent);
  TBmpPicture glyph;
  if (LoadPictureResource(glyph, "RETURN")) button->setIcon(QIcon(QPixmap::fromImage(BitmapImage(glyph.Bitmap))));
  button->setFocusPolicy(Qt::NoFocus);
  return button;
}

}  // namespace

TLineInput::TLineInput() : Edit(new QLineEdit(this)), Button(NewReturnButton(this)) {
  QObject::connect(Button, &QToolButton::clicked, [this] { ApplyInput(); });
  inputs::FrameEditAndButton(*this, *Edit, *Button, [this] { MarkEdited(); });
}

// The edit is a child that the QWidget base deletes later. Without the filter, its last events no
// longer reach an object whose derived part, with ApplyInput, is already gone.
TLineInput::~TLineInput() { Edit->removeEventFilter(this); }

std::string TLineInput::EditText() const { return Edit->text().toStdString(); }

void TLineInput::SetEditText(const std::string& text) { Edit->setText(Q(text)); }

void TLineInput::ColourEdit(TColor background, TColor text) { inputs::SetPaletteColours(*Edit, background, text); }

void TLineInput::ColourEdit() { ColourEdit(HintergrundFarbe, InputTextColour()); }

// The exclusive or flips all 24 colour bits: text 0x0000FF gets the background 0xFFFF00.
void TLineInput::MarkEdited() { ColourEdit(InputTextColour() ^ 0xFFFFFFu, InputTextColour()); }

void TLineInput::FitFont() { inputs::SetFontPixels(*Edit, Edit->height() - 4, false); }

void TLineInput::ElementResized(int, int, int, int) {
  inputs::PlaceEditAndButton(*Edit, *Button, FrameWidth(), Width, Height);
  // Must follow the placing, because the font size is taken from the edit's new height.
  FitFont();
}

// Every paint sets the background again: only a new colour reaches the edit, so an
// input not yet taken over keeps standing out.
void TLineInput::SetHintergrundFarbe(TColor color) {
  // Compared before the base call, after which the field may already hold the new colour.
  const bool changed = color != HintergrundFarbe;
  TPanelElement::SetHintergrundFarbe(color);
  if (changed) ColourEdit();
}

bool TLineInput::eventFilter(QObject* watched, QEvent* event) {
  if (watched != Edit) return TPanelElement::eventFilter(watched, event);
  switch (event->type()) {
    case QEvent::KeyPress: {
      const int key = static_cast<QKeyEvent*>(event)->key();
      if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        ApplyInput();
        // Enter stops here and never reaches the edit; other keys pass on to it after KeyTyped.
        return true;
      }
      KeyTyped(key);
      return false;
    }
    case QEvent::FocusIn:
    case QEvent::FocusOut: return inputs::EditFocusEvent(*Edit, event, [this] { ApplyInput(); });
    default: return false;
  }
}

void TLineInput::WriteDetailHtml(TStringList& lines) {
  WriteTitleHtml(lines);
  lines.Add("</BR>");
  lines.Add("<form action=\"" + panel::WebFormPrefix + "/Submit\">");
  // The text stands inside a quoted attribute, where an unescaped quote would end the value early.
  lines.Add("<input style=\"width:" + std::to_string(Width) + "px;\" name=\"" + inputs::FieldName(*this) +
            "\" type=\"text\" size=\"30\" maxlength=\"30\" Value=\"" + HtmlEscape(EditText()) + "\">");
  inputs::WriteSubmitLines(lines);
}

void TLineInput::WriteControlsHtml(TStringList& lines) { inputs::WriteSingleAreaMap(*this, lines); }
