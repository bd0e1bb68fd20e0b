// "Beschriftung bearbeiten": edits one comment of the recorder plot (its text,
// the data point it is pinned to and its font) or deletes it.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "core/ui/DLG_Form.h"
#include "platform/Graphics.h"

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

// The modal result of "Beschriftung löschen".
constexpr int kDeleteComment = 5;

// A number as typed, with the user's decimal separator; nothing for any other text.
std::optional<double> ParseFloatStrict(const std::string& text);
// The conversion error for a text that is no number.
std::string NotAFloatText(const std::string& text);

class TKommentarDlg : public TForm {
 public:
  explicit TKommentarDlg(QWidget* parent = nullptr);

  double AnchorX = 0;
  double AnchorY = 0;
  // The comment's own font: a change in the font dialog applies at once.
  TFont* EditedFont = nullptr;
  std::function<void()> OnFontChanged;
  // Whether both edits held numbers when the dialog closed.
  bool Converted = false;

  QGroupBox* GroupBox1;
  QLabel* Label2;
  QLabel* Label3;
  QLabel* Label4;
  QLineEdit* xEdit;
  QLineEdit* yEdit;
  QLineEdit* KommentarEdit;
  QPushButton* FontBtn;
  QPushButton* defaultBtn;
  QPushButton* BitBtn1;  // delete: 5
  QPushButton* Button1;  // OK
  QPushButton* Button2;  // Cancel

  // The edits show x and y with four digits; an edit left as shown gives back the value itself.
  void Prepare(const std::string& text, double x, double y, TFont* font);
  std::string Text() const;
  // Shows the dialog and converts both edits back when it closes; a text that is
  // no number is reported through the dialog service and leaves Converted false.
  int Run();
  bool ConvertEdits();
  void DefaultBtnClick();
  void FontBtnClick();

 private:
  std::string shownX_, shownY_;
};
