// The media elements and their components against the fake media backend and the
// fake browser control: the projector's slides, record and dialog, the media
// player's opening and its component's edges, the browser's controls remade on
// every re-parenting, its component's steps, and the fallback without a browser.
#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <limits>

#include "PanelFixture.h"
#include "core/ui/DLG_Default.h"
#include "frontpanel/DLG_Projektor.h"
#include "frontpanel/FP_Media.h"
#include "frontpanel/FrontPanel.h"
#include "frontpanel/Sizer.h"
#include "frontpanel/bound/BT_Media.h"
#include "platform/ClassRegistry.h"
#include "platform/StringList.h"
#include "testsupport/frontpanel/DisplayHarness.h"
#include "testsupport/platform/CanvasCalls.h"
#include "testsupport/platform/FakeMedia.h"
#include "testsupport/platform/FileBytes.h"
#include "testsupport/platform/TempDir.h"
#include "testsupport/platform/TestDialogs.h"
#include "testsupport/platform/TestModal.h"

namespace fs = std::filesystem;

namespace {

// Writes a picture of one colour, making its folder first. ASSERT_TRUE leaves only this helper, so
// the calling test goes on after a failure here.
void SavePicture(const fs::path& file, int w, int h, const char* format, QColor color = Qt::blue) {
  QImage image(w, h, QImage::Format_RGB32);
  image.fill(color);
  fs::create_directories(file.parent_path());
  ASSERT_TRUE(image.save(QString::fromStdString(file.string()), format)) << file;
}

// Pictures, a program folder with "Data" and a project folder of their own.
class MediaFolders : public PanelTest {
 protected:
  void SetUp() override {
    PanelTest::SetUp();
    // Language 0 is German, and the captions the tests below compare are the German ones.
    globals::LanguageIndex = 0;
    globals::ProgramDir = dir.Path() / "program";
    globals::ProjectDir = dir.Path() / "project";
    // Files whose stored path does not exist are looked up in this folder by their name.
    fs::create_directories(globals::ProgramDir / "Data");
    fs::create_directories(globals::ProjectDir);
  }
  // Constructed with the fixture, so its path is ready when SetUp points the program's folders
  // into it.
  TTempDir dir;
};

// ---- slide projector ----

using MediaProjector = MediaFolders;

TEST_F(MediaProjector, IndexAboveTheListShowsTheLastSlideAndRepeatsNothing) {
  TProjektor p;
  for (int i = 1; i <= 3; ++i) {
    const fs::path file = dir / ("slide" + std::to_string(i) + ".bmp");
    // The slides are 40, 80 and 120 pixels wide, so the width of the shown picture tells which one
    // was loaded.
    SavePicture(file, 40 * i, 40, "BMP");
    p.Slides.push_back(file.string());
  }
  // The index counts from 1, and 0 shows nothing. 5 is brought down to the list's length before it
  // is stored, so PictureIndex gives 3.
  p.SetPictureIndex(5);
  EXPECT_EQ(p.PictureIndex(), 3);
  EXPECT_TRUE(p.PictureShown());
  EXPECT_EQ(p.Picture().Width(), 120);
  // 4 also means the last slide: nothing is loaded again, even when its file has gone.
  fs::remove(dir / "slide3.bmp");
  // Limited to 3 as well, this equals the current index, so the file is not opened. A new load
  // would fail now and hide the picture.
  p.SetPictureIndex(4);
  EXPECT_EQ(p.PictureIndex(), 3);
  EXPECT_TRUE(p.PictureShown());
  p.SetPictureIndex(0);
  EXPECT_FALSE(p.PictureShown());
  p.SetPictureIndex(1);
  EXPECT_TRUE(p.PictureShown());
  // A missing file hides the picture.
  p.SetPictureIndex(3);
  EXPECT_EQ(p.PictureIndex(), 3);
  EXPECT_FALSE(p.PictureShown());
}

// The height stays and the width becomes height x w / h: 96 x 400 / 200 = 192 for the wide picture
// and 96 x 50 / 30 = 160 for the GIF. A picture that cannot be read leaves the width at 128.
TEST_F(MediaProjector, WidthFollowsThePictureAtTheElementsHeight) {
  const struct {
    const char* name;
    int w, h;
    const char* format;
    int height;
    int expectedWidth;
    bool shown;
  } rows[] = {
      {"wide.bmp", 400, 200, "BMP", 96, 192, true},
      {"photo.jpg", 300, 200, "JPEG", 96, 144, true},
      {"anim.gif", 50, 30, "GIF", 96, 160, true},
      // 3 / 2 x 19 = 28.5: half to even.
      {"half.bmp", 3, 2, "BMP", 19, 28, true},
      {"broken.bmp", 0, 0, nullptr, 96, 128, false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const fs::path file = dir / row.name;
    if (!row.format) {
      // The file begins like a bitmap but has no usable header, so it is the decoding that fails
      // and not the opening.
      WriteBytes(file, "BM not a picture");
    } else if (std::string(row.format) == "GIF") {
      // Qt reads GIF but does not write it.
      SavePicture(dir / "gif.bmp", row.w, row.h, "BMP");
      // This needs ffmpeg on the search path; without it the test stops here. The quotes keep a
      // temporary path with spaces in one piece, and -nostdin keeps the tool from waiting for
      // input.
      ASSERT_EQ(std::system(("ffmpeg -nostdin -v error -y -i '" + (dir / "gif.bmp").string() + "' '" + file.string() +
                             "' >/dev/null 2>&1").c_str()),
                0);
    } else {
      SavePicture(file, row.w, row.h, row.format);
    }
    TProjektor p;
    // The 128 is the width a row keeps when its picture does not load.
    p.SetSize(128, row.height);
    p.Slides = {file.string()};
    p.SetPictureIndex(1);
    EXPECT_EQ(p.Width, row.expectedWidth);
    EXPECT_EQ(p.Height, row.height);
    EXPECT_EQ(p.PictureShown(), row.shown);
  }
}

TEST_F(MediaProjector, RecordHoldsSizeCountAndPathsAndResolvesThemOnRead) {
  TProjektor p;
  // The third number is the index of the last slide and not the count: -1 for an empty list, 1 for
  // the two slides below.
  EXPECT_EQ(ElementTail(p), TBytes().Int(128).Int(96).Int(-1).s);
  p.Slides = {"C:\\Dias\\a.bmp", "b.jpg"};
  p.SetSize(150, 90);
  EXPECT_EQ(ElementTail(p), TBytes().Int(150).Int(90).Int(1).Str("C:\\Dias\\a.bmp").Str("b.jpg").s);

  // A path whose file lies only in the program's "Data" folder takes that file.
  SavePicture(globals::ProgramDir / "Data" / "a.bmp", 4, 4, "BMP");
  // The head is taken from a real element, so only the part after it has to be written by hand.
  const std::string head = ElementHead(p);
  TProjektor read;
  ReadBytes(head + TBytes().Int(150).Int(90).Int(0).Str("C:\\Dias\\a.bmp").s,
            [&](TStream& s, TReader& r) { read.ReadFromStream(s, r, 50); });
  ASSERT_EQ(read.Slides.size(), 1u);
  // The folder of the stored Windows path is dropped and only its file name is looked for in
  // "Data".
  EXPECT_EQ(fs::path(read.Slides[0]), globals::ProgramDir / "Data" / "a.bmp");
  EXPECT_EQ(read.Width, 150);
  // Any count below -1 is an empty list.
  ReadBytes(head + TBytes().Int(10).Int(20).Int(-7).s, [&](TStream& s, TReader& r) { read.ReadFromStream(s, r, 50); });
  EXPECT_TRUE(read.Slides.empty());
  EXPECT_EQ(read.Height, 20);
}

// Row 0 is the header above the slides.
std::string GridText(const TProjektor_Dlg& dlg, int row, int column) {
  const QTableWidgetItem* item = row == 0 ? dlg.Grid->horizontalHeaderItem(column) : dlg.Grid->item(row - 1, column);
  // A cell without an item reads as empty text, so a wrong row fails a comparison instead of
  // crashing the test.
  return item ? item->text().toStdString() : std::string();
}

TEST_F(MediaProjector, SlideDialogAddsDeletesAndReordersInItsOwnCopy) {
  const fs::path a = dir / "Erstes.BMP", b = dir / "zweites.bmp";
  SavePicture(a, 40, 20, "BMP");
  SavePicture(b, 20, 20, "BMP");
  TRecordingDialogs dialogs;
  TModalScript modal;
  TProjektor p;
  p.userEdit = true;
  p.Slides = {a.string()};
  // The script is queued now and runs inside EditProperties below, while the dialog is open. The
  // cast relies on that call opening this dialog and no other.
  modal.Then([&](QDialog& d) {
    auto& dlg = static_cast<TProjektor_Dlg&>(d);
    EXPECT_EQ(dlg.Grid->rowCount(), 1);
    EXPECT_EQ(GridText(dlg, 0, 0), "Bild");
    // The grid shows the file name in lower case, while the list keeps the path as it was given.
    EXPECT_EQ(GridText(dlg, 1, 1), "erstes.bmp");
    EXPECT_FALSE(dlg.Preview().Empty());
    EXPECT_FALSE(dlg.UpBtn->isEnabled());
    // The answer has to be queued before the click, because the click opens the file dialog and
    // waits for it.
    dialogs.AnswerValue(b.string());
    dlg.AddBtn->click();
    EXPECT_EQ(dlg.Slides, (std::vector<std::string>{a.string(), b.string()}));
    // A new slide goes to the end and becomes the selected one. Rows count from 1 here, as in
    // GridText.
    EXPECT_EQ(dlg.SelectedRow(), 2);
    // The second picture is 20 wide and the first 40, so the width shows that the preview changed
    // to the new slide.
    EXPECT_EQ(dlg.Preview().Width(), 20);
    EXPECT_FALSE(dlg.DownBtn->isEnabled());
    dlg.UpBtn->click();
    EXPECT_EQ(dlg.Slides, (std::vector<std::string>{b.string(), a.string()}));
    // The selection moves along with the slide, so DownBtn below takes the same slide back.
    EXPECT_EQ(dlg.SelectedRow(), 1);
    EXPECT_EQ(GridText(dlg, 1, 1), "zweites.bmp");
    dlg.DownBtn->click();
    EXPECT_EQ(dlg.Slides, (std::vector<std::string>{a.string(), b.string()}));
    EXPECT_EQ(dlg.SelectedRow(), 2);
    dlg.DelBtn->click();
    // The second click works without a new selection, as one of the remaining slides is selected
    // after the first.
    dlg.DelBtn->click();
    EXPECT_TRUE(dlg.Slides.empty());
    // An empty list still has one row, which holds the notice. It is no slide, so there is nothing
    // to delete.
    EXPECT_EQ(dlg.Grid->rowCount(), 1);
    EXPECT_EQ(GridText(dlg, 1, 1), "keine Bilder geladen");
    EXPECT_FALSE(dlg.DelBtn->isEnabled());
    EXPECT_FALSE(dlg.Image1->isVisible() && dlg.isVisible());
    return mrCancel;
  });
  EXPECT_EQ(p.EditProperties(), mrCancel);
  // Cancel leaves the element's list alone, although the dialog had emptied its own copy.
  EXPECT_EQ(p.Slides, std::vector<std::string>{a.string()});
  EXPECT_EQ(dialogs.Last().Kind, TDialogKind::OpenFile);

  // OK takes the list and shows the current slide again, from the new list.
  p.SetPictureIndex(1);
  // 40 x 20 at a height of 96 gives a width of 192.
  EXPECT_EQ(p.Width, 192);
  modal.Then([&](QDialog& d) {
    auto& dlg = static_cast<TProjektor_Dlg&>(d);
    // The only slide is replaced by another one, so the list's length and the current index stay
    // the same.
    dlg.DelBtn->click();
    dialogs.AnswerValue(b.string());
    dlg.AddBtn->click();
    dlg.HintEdit->setText(QStringLiteral("Dias"));
    return mrOk;
  });
  EXPECT_EQ(p.EditProperties(), mrOk);
  EXPECT_EQ(p.Slides, std::vector<std::string>{b.string()});
  EXPECT_EQ(p.Hint, "Dias");
  EXPECT_EQ(p.PictureIndex(), 1);
  // Index 1 is current before and after, and setting the same index again loads nothing. OK
  // therefore has to load the slide anew in spite of that; the square picture then makes the
  // element 96 wide.
  EXPECT_EQ(p.Width, 96);
}

// The user clicks on "Bild", or moves up from the first slide with the keys: the
// first slide stays selected and shown, and no button offers to move or delete the header.
TEST_F(MediaProjector, TheSlideListsHeaderIsNoRow) {
  const fs::path a = dir / "a.bmp", b = dir / "b.bmp";
  SavePicture(a, 40, 20, "BMP");
  SavePicture(b, 20, 20, "BMP");
  TModalScript modal;
  TProjektor p;
  p.Slides = {a.string(), b.string()};
  modal.Then([&](QDialog& d) {
    auto& dlg = static_cast<TProjektor_Dlg&>(d);
    EXPECT_EQ(GridText(dlg, 0, 0), "Bild");
    EXPECT_EQ(GridText(dlg, 0, 1), "Datei");
    // Four ways to reach above the first slide, one by mouse and three by keys.
    const struct {
      const char* name;
      std::function<void()> act;
    } ways[] = {
        {"click on the header",
         [&] {
           // Just below the frame and near the left edge, so inside the header above the first
           // column.
           const QPoint at(12, dlg.Grid->frameWidth() + 6);
           QWidget* under = dlg.Grid->childAt(at);
           ASSERT_NE(under, nullptr);
           // QTest hands the click straight to the widget it is given. It must therefore go to the
           // child that lies under the point, with the point in that child's coordinates; a click
           // on the grid itself would not reach the header.
           QTest::mouseClick(under, Qt::LeftButton, {}, under->mapFrom(dlg.Grid, at));
         }},
        {"key up", [&] { QTest::keyClick(dlg.Grid, Qt::Key_Up); }},
        {"page up", [&] { QTest::keyClick(dlg.Grid, Qt::Key_PageUp); }},
        {"ctrl+home", [&] { QTest::keyClick(dlg.Grid, Qt::Key_Home, Qt::ControlModifier); }},
    };
    for (const auto& way : ways) {
      SCOPED_TRACE(way.name);
      // Each way starts from the first slide with the grid focused, so a change left by one does
      // not carry over to the next.
      dlg.Grid->setFocus();
      dlg.SelectRow(1);
      dlg.ShowPicture(1);
      dlg.UpdateButtons();
      way.act();
      EXPECT_EQ(dlg.SelectedRow(), 1);
      // 40 is the width of the first picture; the second would show 20.
      EXPECT_EQ(dlg.Preview().Width(), 40);
      EXPECT_FALSE(dlg.UpBtn->isEnabled());
      EXPECT_TRUE(dlg.DownBtn->isEnabled());
    }
    return mrCancel;
  });
  EXPECT_EQ(p.EditProperties(), mrCancel);
}

TEST_F(MediaProjector, ComponentSelectsTheSlideByItsInput) {
  TBound<TBTProjektor, TProjektor> b;
  // These files do not exist. Only the index is checked, and it moves even if the picture fails to
  // load.
  for (int i = 1; i <= 1000; ++i) b.element.Slides.push_back("slide" + std::to_string(i) + ".bmp");
  TDrive drive(*b.component);
  b.element.SetPictureIndex(7);
  // A start goes back to no slide, whatever was shown before.
  b.component->SimStart();
  EXPECT_EQ(b.element.PictureIndex(), 0);
  // The input is cut to a whole number, so 2.9 V asks for slide 2. An open input reads as 5 and
  // asks for slide 5. 5000 is limited to 1000, and negative values and NaN give 0, no slide.
  const struct {
    Extended input;
    bool open;
    int slide;
  } rows[] = {
      {2.9L, false, 2},
      {0.0L, false, 0},
      {0.0L, true, 5},
      {5000.0L, false, 1000},
      {-3.0L, false, 0},
      {std::numeric_limits<Extended>::quiet_NaN(), false, 0},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(static_cast<double>(row.input));
    b.element.SetPictureIndex(-1);
    // Each row has a start of its own, so its result does not depend on the input the row before
    // left.
    b.component->SimStart();
    if (row.open) drive.Open(0);
    else drive.Value(0, row.input);
    drive.Step();
    EXPECT_EQ(b.element.PictureIndex(), row.slide);
  }
  // The same input again is left alone, even when the slide was changed meanwhile.
  drive.Value(0, 3.0L).Step();
  b.element.SetPictureIndex(9);
  // The input is still 3 and the component acts on changes only, so the 9 set by hand stays.
  drive.Step();
  EXPECT_EQ(b.element.PictureIndex(), 9);
  // 5000 asks for slide 1000, which a shorter list turns into its last.
  b.element.Slides.resize(3);
  b.component->SimStart();
  drive.Value(0, 5000.0L).Step();
  EXPECT_EQ(b.element.PictureIndex(), 3);
}

// ---- media player ----

class MediaPlayerFake : public MediaFolders {
 protected:
  // Takes the place of the real backend. Last is the medium opened most recently, and Log holds
  // the calls made on the media in their order.
  TFakeMedia media;
};

TEST_F(MediaPlayerFake, MediumOpensOnReadResizeDialogAndClearAndPausesAtItsMiddle) {
  // Four letters are enough, as the fake does not decode the file; it only has to exist for the
  // lookup in "Data".
  WriteBytes(globals::ProgramDir / "Data" / "clip.mp4", "clip");
  const std::string inData = (globals::ProgramDir / "Data" / "clip.mp4").string();
  TMediPlayer m;
  const std::string head = ElementHead(m);
  ReadBytes(head + TBytes().Str("C:\\Filme\\clip.mp4").s,
            [&](TStream& s, TReader& r) { m.ReadFromStream(s, r, 50); });
  EXPECT_EQ(m.Player.FileName, inData);
  ASSERT_NE(media.Last, nullptr);
  EXPECT_EQ(media.Last->Source, inData);
  // The length is unknown until loading has finished, and reads as 0 until then.
  EXPECT_EQ(m.Player.Length(), 0);
  // Requests made while it loads wait for the medium, then follow the seek to the middle.
  m.Player.Play();
  m.Player.Seek(100);
  // The two requests above have not reached the medium: its last entry is still the opening.
  EXPECT_EQ(media.Log.back(), "open " + inData);
  media.Last->FinishLoading(4001);
  EXPECT_EQ(m.Player.Length(), 4001);
  // The middle of 4001 ms is 2000, the fraction dropped. The element's own seek and pause come
  // first and the waiting requests after them; the other way round, the pause would stop the
  // playing just asked for.
  EXPECT_EQ(media.Log, (std::vector<std::string>{"open " + inData, "seek 2000", "pause", "play", "seek 100"}));
  // Written as a text of any length: the resolved name lies as deep as the temporary folder.
  ReadBytes(ElementTail(m), [&](TStream&, TReader& r) { EXPECT_EQ(r.ReadString(), inData); });

  // Each of these opens the file again, even a dialog that was cancelled, and the medium pauses at
  // its middle afresh.
  const struct {
    const char* what;
    std::function<void()> action;
  } reopeners[] = {
      {"resize", [&] { m.SetSize(160, 120); }},
      {"dialog", [&] {
         TModalScript modal;
         modal.Answer(mrCancel);
         m.EditProperties();
       }},
      {"clear", [&] { m.ClearContents(); }},
  };
  for (const auto& r : reopeners) {
    SCOPED_TRACE(r.what);
    // Cleared before each action, so the log holds that action's calls alone.
    media.Log.clear();
    r.action();
    EXPECT_EQ(media.Log, std::vector<std::string>{"open " + inData});
    media.Last->FinishLoading(1000);
    EXPECT_EQ(media.Log, (std::vector<std::string>{"open " + inData, "seek 500", "pause"}));
  }
  // The player's widget is disabled and takes no mouse or key input of its own.
  EXPECT_FALSE(m.isEnabled());
  // Never on web pages, whatever its web setting.
  m.Publish = true;
  EXPECT_FALSE(m.IsPublished());
}

TEST_F(MediaPlayerFake, FrameIsPaintedInsideTheFrame) {
  TMediPlayer m;
  m.BorderWidth = 3;
  m.Player.FileName = "clip.mp4";
  m.OpenMedia();
  media.Last->FinishLoading(1000);
  // The frame is far smaller than the element, so it has to be stretched to fill the area inside
  // the border.
  media.Last->Frame.SetSize(16, 12);
  TRecordingCanvas canvas(200, 200);
  m.Paint(canvas);
  const int f = m.FrameWidth();
  // The target leaves out the frame's width on each side, or the picture would cover the border.
  EXPECT_TRUE(HasCall(canvas.Calls(), "StretchDraw", {f, f, m.Width - f, m.Height - f}));
}

// Cycles of "|RUN", "|STP", "|RST" and "POS"; an open "|RUN" reads high.
struct TPlayerCycle {
  bool run, stop, reset;
  Extended pos;
  // Where this is set, the value of run is not used. Just one row below sets it; the others leave
  // it out and get false.
  bool runOpen = false;
};

// The inputs with a bar act when they fall, and staying low does nothing more. The position is a
// percentage of the length, held to 100 at most, and a new value seeks: 40 % of 1000 ms is 400.
TEST_F(MediaPlayerFake, ComponentPlaysStopsAndSeeksOnItsInputs) {
  constexpr bool H = true, L = false;
  const Extended NaN = std::numeric_limits<Extended>::quiet_NaN();
  const struct {
    const char* what;
    std::int64_t length;
    std::vector<TPlayerCycle> cycles;
    std::vector<std::string> log;
  } rows[] = {
      {"a falling run plays once", 1000, {{H, H, H, 0}, {L, H, H, 0}, {L, H, H, 0}, {H, H, H, 0}}, {"seek 0", "play"}},
      {"a falling stop pauses", 1000, {{H, H, H, 0}, {H, L, H, 0}}, {"seek 0", "pause"}},
      {"a falling reset pauses and seeks", 1000, {{H, H, H, 40}, {H, H, L, 40}}, {"seek 400", "pause", "seek 400"}},
      {"150 % is the end", 1000, {{H, H, H, 150}}, {"seek 1000"}},
      {"run tied low plays at once; 20 to 30 % seeks", 1000, {{L, H, H, 20}, {L, H, H, 30}},
       {"play", "seek 200", "seek 300"}},
      {"run open does not play", 1000, {{H, H, H, 0, true}}, {"seek 0"}},
      {"NaN is 0 %", 1000, {{H, H, H, NaN}}, {"seek 0"}},
      {"half a millisecond rounds to even", 200, {{H, H, H, 0.25L}, {H, H, H, 0.75L}}, {"seek 0", "seek 2"}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    TBound<TBTMediaPlayer, TMediPlayer> b;
    b.element.Player.FileName = "clip.mp4";
    b.element.OpenMedia();
    media.Last->FinishLoading(row.length);
    // Opening and loading leave entries of their own, which must not count among those of the
    // cycles.
    media.Log.clear();
    TDrive drive(*b.component);
    b.component->SimStart();
    for (const TPlayerCycle& c : row.cycles) {
      if (c.runOpen) drive.Open(0);
      else drive.Bit(0, c.run);
      drive.Bit(1, c.stop).Bit(2, c.reset).Value(3, c.pos).Step();
    }
    EXPECT_EQ(media.Log, row.log);
  }
}

TEST_F(MediaPlayerFake, PositionOutputAndResetHotkey) {
  TBound<TBTMediaPlayer, TMediPlayer> b;
  TDrive drive(*b.component);
  b.element.Player.FileName = "clip.mp4";
  b.element.OpenMedia();
  b.component->SimStart();
  // All three control inputs are high, so nothing plays or stops. The 250 % stays on the input and
  // is used again by the hotkey below.
  drive.Bit(0, true).Bit(1, true).Bit(2, true).Value(3, 250).Step();
  // No medium yet: length 0, position 0 %.
  EXPECT_EQ(b.component->Outputs[0]->Value, 0.0L);
  media.Last->FinishLoading(2000);
  // Set after loading, as that seeks to the middle first. 500 of 2000 ms is 25 %.
  media.Last->PositionMs = 500;
  drive.Step();
  EXPECT_EQ(b.component->Outputs[0]->Value, 25.0L);
  EXPECT_EQ(b.component->GetMediaFile(), "clip.mp4");
  ASSERT_EQ(b.component->NamedFiles().size(), 1u);

  // "= RST" takes the input without the limit of 100 % and stays inside the medium.
  media.Log.clear();
  THotkey& key = *b.element.Hotkeys[0];
  key.ActionIndex = 3;
  b.element.HotkeyAction(&key);
  // 250 % of 2000 ms would be 5000, so the seek is held at the medium's end.
  EXPECT_EQ(media.Log, (std::vector<std::string>{"pause", "seek 2000"}));
  media.Log.clear();
  // Actions 1, 2 and 3 stand for the inputs in their order: play, pause and reset.
  key.ActionIndex = 1;
  b.element.HotkeyAction(&key);
  key.ActionIndex = 2;
  b.element.HotkeyAction(&key);
  EXPECT_EQ(media.Log, (std::vector<std::string>{"play", "pause"}));
}

// ---- web browser ----

class MediaBrowserFake : public MediaFolders {
 protected:
  // Built before a test's body runs, so an element made there gets a fake control. Live is the
  // control of the element given its parent last.
  TFakeBrowsers browsers;
};

TEST_F(MediaBrowserFake, SwitchingTabsRemakesTheControlAtTheCurrentAddress) {
  panel::TFrontplatte w;
  auto* e = static_cast<TFP_Browser*>(w.AddElement(w.Root(), "TFP_Browser"));
  ASSERT_NE(e->Control(), nullptr);
  // The control is made as soon as the element has a parent, and goes straight to the home
  // address.
  EXPECT_EQ(browsers.Log, (std::vector<std::string>{"create", "navigate http://www.example.com"}));
  EXPECT_EQ(browsers.LastParent, static_cast<QWidget*>(e));
  const int f = e->FrameWidth();
  // The control lies inside the frame, in the element's own coordinates.
  EXPECT_EQ(browsers.LastBounds, (TRect{f, f, e->Width - f, e->Height - f}));
  w.AddPanelTab("Zwei");
  // Puts the element's tab in front before the log is cleared, whichever tab was shown after
  // adding.
  w.ShowPanelTab(0);
  // Differs from the home address, so the log tells which of the two a new control is given.
  e->CurrentUrl = "file:///seite.html";
  browsers.Log.clear();
  const int made = browsers.Made;
  w.ShowPanelTab(1);
  w.ShowPanelTab(0);
  // Leaving the tab moves the element to another parent and coming back moves it again. Each move
  // makes a new control, hence two, and both open the current address, so the user does not land
  // on the home page after a switch.
  EXPECT_EQ(browsers.Made, made + 2);
  EXPECT_EQ(browsers.Log, (std::vector<std::string>{"create", "navigate file:///seite.html", "create",
                                                    "navigate file:///seite.html"}));
}

TEST_F(MediaBrowserFake, DialogOkSetsTheCurrentAddressWithoutNavigating) {
  QWidget parent;
  TFP_Browser e;
  e.SetParent(&parent);
  // Only the home address is changed here; the current one is left for the dialog to set.
  e.HomeUrl = "file:///home.html";
  browsers.Log.clear();
  TModalScript modal;
  // The answers are used in order: the first EditProperties is cancelled, the second confirmed.
  modal.Answer(mrCancel).Answer(mrOk);
  EXPECT_EQ(e.EditProperties(), mrCancel);
  EXPECT_EQ(e.CurrentUrl, "http://www.example.com");
  EXPECT_EQ(e.EditProperties(), mrOk);
  EXPECT_EQ(e.CurrentUrl, "file:///home.html");
  // OK changes the stored address only. The page in the control stays until something navigates.
  EXPECT_TRUE(browsers.Log.empty());
}

TEST_F(MediaBrowserFake, HomeAddressByLanguage) {
  for (const auto& [language, home] : std::vector<std::pair<int, std::string>>{
           {0, "http://www.example.com"}, {1, "http://www.example.com/UK"}, {2, "http://www.example.com/UK"}}) {
    // Set before the element is made, because its constructor chooses the home address.
    globals::LanguageIndex = language;
    TFP_Browser e;
    EXPECT_EQ(e.HomeUrl, home) << language;
  }
}

TEST_F(MediaBrowserFake, RecordAndPageLinkAreEscaped) {
  QWidget parent;
  TFP_Browser e;
  e.SetParent(&parent);
  e.HomeUrl = "http://h/";
  e.CurrentUrl = "http://a/?q=\"x\"";
  // The record holds the address as it is, quotes included; only the page link below is escaped.
  EXPECT_EQ(ElementTail(e), TBytes().Int(200).Int(200).Str("http://h/").Str("http://a/?q=\"x\"").s);
  TStringList lines;
  // A page chooses its own title, so it may contain markup. Without escaping, this one would end
  // the link and open a script element in the written page.
  browsers.Live->Title = "\"><script>";
  e.WriteImageHtml(lines);
  ASSERT_EQ(lines.Count(), 1);
  EXPECT_EQ(lines[0], "<A HREF=\"http://a/?q=&quot;x&quot;\">&quot;&gt;&lt;script&gt;</A>");
  browsers.Live->Title.clear();
  lines.Clear();
  e.WriteImageHtml(lines);
  // Without a title the address serves as the link's text, escaped there too.
  EXPECT_EQ(lines[0], "<A HREF=\"http://a/?q=&quot;x&quot;\">http://a/?q=&quot;x&quot;</A>");

  // Reading re-parents the element to where it is: a new control at the address read.
  browsers.Log.clear();
  const std::string head = ElementHead(e);
  ReadBytes(head + TBytes().Int(120).Int(80).Str("http://h/").Str("http://b/").s,
            [&](TStream& s, TReader& r) { e.ReadFromStream(s, r, 50); });
  // The element keeps its parent, yet the control is made anew, and it opens the address read and
  // not the home address.
  EXPECT_EQ(browsers.Log, (std::vector<std::string>{"create", "navigate http://b/"}));
  EXPECT_EQ(e.Width, 120);
}

TEST_F(MediaBrowserFake, SnapshotShowsTheControlsRendering) {
  QWidget parent;
  TFP_Browser e;
  e.SetParent(&parent);
  browsers.Live->PageColor = 0x00FF00;
  TBitmap shot;
  e.PaintToBitmap(shot);
  // The point lies in the middle of the 200 x 200 element, well inside the frame.
  EXPECT_EQ(shot.Canvas().Pixels(100, 100), 0x00FF00);
}

// A browser component on its element, the element on a window so that it has a control.
struct TBrowserRig {
  // Declared first so that it is destroyed last. The element is a member and not on the heap: a
  // parent destroyed before it would try to delete it as its child.
  QWidget parent;
  TBound<TBTBrowser, TFP_Browser> b;
  // Built from the component, so it has to stay below it in the declaration order.
  TDrive drive{*b.component};
  TFakeBrowserControl* control = nullptr;
  explicit TBrowserRig(TFakeBrowsers& browsers) {
    b.element.SetParent(&parent);
    // The control exists only from SetParent on. The element owns it, and a further change of
    // parent would replace it and leave this pointer stale.
    control = browsers.Live;
    control->FinishPage("Start");
    browsers.Log.clear();
    // Inputs 1 to 5 act when they fall, so they rest high. The cycle after the start takes these
    // levels in, and a test then lets single ones fall.
    for (int i = 1; i <= 5; ++i) drive.Bit(i, true);
    drive.Text(0, "");
    b.component->SimStart();
    drive.Step();
  }
  // Runs the navigations queued for after the cycle.
  static void AfterCycle() { QCoreApplication::processEvents(); }
  bool Busy() const { return b.component->Outputs[0]->Value > 2.5L; }
  std::string Out(int i) const { return b.component->Outputs[static_cast<std::size_t>(i)]->GetText(); }
};

TEST_F(MediaBrowserFake, NewAddressNavigatesOnceAndOutputsFollowTheLoadingPage) {
  TBrowserRig rig(browsers);
  rig.drive.Text(0, "http://x/").Step();
  // Asking for a navigation does not make the component busy in this cycle; the output follows
  // once the page is loading.
  EXPECT_FALSE(rig.Busy());
  EXPECT_TRUE(rig.b.component->NavigationPending());
  EXPECT_TRUE(browsers.Log.empty());
  // The address still stands at the input, but while one navigation waits no second one is queued.
  rig.drive.Step();
  EXPECT_TRUE(browsers.Log.empty()) << "nothing while the navigation waits";
  rig.AfterCycle();
  EXPECT_EQ(browsers.Log, std::vector<std::string>{"navigate http://x/ nocache"});
  rig.drive.Step();
  EXPECT_TRUE(rig.Busy());
  EXPECT_EQ(rig.Out(2), "http://x/");
  EXPECT_EQ(rig.Out(1), "http://x/") << "the address while the page has no title";
  rig.control->Title = "Seite X";
  rig.drive.Step();
  EXPECT_EQ(rig.Out(1), "Seite X");
  // The element takes over the address of the loading page, so a control made anew later would
  // open this one.
  EXPECT_EQ(rig.b.element.CurrentUrl, "http://x/");
  rig.control->FinishPage("Seite X");
  rig.drive.Step();
  EXPECT_FALSE(rig.Busy());
  rig.drive.Step().Step();
  rig.AfterCycle();
  // The input has not changed since the navigation, so even after the page has finished it is not
  // opened again.
  EXPECT_EQ(browsers.Log.size(), 1u) << "the same address again is no new one";
}

// Each falling input leads to a single call. Unlike with a new address, the busy output rises in
// the same cycle.
TEST_F(MediaBrowserFake, EdgeInputsActOneAtATime) {
  const struct {
    int input;
    const char* log;
  } rows[] = {{1, "refresh"}, {3, "forward"}, {4, "back"}, {5, "navigate http://www.example.com nocache"}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.log);
    // A new rig for each row, with its inputs resting high and the log cleared, so one action
    // leaves nothing behind for the next.
    TBrowserRig rig(browsers);
    rig.drive.Bit(row.input, false).Step();
    EXPECT_TRUE(rig.Busy());
    rig.AfterCycle();
    EXPECT_EQ(browsers.Log, std::vector<std::string>{row.log});
  }
  // "|NAV" with no address does nothing.
  TBrowserRig rig(browsers);
  // Input 2 is left out of the rows above because it needs an address to go to.
  rig.drive.Bit(2, false).Step();
  rig.AfterCycle();
  EXPECT_FALSE(rig.Busy());
  EXPECT_FALSE(rig.b.component->NavigationPending());
  EXPECT_TRUE(browsers.Log.empty());
}

TEST_F(MediaBrowserFake, HomeAndNavigateFallingTogetherNavigateOneAfterTheOther) {
  TBrowserRig rig(browsers);
  // Gives "|NAV" an address and lets that page finish, so only the two edges below are left to
  // act.
  rig.drive.Text(0, "http://u/").Step();
  rig.AfterCycle();
  rig.control->FinishPage("U");
  browsers.Log.clear();
  // Both fall in one cycle. The home page goes first and the other request is remembered, although
  // its edge is not seen again.
  rig.drive.Bit(5, false).Bit(2, false).Step();
  EXPECT_TRUE(rig.Busy());
  // A second cycle before the event loop runs must neither queue the home page twice nor let the
  // waiting request overtake it.
  rig.drive.Step();
  rig.AfterCycle();
  EXPECT_EQ(browsers.Log, std::vector<std::string>{"navigate http://www.example.com nocache"});
  rig.drive.Step();
  rig.control->FinishPage("Home");
  // The waiting request is taken up by the first cycle that finds the page finished; until then it
  // stays back.
  rig.drive.Step();
  rig.AfterCycle();
  EXPECT_EQ(browsers.Log, (std::vector<std::string>{"navigate http://www.example.com nocache",
                                                    "navigate http://u/ nocache"}));
}

TEST_F(MediaBrowserFake, NavigationQueuedBeforeAStartIsCancelled) {
  TBrowserRig rig(browsers);
  rig.drive.Text(0, "http://x/").Step();
  // The start comes between queuing and the event loop, so the navigation belongs to the run
  // before and must not be carried out in the new one.
  rig.b.component->SimStart();
  rig.AfterCycle();
  EXPECT_TRUE(browsers.Log.empty());
  EXPECT_FALSE(rig.b.component->NavigationPending());
  // The address counts as new again after the start.
  rig.drive.Step();
  rig.AfterCycle();
  EXPECT_EQ(browsers.Log, std::vector<std::string>{"navigate http://x/ nocache"});
}

TEST(MediaBrowserFallback, NoControlShowsTheNoticeAndTheComponentDoesNothing) {
  // The factory belongs to the whole program, so the former one is kept here and put back at the
  // end for the tests that follow.
  const browser::TBrowserFactory previous = browser::SetBrowserFactory(nullptr);
  // A build without an engine, and a program whose engine library is not there.
  for (const char* library : {"", "/nonexistent/korvix_webengine.so"}) {
    SCOPED_TRACE(library);
    browser::SetBrowserModule(library);
    QWidget parent;
    TBound<TBTBrowser, TFP_Browser> b;
    b.element.SetParent(&parent);
    EXPECT_EQ(b.element.Control(), nullptr);
    EXPECT_FALSE(browser::HasBrowser());
    // With no control to report an address, the current one stays at the home address.
    EXPECT_EQ(b.element.CurrentUrl, b.element.HomeUrl);
    TRecordingCanvas canvas(200, 200);
    b.element.Paint(canvas);
    // In place of a page the element paints the notice and the address it would show.
    EXPECT_NE(TextCall(canvas.Calls(), TFP_Browser::NoBrowserNotice()), nullptr);
    EXPECT_NE(TextCall(canvas.Calls(), b.element.CurrentUrl), nullptr);
    TDrive drive(*b.component);
    b.component->SimStart();
    // A new address and a falling home input both ask for a navigation, yet without a control
    // neither is queued.
    drive.Text(0, "http://x/").Bit(5, false).Step();
    QCoreApplication::processEvents();
    EXPECT_FALSE(b.component->NavigationPending());
    EXPECT_EQ(b.component->Outputs[0]->Value, 0.0L);
    TStringList lines;
    b.element.WriteImageHtml(lines);
    EXPECT_EQ(lines[0], "<A HREF=\"http://www.example.com\">http://www.example.com</A>");
  }
  browser::SetBrowserModule({});
  browser::SetBrowserFactory(previous);
}

// ---- re-parenting ----

// Notes every parent it is given.
class TParentProbe : public TPanelElement {
 public:
  // Notes the call before passing it on to the real operation. Code that called Qt's own setParent
  // directly would leave no entry here, which is how the test would notice a place that goes round
  // it.
  void SetParent(QWidget* parent) override {
    Parents.push_back(parent);
    TPanelElement::SetParent(parent);
  }
  std::vector<QWidget*> Parents;
};

TEST_F(MediaFolders, EveryPlaceThatReparentsAnElementGoesThroughItsOperation) {
  // AddElement makes elements by class name, so the probe has to be registered first.
  ClassRegistry().RegisterClass<TParentProbe>("TParentProbe");
  panel::TFrontplatte w;
  auto* e = static_cast<TParentProbe*>(w.AddElement(w.Root(), "TParentProbe"));
  QWidget* design = &w.Root();
  EXPECT_EQ(e->Parents, std::vector<QWidget*>{design}) << "placing";
  w.AddPanelTab("Zwei");
  w.ShowPanelTab(0);
  // Placing the element and switching tabs have left entries; from here on only the selection
  // counts.
  e->Parents.clear();
  w.Root().SelectElement(0);
  ASSERT_EQ(e->Parents.size(), 1u);
  // A selected element sits inside the sizing frame, which becomes its parent as long as the
  // selection lasts.
  EXPECT_NE(dynamic_cast<TSizer*>(e->Parents[0]), nullptr) << "selection frame";
  w.Root().Deselect(-1);
  EXPECT_EQ(e->Parents.back(), design) << "selection released";
  e->Parents.clear();
  w.ShowPanelTab(1);
  w.ShowPanelTab(0);
  // Leaving the tab parks the element on the hidden panel, and coming back returns it to the
  // design surface.
  EXPECT_EQ(e->Parents, (std::vector<QWidget*>{panel::HiddenPanel(), design})) << "tab switched";
}

// ---- symbols ----

TEST(MediaSizes, ProjectorAndBrowserKeepAtLeastSixteenPixelsEachWay) {
  // This test has no fixture, so it registers the classes that CreateObject looks up by name.
  panel::RegisterPanelClasses();
  const struct {
    const char* className;
    int width, height, keptWidth, keptHeight;
  } cases[] = {
      {"TProjektor", 5, 3, 16, 16},     {"TProjektor", 40, 8, 40, 16}, {"TProjektor", 16, 16, 16, 16},
      {"TFP_Browser", 10, 100, 16, 100}, {"TFP_Browser", 0, 0, 16, 16}, {"TFP_Browser", 17, 15, 17, 16},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(std::string(k.className) + " " + std::to_string(k.width) + " x " + std::to_string(k.height));
    std::unique_ptr<TObject> object = ClassRegistry().CreateObject(k.className);
    auto* e = dynamic_cast<TPanelElement*>(object.get());
    ASSERT_NE(e, nullptr);
    // Asked twice: the second time the widget is at its minimum already.
    for (int i = 0; i < 2; ++i) {
      e->SetBounds(8, 8, k.width, k.height);
      // The element's own Width and Qt's width() are separate values. Both must show the size that
      // was kept: with 5 x 3 asked for, a Width of 5 beside a widget of 16 would put the frame and
      // the picture in the wrong place.
      EXPECT_EQ(e->Width, k.keptWidth);
      EXPECT_EQ(e->Height, k.keptHeight);
      EXPECT_EQ(e->width(), k.keptWidth);
      EXPECT_EQ(e->height(), k.keptHeight);
    }
  }
}

TEST(MediaSymbols, ProjectorAndBrowserShowASlideStackTheMediaPlayerItsCaption) {
  const auto stack = [](TBTRowFront& c) {
    TRecordingCanvas canvas(400, 400);
    c.Paint(canvas);
    const int cx = c.Body.Left + c.Body.Width() / 2, cy = c.Body.Top + c.Body.Height() / 2;
    const auto rects = canvas.CallsNamed("Rectangle");
    // Fewer than three rectangles would make the unsigned index below wrap round. The assertion
    // leaves only this lambda, not the test.
    ASSERT_GE(rects.size(), 3u);
    // Three sheets of 30 x 24, from the back to the front, each 8 further left and 7 lower than
    // the one before.
    const std::vector<std::vector<int>> expected = {{cx - 7, cy - 33, cx + 23, cy - 9},
                                                    {cx - 15, cy - 26, cx + 15, cy - 2},
                                                    {cx - 23, cy - 19, cx + 7, cy + 5}};
    for (std::size_t i = 0; i < 3; ++i) {
      // The last three rectangles are taken, because a component may draw others, such as its
      // body, before the symbol.
      const TCanvasCall& r = rects[rects.size() - 3 + i];
      EXPECT_EQ(r.Args, expected[i]);
      EXPECT_EQ(r.Pen.Color, 0x808080);
      EXPECT_EQ(r.Pen.Width, 2);
      // The white filling lets each sheet hide part of the one behind it.
      EXPECT_EQ(r.Brush.Color, clr::White);
    }
  };
  auto projector = MakeObject<TBTProjektor>();
  stack(*projector);
  auto web = MakeObject<TBTBrowser>();
  stack(*web);
  auto player = MakeObject<TBTMediaPlayer>();
  TRecordingCanvas canvas(400, 400);
  player->Paint(canvas);
  EXPECT_NE(TextCall(canvas.Calls(), "Media"), nullptr);
}

TEST(MediaComponents, NamesPinsAndTypeNames) {
  // Language 2 is French; the type name is looked up at the call, so the objects made here can be
  // asked in any language set later.
  globals::LanguageIndex = 2;
  auto projector = MakeObject<TBTProjektor>();
  auto player = MakeObject<TBTMediaPlayer>();
  auto web = MakeObject<TBTBrowser>();
  // The \r separates the two lines of the caption.
  EXPECT_EQ(projector->GetTypeName(), "Projecteur\rSlide-Show");
  EXPECT_EQ(player->GetTypeName(), "Lecteur Media");
  globals::LanguageIndex = 0;
  const auto names = [](const TIOBauteil::PinList& pins) {
    std::vector<std::string> out;
    for (const auto& p : pins) out.push_back(p->Name);
    return out;
  };
  // The order is part of the contract: pins are reached by index, so |RUN is input 0 and POS input
  // 3 in the tests above, and $URL is input 0 and |HME input 5 of the browser.
  EXPECT_EQ(names(player->Inputs), (std::vector<std::string>{"|RUN", "|STP", "|RST", "POS"}));
  EXPECT_EQ(names(player->Outputs), std::vector<std::string>{"POS"});
  EXPECT_EQ(names(web->Inputs), (std::vector<std::string>{"$URL", "|RFR", "|NAV", "|FWD", "|BCK", "|HME"}));
  EXPECT_EQ(names(web->Outputs), (std::vector<std::string>{"/BSY", "$NME", "$URL"}));
  EXPECT_EQ(projector->InputCount, 1);
  EXPECT_EQ((std::vector<std::string>{projector->Prefix, player->Prefix, web->Prefix}),
            (std::vector<std::string>{"PJ", "MPL", "www"}));
}

}  // namespace
