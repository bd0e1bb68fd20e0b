// The media player on Qt Multimedia's ffmpeg backend, offscreen, with clips that
// Debian's ffmpeg makes for the test: a 4 s video of the test pattern and a 2 s
// sine tone. The video pauses at its middle frame, which must be the frame ffmpeg
// itself decodes there; the component's edges move the position. Screenshots of
// the panel's media elements are saved here too.
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QTableWidget>
#include <QTest>

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "PanelFixture.h"
#include "TestPaths.h"
#include "frontpanel/DLG_Projektor.h"
#include "frontpanel/FP_Media.h"
#include "frontpanel/bound/BT_Media.h"
#include "platform/GraphicsQt.h"
#include "platform/media/QtMedia.h"
#include "testsupport/MissingPeer.h"
#include "testsupport/frontpanel/DisplayHarness.h"
#include "testsupport/platform/FileBytes.h"
#include "testsupport/platform/ProcessLocale.h"
#include "testsupport/platform/TempDir.h"
#include "testsupport/platform/TestDialogs.h"
#include "testsupport/platform/TestModal.h"
#include "testsupport/platform/WaitCap.h"

namespace fs = std::filesystem;

namespace {

constexpr int kCapMs = static_cast<int>(std::chrono::milliseconds(kWaitCap).count());

bool Run(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()) == 0; }

// Made once for the whole program: the clips take a second to encode.
struct TClips {
  TTempDir dir;
  fs::path clip = dir / "testsrc.mp4";
  fs::path sine = dir / "sine.wav";
  fs::path middle = dir / "middle.rgb";
  bool made = false;
  TClips() {
    const std::string ffmpeg = "ffmpeg -nostdin -v error -y ";
    made = Run(ffmpeg + "-f lavfi -i testsrc=d=4:s=160x120:r=10 -c:v mpeg4 -pix_fmt yuv420p '" + clip.string() + "'") &&
           Run(ffmpeg + "-f lavfi -i sine=frequency=440:duration=2 '" + sine.string() + "'") &&
           Run(ffmpeg + "-ss 2 -i '" + clip.string() + "' -frames:v 1 -f rawvideo -pix_fmt rgb24 '" + middle.string() +
               "'");
  }
};

TClips& Clips() {
  static TClips clips;
  return clips;
}

class MediaPlayback : public PanelTest {
 protected:
  void SetUp() override {
    PanelTest::SetUp();
    ASSERT_TRUE(Clips().made) << "ffmpeg (scripts/bootstrap installs it) could not make the test clips";
    previous_ = media::SetMediaBackendFactory(&media::CreateQtMediaBackend);
    globals::ProgramDir = dir.Path();
  }
  void TearDown() override {
    media::SetMediaBackendFactory(previous_);
    PanelTest::TearDown();
  }
  // The file is stored by its name and found beside the project: its path in a deep
  // temporary folder would not fit the short form of the text built here.
  static void Read(TMediPlayer& m, const fs::path& file) {
    globals::ProjectDir = file.parent_path();
    const std::string head = Written([&](TStream& s, TWriter& w) { m.TFP_Element::WriteToStream(s, w); });
    ReadBytes(head + TBytes().Str(file.filename().string()).s,
              [&](TStream& s, TReader& r) { m.ReadFromStream(s, r, 50); });
  }
  // Reads the clip and waits until it is paused at its middle with a frame to show.
  // The waits' caps end only a failing test; decoding on a busy machine takes seconds.
  static bool ReadAndSettle(TMediPlayer& m, const fs::path& file) {
    Read(m, file);
    return QTest::qWaitFor(
        [&] {
          TBitmap frame;
          m.Player.CurrentFrame(frame);
          return m.Player.Loaded() && m.Player.Position() == m.Player.Length() / 2 && !frame.Empty();
        },
        30000);
  }
  TTempDir dir;
  media::TMediaBackendFactory previous_ = nullptr;
};

// The largest difference of one channel between the frame shown and ffmpeg's decode.
int LargestDifference(const QImage& shown, const std::string& rgb, int width, const std::vector<QPoint>& points) {
  int largest = 0;
  for (const QPoint& p : points) {
    const std::size_t at = (static_cast<std::size_t>(p.y()) * static_cast<std::size_t>(width) + p.x()) * 3;
    const QRgb pixel = shown.pixel(p);
    const int channels[] = {qRed(pixel), qGreen(pixel), qBlue(pixel)};
    for (int c = 0; c < 3; ++c)
      largest = std::max(largest, std::abs(channels[c] - static_cast<unsigned char>(rgb[at + static_cast<std::size_t>(c)])));
  }
  return largest;
}

TEST_F(MediaPlayback, ClipPausesAtItsMiddleFrame) {
  TMediPlayer m;
  ASSERT_TRUE(ReadAndSettle(m, Clips().clip));
  EXPECT_EQ(m.Player.Length(), 4000);
  EXPECT_EQ(m.Player.Position(), 2000);

  const std::string rgb = FileBytes(Clips().middle);
  ASSERT_EQ(rgb.size(), 160u * 120u * 3u);
  // Points in the colour bars, the gradient and the moving parts of the pattern.
  const std::vector<QPoint> points = {{10, 10}, {50, 30}, {100, 20}, {150, 40}, {80, 60}, {30, 100}, {120, 110}};
  int difference = 255;
  // The frame of the seek may follow the first one decoded.
  (void)QTest::qWaitFor(
      [&] {
        TBitmap frame;
        m.Player.CurrentFrame(frame);
        if (frame.Width() != 160 || frame.Height() != 120) return false;
        difference = LargestDifference(BitmapImage(frame), rgb, 160, points);
        return difference <= 4;
      },
      30000);
  EXPECT_LE(difference, 4);

  // The element paints that frame inside its frame, here at its own size.
  const int f = m.FrameWidth();
  m.SetSize(160 + 2 * f, 120 + 2 * f);
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        TBitmap shownFrame;
        m.Player.CurrentFrame(shownFrame);
        return m.Player.Loaded() && m.Player.Position() == 2000 && !shownFrame.Empty();
      },
      30000));
  m.SetBisteTransparent(false);
  const QImage shown = RenderElement(m);
  ASSERT_FALSE(shown.isNull());
  TBitmap frame;
  m.Player.CurrentFrame(frame);
  ASSERT_FALSE(frame.Empty());
  EXPECT_EQ(Pixel(shown, f + 80, f + 60), Pixel(BitmapImage(frame), 80, 60));
}

TEST_F(MediaPlayback, RunEdgeAdvancesAndStopKeepsThePosition) {
  TBound<TBTMediaPlayer, TMediPlayer> b;
  ASSERT_TRUE(ReadAndSettle(b.element, Clips().clip));
  TDrive drive(*b.component);
  b.component->SimStart();
  drive.Bit(0, true).Bit(1, true).Bit(2, true).Value(3, 50).Step();
  drive.Bit(0, false).Step();
  ASSERT_TRUE(QTest::qWaitFor([&] { return b.element.Player.Position() > 2200; }, 30000))
      << b.element.Player.Position();
  drive.Step();
  EXPECT_GT(b.component->Outputs[0]->Value, 50.0L);
  drive.Bit(1, false).Step();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !b.element.Player.Playing(); }, kCapMs)) << "the player plays on";
  // Paused where it was: not back at the start or the middle, and not played on to the end.
  EXPECT_GT(b.element.Player.Position(), 2200);
  EXPECT_LT(b.element.Player.Position(), b.element.Player.Length()) << "played on to the end";
}

TEST_F(MediaPlayback, SoundFileOpensAndPlaysWithoutASoundDevice) {
  TMediPlayer m;
  Read(m, Clips().sine);
  ASSERT_TRUE(QTest::qWaitFor([&] { return m.Player.Loaded(); }, 30000));
  EXPECT_NEAR(static_cast<double>(m.Player.Length()), 2000.0, 50.0);
  m.Player.Play();
  QTest::qWait(200);
  m.Player.Stop();
  EXPECT_LE(m.Player.Position(), m.Player.Length());
}

TEST_F(MediaPlayback, MissingFileHasNoLengthAndNoPosition) {
  TBound<TBTMediaPlayer, TMediPlayer> b;
  Read(b.element, dir / "fehlt.mp4");
  QTest::qWait(100);
  EXPECT_EQ(b.element.Player.Length(), 0);
  TDrive drive(*b.component);
  b.component->SimStart();
  drive.Bit(0, false).Bit(1, true).Bit(2, true).Value(3, 30).Step();
  EXPECT_EQ(b.component->Outputs[0]->Value, 0.0L);
}

// A project folder may be named anything a user can type: the clip beside the project
// loads whatever the folder's name holds, under the C locale and a desktop's alike.
struct TFolderCase {
  const char* label;
  const char* folder;
  const char* locale;
};

void PrintTo(const TFolderCase& c, std::ostream* out) { *out << '"' << c.folder << "\" under " << c.locale; }

class MediaInNamedFolder : public MediaPlayback, public ::testing::WithParamInterface<TFolderCase> {};

TEST_P(MediaInNamedFolder, ClipLoadsAtItsMiddle) {
  TProcessLocale locale(GetParam().locale);
  if (!locale.Active()) SKIP_FOR_MISSING_PEER() << GetParam().locale << " is not installed";
  const fs::path folder = dir / GetParam().folder;
  fs::create_directories(folder);
  fs::copy_file(Clips().clip, folder / "testsrc.mp4");
  TMediPlayer m;
  EXPECT_TRUE(ReadAndSettle(m, folder / "testsrc.mp4")) << "loaded: " << m.Player.Loaded();
  EXPECT_EQ(m.Player.Length(), 4000);
}

constexpr TFolderCase kFolderCases[] = {
    {"Umlauts_C", "Prüfstand ä", "C"},  {"Umlauts_de", "Prüfstand ä", "de_DE.UTF-8"},
    {"NonLatin_C", "Вход €", "C"},      {"Blank_de", "mit Blank", "de_DE.UTF-8"},
    {"Percent_C", "Anteil %41 %", "C"}, {"Hash_de", "Nr#1", "de_DE.UTF-8"},
    {"Question_C", "wer?wie", "C"},
};

INSTANTIATE_TEST_SUITE_P(Folders, MediaInNamedFolder, ::testing::ValuesIn(kFolderCases),
                         [](const auto& info) { return std::string(info.param.label); });

// How many of the process's descriptors lead to `file`.
int DescriptorsOn(const fs::path& file) {
  int count = 0;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator("/proc/self/fd", ec)) {
    std::error_code gone;
    if (fs::equivalent(entry.path(), file, gone)) ++count;
  }
  return count;
}

// The backend holds the clip open while it may read it, and no longer: a project that
// loads clip after clip must not run out of descriptors nor keep removed files alive.
// What the player reads is the clip the opener judged, through the name of the very
// descriptor the backend holds: the decoder's own descriptor on the clip proves nothing.
bool SourceIsHeld(const media::IMediaBackend& backend, const fs::path& file) {
  const std::string source = media::QtMediaSourceFile(backend);
  std::error_code ec;
  return source.starts_with("/proc/self/fd/") && fs::equivalent(source, file, ec);
}

TEST_F(MediaPlayback, BackendHoldsTheClipOpenOnlyWhileItIsItsSource) {
  const fs::path clip = dir / "Prüfstand ä" / "clip.mp4";
  fs::create_directories(clip.parent_path());
  fs::copy_file(Clips().clip, clip);
  ASSERT_EQ(DescriptorsOn(clip), 0);
  {
    std::unique_ptr<media::IMediaBackend> backend = media::CreateQtMediaBackend();
    bool loaded = false, failed = false;
    backend->OnLoaded = [&] { loaded = true; };
    backend->OnFailed = [&] { failed = true; };
    backend->SetSource(clip.string());
    ASSERT_TRUE(QTest::qWaitFor([&] { return loaded || failed; }, 30000));
    ASSERT_TRUE(loaded);
    EXPECT_TRUE(SourceIsHeld(*backend, clip)) << media::QtMediaSourceFile(*backend);
    EXPECT_EQ(backend->Length(), 4000);
    // Another source is played, and the first clip let go.
    backend->SetSource(Clips().sine.string());
    ASSERT_TRUE(QTest::qWaitFor([&] { return backend->Length() != 4000; }, 30000)) << "the clip plays on";
    EXPECT_NEAR(static_cast<double>(backend->Length()), 2000.0, 50.0);
    EXPECT_TRUE(SourceIsHeld(*backend, Clips().sine)) << media::QtMediaSourceFile(*backend);
    EXPECT_EQ(DescriptorsOn(clip), 0);
    backend->SetSource(clip.string());
    ASSERT_TRUE(QTest::qWaitFor([&] { return backend->Length() == 4000; }, 30000)) << backend->Length();
    EXPECT_TRUE(SourceIsHeld(*backend, clip)) << media::QtMediaSourceFile(*backend);
    EXPECT_EQ(DescriptorsOn(Clips().sine), 0);
  }
  EXPECT_EQ(DescriptorsOn(clip), 0);
}

// ---- screenshots ----

void SaveShot(const QImage& picture, const char* name) {
  QDir().mkpath(KORVIX_BUILD_DIR "/screenshots");
  EXPECT_TRUE(picture.save(QStringLiteral(KORVIX_BUILD_DIR "/screenshots/") + QString::fromUtf8(name)));
}

void SaveSlide(const fs::path& file, QColor color, const QString& text) {
  QImage image(400, 200, QImage::Format_RGB32);
  image.fill(color);
  QPainter p(&image);
  p.setPen(Qt::white);
  QFont font(QStringLiteral("Liberation Sans"));
  font.setPixelSize(48);
  p.setFont(font);
  p.drawText(image.rect(), Qt::AlignCenter, text);
  p.end();
  image.save(QString::fromStdString(file.string()), "BMP");
}

TEST_F(MediaPlayback, Screenshots) {
  const fs::path one = dir / "dia1.bmp", two = dir / "dia2.bmp";
  SaveSlide(one, QColor(0, 90, 160), QStringLiteral("Dia 1"));
  SaveSlide(two, QColor(160, 60, 0), QStringLiteral("Dia 2"));

  QWidget panel;
  panel.resize(560, 300);
  panel.setAutoFillBackground(true);
  QPalette palette = panel.palette();
  palette.setColor(QPalette::Window, ToQColor(globals::FrontPanelColor));
  panel.setPalette(palette);
  TProjektor projector;
  projector.SetParent(&panel);
  projector.Slides = {one.string(), two.string()};
  projector.SetBounds(16, 16, 128, 120);
  projector.SetPictureIndex(1);
  TMediPlayer player;
  player.SetParent(&panel);
  player.SetBounds(280, 16, 244, 184);
  ASSERT_TRUE(ReadAndSettle(player, Clips().clip));
  SaveShot(panel.grab().toImage(), "media-panel.png");

  TRecordingDialogs dialogs;
  TModalScript modal;
  modal.Then([&](QDialog& d) {
    d.show();
    SaveShot(d.grab().toImage(), "slide-list-dialog.png");
    return mrCancel;
  });
  projector.EditProperties();
}

}  // namespace
