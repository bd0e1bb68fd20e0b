// The Y(t) recorder element: the sample limit, zooms and pages, following the
// newest samples, the display lists, storage only as samples arrive, hot keys,
// the pop-up menu's rule and its web page.
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QToolButton>

#include <cmath>

#include "RecorderFixture.h"
#include "core/FP_Element.h"
#include "core/Globals.h"
#include "core/Hotkey.h"
#include "platform/StringList.h"
#include "platform/Numeric.h"

namespace {

using RecorderElement = RecorderTest;

// Exercises the recorder element without a component: tests feed samples through Fill or
// AddSample, put their own handlers on OnRecord, OnStop and OnPlay, and read back the window, the
// channels and the controls. The element asks for a start or stop through these handlers, while
// SetRecording switches its own state, so a handler that merely counts leaves that state alone.
// Display lists, zooms and pages all work on the range held by Graf. The web tests add a temporary
// folder and process-wide panel settings, which they clear again afterwards.
TEST_F(RecorderElement, TheSampleThatFillsAChannelStopsTheRecording) {
  int stops = 0;
  element->OnStop = [&] { ++stops; };
  Fill(1, 71999, [](int) { return 1.0; });
  EXPECT_EQ(stops, 0);
  element->AddSample(1, 7199.9, 2);
  EXPECT_EQ(stops, 1);
  // Until the stop is handled every further sample asks again, and none is kept.
  element->AddSample(1, 7200, 3);
  EXPECT_EQ(stops, 2);
  EXPECT_EQ(element->Channel(1).size(), 72000u);
  EXPECT_EQ(element->Channel(1).back().Value, 2);
  // The storage grows to the limit and not beyond it, as plain doubling could.
  EXPECT_EQ(element->Channel(1).capacity(), 72000u);
}

TEST_F(RecorderElement, ZoomAllOverEqualValuesOpensAroundThem) {
  // Channel 0 has the longer run, 50 samples, and sets the right edge at 49 periods. With all
  // values equal the range would have no height, so it opens by 100000 to either side.
  Fill(0, 50, [](int) { return 3.0; });
  Fill(2, 20, [](int) { return 3.0; });
  element->ZoomAll();
  EXPECT_DOUBLE_EQ(YMin(), 3.0 - 100000);
  EXPECT_DOUBLE_EQ(YMax(), 3.0 + 100000);
  EXPECT_DOUBLE_EQ(XMin(), 0);
  EXPECT_DOUBLE_EQ(XMax(), 49 * RoundToReal48(0.1));
  // While recording it waits for Auto-zoom.
  element->SetRecording(true);
  // A range unlike the data's makes it visible that ZoomAll leaves the window alone while
  // recording, and that it acts again once AutoZoom is on.
  element->Graf->SetRange(0, 1, 0, 1);
  element->ZoomAll();
  EXPECT_DOUBLE_EQ(YMax(), 1);
  element->Graf->AutoZoom = true;
  element->ZoomAll();
  EXPECT_DOUBLE_EQ(YMax(), 3.0 + 100000);
}

TEST_F(RecorderElement, FollowingKeepsTheWindowAtTheNewestSample) {
  const double p = element->SamplePeriod;
  EXPECT_DOUBLE_EQ(XMin(), -p * GridWidth());
  EXPECT_DOUBLE_EQ(XMax(), -p);
  // Clear applies the new window at once. With no samples yet, a fixed window of 10 ends at 0,
  // while one that follows the grid width ends one period before 0.
  element->TimeWindow = 10;
  element->Clear();
  EXPECT_DOUBLE_EQ(XMin(), -10);
  EXPECT_DOUBLE_EQ(XMax(), 0);
  element->SetRecording(true);
  // Sample k lies at k periods, and the right edge at k + 1, one period past it. The width must
  // stay at 10 s on every pass, so small errors may not add up over 300 moves.
  for (int k = 0; k < 300; ++k) {
    element->AddSample(0, p * k, std::sin(k * 0.1));
    element->Follow(1);
    ASSERT_NEAR(XMax() - XMin(), 10, 1e-9);
    ASSERT_NEAR(XMax(), p * (k + 1), 1e-9);
  }
  element->SetRecording(false);
  element->TimeWindow = 0;
  element->Clear();
  EXPECT_DOUBLE_EQ(XMin(), -p * GridWidth());
  EXPECT_DOUBLE_EQ(XMax(), -p);
}

TEST_F(RecorderElement, PagesMoveByOneWindowAndResetTheValues) {
  // The values start out at 0 to 1, so the first page change has to bring in -2 to 8. The window
  // goes from 10..20 to 20..30, then back twice to 0..10, and the reset uses the 5 s time window,
  // starting at 0.
  element->YLow = -2;
  element->YHigh = 8;
  element->Graf->SetRange(10, 20, 0, 1);
  element->NextPage();
  EXPECT_DOUBLE_EQ(XMin(), 20);
  EXPECT_DOUBLE_EQ(XMax(), 30);
  EXPECT_DOUBLE_EQ(YMin(), -2);
  element->PreviousPage();
  element->PreviousPage();
  EXPECT_DOUBLE_EQ(XMin(), 0);
  EXPECT_DOUBLE_EQ(YMax(), 8);
  element->TimeWindow = 5;
  element->ZoomReset();
  EXPECT_DOUBLE_EQ(XMin(), 0);
  EXPECT_DOUBLE_EQ(XMax(), 5);
}

TEST_F(RecorderElement, DisplayListsHoldAboutOnePointPerPixelAndOneBeyondEachEdge) {
  // Channel 0 reaches from 0 to 999.9 s and channel 1 has three samples. The 5000 samples between
  // 100 and 600 s have to be thinned, while the few between 0.5 and 5 s are listed one by one.
  Fill(0, 10000, [](int k) { return k % 7; });
  Fill(1, 3, [](int k) { return k; });
  const int w = GridWidth();
  const std::vector<TSamplePoint>& s = element->Channel(0);
  const struct {
    double xmin, xmax;
    bool dense;  // more samples in the window than pixels
  } cases[] = {{100, 600, true}, {0.5, 5, false}, {0.05, 999.9, true}, {250.04, 250.3, false}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.xmin);
    element->Graf->SetRange(k.xmin, k.xmax, -1, 8);
    const std::vector<std::size_t>& list = element->Graf->Curves[0]->DisplayList;
    // The list holds indexes into the channel's samples. The check stops the test early because
    // entries 0 and 1 are read below.
    ASSERT_GT(list.size(), 2u);
    EXPECT_TRUE(std::is_sorted(list.begin(), list.end()));
    // The polyline reaches both edges: a point on or beyond each.
    EXPECT_LT(s[list[0]].Time, k.xmin);
    EXPECT_GE(s[list[1]].Time, k.xmin - 0.05);
    // Three endings are accepted: a point at or past the right edge, the channel's last sample, or
    // a point within one pixel's time of that last sample, since thinning may skip the very last
    // one.
    EXPECT_TRUE(s[list.back()].Time >= k.xmax || list.back() == s.size() - 1 ||
                s[list.back()].Time > s.back().Time - (k.xmax - k.xmin) / w)
        << s[list.back()].Time;
    // A thinned list has about one entry per pixel. Otherwise it has the samples in the window and
    // one beyond each edge: 0.5 to 5 s gives 45 + 2 = 47, with 3 allowed either way.
    const double expected = k.dense ? w : (k.xmax - k.xmin) / 0.1 + 2;
    EXPECT_NEAR(static_cast<double>(list.size()), expected, 3.0);
  }
  // A window beyond a short channel empties its list; the channels after it follow the window.
  Fill(2, 1000, [](int k) { return k; });
  element->Graf->SetRange(0, 0.2, -1, 8);
  ASSERT_EQ(element->Graf->Curves[1]->DisplayList.size(), 3u);
  // Channel 1 ends at 0.2 s and has nothing to show here. Channel 2 starts at index 499, which is
  // 49.9 s, the one point before the left edge.
  element->Graf->SetRange(50, 60, -1, 8);
  EXPECT_TRUE(element->Graf->Curves[1]->DisplayList.empty());
  EXPECT_EQ(element->Graf->Curves[2]->DisplayList.front(), 499u);
}

TEST_F(RecorderElement, StorageComesOnlyWithSamplesAndGoesWithClear) {
  // Two hundred idle elements must hold no sample memory at all, so the cost of a panel with many
  // recorders depends on those in use.
  std::vector<std::unique_ptr<TFPGraf>> placed;
  for (int i = 0; i < 200; ++i) placed.push_back(std::make_unique<TFPGraf>());
  for (const auto& e : placed)
    for (int c = 0; c < 4; ++c) ASSERT_EQ(e->Channel(c).capacity(), 0u);
  Fill(3, 1000, [](int) { return 0.0; });
  // Growth may overshoot the 1000 samples but has to stay below four times that number. Clear then
  // gives the memory back and does not just set the size to 0.
  EXPECT_GE(element->Channel(3).capacity(), 1000u);
  EXPECT_LT(element->Channel(3).capacity(), 4000u);
  element->Clear();
  EXPECT_EQ(element->Channel(3).capacity(), 0u);
}

TEST_F(RecorderElement, TimeBaseHotkeysStopAtTheEndsOfTheTable) {
  THotkey& up = *element->Hotkeys[0];
  THotkey& down = *element->Hotkeys[1];
  // Action 12 moves one entry up in the time bases and 13 one entry down. At 19 and at 0, the ends
  // of the table, the key changes nothing.
  up.ActionIndex = 12;
  down.ActionIndex = 13;
  const struct {
    int from;
    THotkey* key;
    int to;
  } cases[] = {{19, &up, 19}, {0, &down, 0}, {6, &up, 7}, {6, &down, 5}};
  for (const auto& k : cases) {
    // The list entry is chosen first and TimeBaseChanged then takes it over, so each case starts
    // from its own index. The last case leaves 5, which the check while recording relies on.
    element->Bar->TB_Combo->setCurrentIndex(k.from);
    element->TimeBaseChanged();
    element->HotkeyDown(k.key);
    EXPECT_EQ(element->SampleRateIndex, k.to) << k.from;
    EXPECT_EQ(element->Bar->TB_Combo->currentIndex(), k.to);
  }
  // Not while recording: the list is locked.
  element->SetRecording(true);
  element->HotkeyDown(&up);
  EXPECT_EQ(element->SampleRateIndex, 5);
}

TEST_F(RecorderElement, KeysReachTheHotkeysAndTheirCommands) {
  int records = 0, stops = 0;
  element->OnRecord = [&] { ++records; };
  element->OnStop = [&] { ++stops; };
  THotkey& h = *element->Hotkeys[4];
  h.KeyCode = 'R';
  h.ActionIndex = 1;
  // The samples are there to show that the record command empties the channels. OnRecord only
  // counts here, so it is the element that clears them.
  Fill(0, 5, [](int) { return 1.0; });
  element->KeyDown('R', 0);
  element->KeyUp('R', 0);
  EXPECT_EQ(records, 1);
  EXPECT_TRUE(element->Channel(0).empty());
  h.ActionIndex = 2;
  element->KeyDown('R', 0);
  EXPECT_EQ(stops, 1);
}

TEST_F(RecorderElement, SettingThePeriodWhileRecordingRestartsIt) {
  std::vector<std::string> calls;
  element->OnRateChanged = [&] { calls.push_back("rate"); };
  // The handler has to end the recording itself, as the element only asks for the stop. The order
  // in calls is the point of the test: rate first, then stop, then a new start.
  element->OnStop = [&] {
    calls.push_back("stop");
    element->SetRecording(false);
  };
  element->OnRecord = [&] { calls.push_back("record"); };
  element->OnPlay = [&] { calls.push_back("play"); };
  Fill(0, 10, [](int) { return 1.0; });
  element->SetRecording(true);
  element->SetSamplePeriod(0.5);
  EXPECT_EQ(calls, (std::vector<std::string>{"rate", "stop", "record"}));
  EXPECT_TRUE(element->Channel(0).empty());
  calls.clear();
  Fill(0, 10, [](int) { return 1.0; });
  // Playing is set before SetRecording, which makes this run a playback. Ending a recording clears
  // Playing, yet play is called after the stop, so the element must have noted the mode
  // beforehand. A playback keeps its ten samples, where a recording starts empty.
  element->Playing = true;
  element->SetRecording(true);
  element->SetSamplePeriod(0.2);
  EXPECT_EQ(calls, (std::vector<std::string>{"rate", "stop", "play"}));
  EXPECT_EQ(element->Channel(0).size(), 10u);
  // An index outside the table keeps the period and selects nothing.
  element->SampleRateIndex = 25;
  element->ApplyTimeBase();
  EXPECT_EQ(element->SamplePeriod, RoundToReal48(0.2));
  EXPECT_EQ(element->Bar->TB_Combo->currentIndex(), -1);
}

TEST_F(RecorderElement, ThePopupMenuLocksZoomResetAndLoadWhileRecording) {
  QList<QAction*> items = element->PopupMenu->actions();
  ASSERT_EQ(items.size(), 13);
  for (const bool recording : {false, true}) {
    element->SetRecording(recording);
    // The menu's states are brought up to date here, after the change of mode. Four of the
    // thirteen entries, 5, 7, 8 and 9, are locked during a recording.
    element->PreparePopupMenu();
    for (int i = 0; i < items.size(); ++i) {
      const bool locked = i == 5 || i == 7 || i == 8 || i == 9;
      EXPECT_EQ(items[i]->isEnabled(), !(recording && locked)) << i;
    }
  }
  EXPECT_EQ(items[7]->text().toStdString(), "Zoom reset");
  EXPECT_EQ(items[9]->text().toStdString(), "Laden...");
  element->ShowPlayback(false);
  EXPECT_FALSE(items[1]->isVisible());
  // isVisibleTo asks whether the button would show if the element did, so the check also holds
  // when the element is not on screen.
  EXPECT_FALSE(element->Bar->SB_Play->isVisibleTo(element.get()));
}

TEST_F(RecorderElement, RecordingLocksTheTimeBaseAndHidesTheAxisLabel) {
  // The position text is filled in first so that its clearing can be seen.
  element->Bar->xPosLabel->setText("x");
  element->SetRecording(true);
  EXPECT_FALSE(element->Bar->TB_Combo->isEnabled());
  EXPECT_FALSE(element->Graf->AxisLabel->isVisible());
  EXPECT_TRUE(element->Graf->RecordingLock);
  EXPECT_TRUE(element->Graf->Raster->Locked);
  EXPECT_TRUE(element->Bar->xPosLabel->text().isEmpty());
  // Playing has to be set before SetRecording for the playback cursor to appear. Switching
  // recording off takes back both the cursor and the flag.
  element->Playing = true;
  element->SetRecording(true);
  EXPECT_TRUE(element->Graf->PlaybackCursor->isVisible());
  element->SetRecording(false);
  EXPECT_FALSE(element->Playing);
  EXPECT_FALSE(element->Graf->PlaybackCursor->isVisible());
  EXPECT_TRUE(element->Bar->TB_Combo->isEnabled());
}

// From the element's first width on, every button of the bar takes its own clicks and
// the time-base list shows the chosen name whole.
TEST_F(RecorderElement, TheBarLeavesEveryButtonFreeAndShowsEachTimeBaseWhole) {
  for (int width : {TFPGraf::kMinWidth, 338, TYT_Control::kWidth, 800}) {
    SCOPED_TRACE(width);
    element->SetBounds(0, 0, width, 192);
    // childAt returns the topmost child at the button's centre. Another result means that
    // something covers the button there and takes its clicks.
    for (QToolButton* b : element->Bar->Buttons())
      EXPECT_EQ(element->childAt(b->mapTo(element.get(), b->rect().center())), b) << b->toolTip().toStdString();
    QComboBox& list = *element->Bar->TB_Combo;
    for (int i = 0; i < list.count(); ++i) {
      list.setCurrentIndex(i);
      // The style is asked for the text field inside the list, because the arrow and the frame
      // take part of its width. Each name's width is then compared with that room.
      QStyleOptionComboBox shown;
      shown.initFrom(&list);
      shown.currentText = list.currentText();
      shown.subControls = QStyle::SC_All;
      const QRect room = list.style()->subControlRect(QStyle::CC_ComboBox, &shown, QStyle::SC_ComboBoxEditField, &list);
      EXPECT_LE(list.fontMetrics().horizontalAdvance(list.currentText()), room.width())
          << list.currentText().toStdString();
    }
  }
}

// At the element's first size every caption of the bar shows whole in each language:
// the time base's caption over its list and each status in the read-outs' corner.
TEST_F(RecorderElement, TheBarsCaptionsShowWholeInEveryLanguage) {
  for (int language : {0, 1, 2}) {
    SCOPED_TRACE(language);
    // The language is set before the element is made, so its captions are created in that
    // language.
    globals::LanguageIndex = language;
    TFPGraf fresh;
    fresh.show();
    EXPECT_EQ(fresh.Width, 320);
    TYT_Control& bar = *fresh.Bar;
    const auto showsWhole = [](const QLabel& label) {
      EXPECT_LE(label.fontMetrics().horizontalAdvance(label.text()), label.contentsRect().width())
          << label.text().toStdString();
    };
    showsWhole(*bar.Label1);
    // Nothing lies over the caption's end, and no status meets it.
    const QRect caption = bar.Label1->geometry();
    // The caption's last pixel column is probed. If a neighbour overlapped the end of the text,
    // childAt would return that neighbour.
    EXPECT_EQ(bar.P_Speedbar->childAt(caption.right(), caption.center().y()), bar.Label1);
    for (yt::TStatus status : {yt::TStatus::Rec, yt::TStatus::Play, yt::TStatus::Stop}) {
      fresh.ShowStatus(status);
      QLabel& shown = *bar.StatusLabel;
      showsWhole(shown);
      const int width = shown.fontMetrics().horizontalAdvance(shown.text());
      // The status text stands at the right of its label, so its rectangle starts at the label's
      // width less the text's width. A label of 60 pixels with 40 of text gives a start of 20. It
      // is mapped to the bar so that it can be compared with the caption's place.
      const QRect text(shown.mapTo(bar.P_Speedbar, QPoint(shown.width() - width, 0)), QSize(width, shown.height()));
      EXPECT_FALSE(caption.intersects(text)) << shown.text().toStdString();
    }
  }
  // The language index is global and has to go back to 0, or later tests would see French texts.
  globals::LanguageIndex = 0;
}

class RecorderWeb : public RecorderTest {
 protected:
  // The folder must exist before the element writes its picture, which goes to TempFiles under
  // WebDir. The designation YT1 names the picture, the map and the form field.
  void SetUp() override {
    RecorderTest::SetUp();
    std::filesystem::create_directories(temp / "TempFiles");
    panel::WebDir = temp.Path();
    panel::WebFormPrefix = "/Korvix";
    panel::RootPanelName = "MainModul";
    element->Designation = "YT1";
    element->AssignFullName("MainModul", "");
  }
  // The panel settings are shared by the whole process, so they are emptied before the next test.
  void TearDown() override {
    panel::WebDir.clear();
    panel::WebFormPrefix.clear();
    panel::RootPanelName.clear();
    RecorderTest::TearDown();
  }
  // Ends each line with a newline, so that a check can look for text running over several lines,
  // such as the form tag followed by its select.
  static std::string Joined(const TStringList& lines) {
    std::string s;
    for (int i = 0; i < lines.Count(); ++i) s += lines[i] + "\n";
    return s;
  }
};

TEST_F(RecorderWeb, TheDetailPageOffersTheTimeBases) {
  TStringList lines;
  element->WriteDetailHtml(lines);
  const std::string page = Joined(lines);
  EXPECT_NE(page.find("</BR>\n<form action=\"/Korvix/Submit\">\n<select"), std::string::npos) << page;
  EXPECT_NE(page.find("name=\"Client0.FPL0.YT1\""), std::string::npos);
  // The page marks the current time base as selected. Index 6 is 100 ms, and each value is a T
  // followed by the index, the form that WebValue reads back.
  EXPECT_NE(page.find("<option VALUE=\"T6\"selected>100 ms"), std::string::npos);
  EXPECT_NE(page.find("<option VALUE=\"T19\">30 min"), std::string::npos);
  EXPECT_NE(page.find("<input type=\"submit\" value=\"Absenden\">\n</form>"), std::string::npos);
}

TEST_F(RecorderWeb, TheImageMapLinksEveryButtonWhileTheBarIsShown) {
  const auto areas = [&] {
    TStringList lines;
    element->WriteImageHtml(lines);
    const std::string html = Joined(lines);
    std::size_t n = 0;
    // Each search starts one character after the last hit, so every area is counted once.
    for (std::size_t at = html.find("<area"); at != std::string::npos; at = html.find("<area", at + 1)) ++n;
    // rfind with position 0 matches only at the very start, so the picture tag has to come before
    // everything else.
    EXPECT_EQ(html.rfind("<img src=\"\\TempFiles\\YT1.jpg\" border=\"0\" alt=\"Y(t)-Schreiber\" usemap=\"#YT1\">", 0),
              0u)
        << html;
    EXPECT_NE(html.find("<map name=\"YT1\">"), std::string::npos);
    EXPECT_NE(html.find("Action=16"), std::string::npos);
    EXPECT_NE(html.find("coords=\"0,0,320,192\" HREF=\"/Details?ClientNo=0&FPLNo=0&Control=YT1&Action=1\""),
              std::string::npos)
        << html;
    EXPECT_EQ(html.substr(html.size() - 7), "</map>\n");
    return n;
  };
  EXPECT_EQ(areas(), 13u);
  EXPECT_TRUE(std::filesystem::exists(temp / "TempFiles" / "YT1.JPG"));
  // Action 16 hides the operating bar. Its own link and the one over the whole picture remain,
  // which makes two areas instead of thirteen, and the other checks in the lambda still hold.
  element->WebAction(16);
  EXPECT_FALSE(element->BedienteilSichtbar);
  EXPECT_EQ(areas(), 2u);
}

TEST_F(RecorderWeb, ActionsClickTheButtonsAndValuesSelectATimeBase) {
  int records = 0;
  element->OnRecord = [&] { ++records; };
  element->WebAction(6);
  EXPECT_EQ(records, 1);
  Fill(0, 10, [](int k) { return k; });
  // Action 11 zooms to all samples: the values run from 0 to 9, so the top becomes 9.
  element->WebAction(11);
  EXPECT_DOUBLE_EQ(YMax(), 9);
  element->WebValue("T3");
  EXPECT_EQ(element->SampleRateIndex, 3);
  EXPECT_EQ(element->Bar->TB_Combo->currentIndex(), 3);
  // A value without a number after the T selects index 0 and does not keep the 3 from before.
  element->WebValue("Tx");
  EXPECT_EQ(element->SampleRateIndex, 0);
}

}  // namespace

namespace {

// Every button of the operating bar shows a picture, or for record, stop and
// play their symbol, and tells what it does in the program's language.
TEST_F(RecorderElement, OperatingButtonsShowPicturesAndHints) {
  struct TRow {
    int Language;
    const char* SaveHint;
  };
  for (const TRow row : {TRow{0, "Speichern"}, TRow{1, "Save"}, TRow{2, "Sauver"}}) {
    SCOPED_TRACE(row.Language);
    globals::LanguageIndex = row.Language;
    TYT_Control bar(nullptr);
    for (QToolButton* b : bar.Buttons()) {
      // A symbol button carries one character above U+2000 and no picture is asked of it. The
      // others need an icon and must show it without text.
      const bool symbol = b->text().size() == 1 && b->text()[0].unicode() > 0x2000;
      EXPECT_TRUE(symbol || !b->icon().pixmap(16, 16).isNull()) << b->text().toStdString();
      EXPECT_TRUE(symbol || b->toolButtonStyle() == Qt::ToolButtonIconOnly) << b->text().toStdString();
      EXPECT_FALSE(b->toolTip().isEmpty()) << b->text().toStdString();
    }
    EXPECT_EQ(bar.SB_Save->toolTip().toStdString(), row.SaveHint);
  }
  globals::LanguageIndex = 0;
}

}  // namespace
