// The two dialogs that edit byte sequences as text: the synchronisation characters of
// a receiver and the prefix and suffix that frame a transmission, each with a live
// hexadecimal preview of the bytes.
#pragma once

#include <string>
#include <string_view>

#include "core/ui/DLG_Form.h"

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

constexpr int kByteSequenceMaxLength = 200;
constexpr int kPreviewMaxLength = 255;

// " 48 41 4C" for the bytes of the text, cut to 255 characters.
std::string HexPreview(std::string_view text);
// The prefix bytes, " <Wert>" (by language), the suffix bytes, cut to 255 characters.
std::string FramePreview(std::string_view prefix, std::string_view suffix);

class TSync_Dlg : public TForm {
 public:
  explicit TSync_Dlg(QWidget* parent = nullptr);
  QPlainTextEdit* Memo1;
  QLabel* Label1;
  QLineEdit* SynchronEdit;
  QLabel* Monitor;
  QPlainTextEdit* MonitorMemo;
  QPushButton* Button2;  // OK
  QPushButton* Button1;  // Cancel
  void SynchronEditChange();

 protected:
  void showEvent(QShowEvent* event) override;
};

class TFrame_Dlg : public TForm {
 public:
  explicit TFrame_Dlg(QWidget* parent = nullptr);
  QPlainTextEdit* Memo1;
  QLabel* Label1;
  QLineEdit* PrefixEdit;
  QLabel* Label2;
  QLineEdit* SuffixEdit;
  QLabel* Monitor;
  QPlainTextEdit* MonitorMemo;
  QPushButton* Button2;  // OK
  QPushButton* Button1;  // Cancel
  void PrefixEditChange();

 protected:
  void showEvent(QShowEvent* event) override;
};
