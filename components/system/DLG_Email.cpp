/*
 * Adapts single edit rows of a property sheet by giving the row's edit a style or a validator
 * whose parent is that edit.
 */
#include "components/system/DLG_Email.h"

#include <QLineEdit>
#include <QProxyStyle>
#include <QRegularExpressionValidator>

#include "core/ui/DLG_PropSheet.h"

namespace {

class TPasswordStyle final : public QProxyStyle {
 public:
  explicit TPasswordStyle(char32_t mask) : mask_(mask) {}

  int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                QStyleHintReturn* returnData) const override {
    // Qt draws the returned code point for each hidden character; other hints go on to the base
    // style.
    if (hint == SH_LineEdit_PasswordCharacter) return static_cast<int>(mask_);
    return QProxyStyle::styleHint(hint, option, widget, returnData);
  }

 private:
  char32_t mask_;
};

}  // namespace

void MaskAsPassword(TEditPropEditor& row, char32_t mask) {
  auto* style = new TPasswordStyle(mask);
  // Ends with the editor, which does not own the style it is given.
  style->setParent(row.Edit);
  row.Edit->setStyle(style);
  // The edit asks its style for the mask character only in this mode.
  row.Edit->setEchoMode(QLineEdit::Password);
}

void AcceptDigitsOnly(TEditPropEditor& row) {
  // The whole text has to match, so "12" passes and "12a" is refused, while the star lets the row
  // be empty.
  row.Edit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), row.Edit));
}
