// The parts-list window: a text the main window fills with the components of
// the shown sheet, options for group headlines and macro contents, and the
// text loaded from, saved to and printed on paper.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "core/ui/DLG_Form.h"
#include "platform/Dialogs.h"

class QCheckBox;
class QPlainTextEdit;
class QToolButton;

class TSList final : public TForm {
 public:
  explicit TSList(QWidget* parent = nullptr);

  QToolButton* SB_Load;
  QToolButton* SB_Save;
  QToolButton* SB_Print;
  QCheckBox* CB_Makros;
  QCheckBox* CB_Gruppen;
  QPlainTextEdit* Memo;
  TOpenDialog OpenDialog;
  TSaveDialog SaveDialog;
  // Fills the list anew; the main window sets it.
  std::function<void()> OnFill;
  // Printing goes into this PDF file when set (tests; no printer needed).
  std::string PrintFileName;

  void ApplyLanguage();
  void CB_GruppenClick();
  void CB_MakrosClick();
  void SB_LoadClick();
  void SB_SaveClick();
  void SB_PrintClick();

  std::vector<std::string> Lines() const;
  void SetLines(const std::vector<std::string>& lines);
  void ScrollToTop();

 private:
  void ShowFileError(const std::string& text);
};
