/*
 * Builds one window that serves as about box or splash screen. The constructor stacks address,
 * link and button by their measured sizes, and LoadTitle adds the picture separately, so a missing
 * image leaves the window usable. After that either ArrangeAsAbout closes the gap below the
 * picture or ShowAsSplash cuts the window down to it; once Splash is set, ArrangeAsAbout does
 * nothing. The link is a plain label whose mouse events arrive through eventFilter.
 */
#include "app/DLG_Info.h"

#include <QEvent>
#include <QFrame>
#include <QLabel>
#include <QMouseEvent>
#include <QPixmap>
#include <QPushButton>

#include "core/Translate.h"
#include "platform/Dialogs.h"
#include "platform/Files.h"
#include "platform/Shell.h"

const char* const kHomepage = "https://www.korvix.de/";

namespace {

constexpr int kWidth = 288;
constexpr int kPictureTop = 10;
constexpr int kPictureWidth = 270;
constexpr int kPictureHeight = 150;
// Below the picture where the designed window has its address.
constexpr int kDesignedAddressTop = 200;

void CentreHorizontally(QWidget* w, int windowWidth) {
  // The size must fit the text before it is used: a label 188 wide in a window of 288 then starts
  // at x 50. The vertical position is kept.
  w->adjustSize();
  w->move((windowWidth - w->width()) / 2, w->y());
}

}  // namespace

TInfoDlg::TInfoDlg(QWidget* parent) : TForm(parent) {
  setObjectName(QStringLiteral("InfoDlg"));
  setWindowTitle(QStringLiteral("Info"));
  P_Image = new QFrame(this);
  P_Image->setObjectName("P_Image");
  P_Image->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  P_Image->setLineWidth(3);
  P_Image->setGeometry(10, kPictureTop, kPictureWidth, kPictureHeight);
  // A child of the frame, so it moves along when ShowAsSplash puts the frame in the corner; the
  // offset of 3 clears the frame's line width.
  Titel = new QLabel(P_Image);
  Titel->setObjectName("Titel");
  Titel->move(3, 3);
  L_Adresse = new QLabel(this);
  L_Adresse->setObjectName("L_Adresse");
  L_Adresse->setAlignment(Qt::AlignHCenter);
  L_Adresse->setText(QStringLiteral("Korvix Tavren 4.0\n") +
                     QString::fromStdString(ByLanguage("Messen · Steuern · Regeln", "Measurement · Control · Automation",
                                                       "Mesure · Commande · Régulation")) +
                     QStringLiteral("\n\nE-Mail: info@korvix.de"));
  L_Adresse->move(0, kDesignedAddressTop);
  WebLabel = new QLabel(this);
  WebLabel->setObjectName("WebLabel");
  QFont link(QStringLiteral("Tahoma"));
  link.setPixelSize(13);
  WebLabel->setFont(link);
  QPalette navy = WebLabel->palette();
  navy.setColor(QPalette::WindowText, QColor(0, 0, 128));
  WebLabel->setPalette(navy);
  WebLabel->setCursor(Qt::PointingHandCursor);
  // Only the shown text loses its scheme and slashes; a click opens the full kHomepage.
  WebLabel->setText(QString::fromLatin1(kHomepage).remove(QStringLiteral("https://")).remove(QLatin1Char('/')));
  // A QLabel has no clicked signal, so hover and click are picked up from its events.
  WebLabel->installEventFilter(this);
  OKBtn = new QPushButton(QStringLiteral("&OK"), this);
  OKBtn->setObjectName("OKBtn");
  OKBtn->setDefault(true);
  BindModalResult(OKBtn, mrOk);

  CentreHorizontally(L_Adresse, kWidth);
  // Each widget starts from the measured bottom of the one above, so larger fonts or longer texts
  // lengthen the window instead of overlapping.
  WebLabel->move(0, L_Adresse->y() + L_Adresse->height() + 10);
  CentreHorizontally(WebLabel, kWidth);
  OKBtn->move((kWidth - OKBtn->width()) / 2, WebLabel->y() + WebLabel->height() + 34);
  setFixedSize(kWidth, OKBtn->y() + OKBtn->height() + 10);
}

bool TInfoDlg::LoadTitle(const std::filesystem::path& file, std::string& error) {
  // Qt gets the bytes, read through the opener, never the name: others may write into the
  // program folder, and a pipe or a device put there under this name is not opened.
  QPixmap picture;
  try {
    const std::string bytes = files::ReadFileBytes(file, files::kMaxWholeFileBytes);
    picture.loadFromData(reinterpret_cast<const uchar*>(bytes.data()), static_cast<uint>(bytes.size()));
  } catch (const files::EFileError&) {
  }
  // One test for two failures: a file that could not be read leaves the picture null, and so do
  // bytes that are no known image format.
  if (picture.isNull()) {
    error = ByLanguage("Die Bilddatei kann nicht gelesen werden: ", "Cannot read the picture file: ",
                       "Impossible de lire le fichier image : ") +
            file.string();
    return false;
  }
  Titel->setPixmap(picture);
  // No layout manages this label, so it would keep its old size and clip the picture.
  Titel->resize(picture.size());
  return true;
}

void TInfoDlg::ArrangeAsAbout() {
  if (Splash) return;
  // QRect::bottom() is the last row inside, hence the + 1; 14 is the gap. With the frame at 10 and
  // 150 high, the address belongs at 174 and moves up 26 from 200. A second call gives a shift of
  // 0.
  const int shift = L_Adresse->y() - (P_Image->geometry().bottom() + 1 + 14);
  for (QWidget* w : {static_cast<QWidget*>(L_Adresse), static_cast<QWidget*>(WebLabel), static_cast<QWidget*>(OKBtn)})
    w->move(w->x(), w->y() - shift);
  // The window loses the same height, which keeps the margin below the button.
  setFixedSize(width(), height() - shift);
}

void TInfoDlg::ShowAsSplash() {
  // Changing the flags hides a window that is already visible, so the caller shows it after this
  // call.
  setWindowFlags(Qt::SplashScreen | Qt::FramelessWindowHint);
  P_Image->move(0, 0);
  // Address, link and button still exist but lie below this height and are cut off.
  setFixedSize(kPictureWidth, kPictureHeight);
  Splash = true;
}

void TInfoDlg::WebLabelClick() { OpenDocument(kHomepage); }

bool TInfoDlg::eventFilter(QObject* watched, QEvent* event) {
  if (watched == WebLabel) {
    const QEvent::Type t = event->type();
    if (t == QEvent::Enter || t == QEvent::Leave) {
      QFont f = WebLabel->font();
      f.setUnderline(t == QEvent::Enter);
      WebLabel->setFont(f);
    } else if (t == QEvent::MouseButtonRelease && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
      WebLabelClick();
      // The click counts as handled; the hover events above still pass on to the base class.
      return true;
    }
  }
  return TForm::eventFilter(watched, event);
}
