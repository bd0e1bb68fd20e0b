// The about window with the title picture, the maker's address and web link;
// at start the same window, reduced to the picture, is the splash window.
#pragma once

#include <filesystem>
#include <string>

#include "core/ui/DLG_Form.h"

class QFrame;
class QLabel;
class QPushButton;

class TInfoDlg final : public TForm {
 public:
  explicit TInfoDlg(QWidget* parent = nullptr);

  QFrame* P_Image;
  QLabel* Titel;
  QLabel* L_Adresse;
  QLabel* WebLabel;
  QPushButton* OKBtn;
  bool Splash = false;

  // False with the loader's message in `error` when the picture cannot be read.
  bool LoadTitle(const std::filesystem::path& file, std::string& error);
  void ShowAsSplash();
  // The about layout: address, link and button just below the picture.
  void ArrangeAsAbout();
  void WebLabelClick();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
};

// The maker's homepage the link opens.
extern const char* const kHomepage;
