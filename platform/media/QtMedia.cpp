#include "platform/media/QtMedia.h"

#include <QAudioDevice>
#include <QAudioOutput>
#include <QImage>
#include <QMediaDevices>
#include <QMediaPlayer>
#include <QUrl>
#include <QVideoFrame>
#include <QVideoSink>

#include <fcntl.h>
#include <string>

#include "platform/Files.h"
#include "platform/Graphics.h"
#include "platform/GraphicsQt.h"
#include "platform/HeldFile.h"
#include "platform/RegularFile.h"

namespace media {

namespace {

// Qt's ffmpeg backend hands ffmpeg a local file's path in Latin-1, not in the file system's
// UTF-8, so a name with letters beyond ASCII would lead to another file or none: it gets
// the descriptor's own name, which is ASCII.
class TQtMediaBackend final : public IMediaBackend {
 public:
  TQtMediaBackend() {
    player_.setVideoSink(&sink_);
    // Qt 6.4's ffmpeg backend crashes playing sound into an output when the system has
    // no device; without one a sound opens and seeks but its position stays.
    if (!QMediaDevices::audioOutputs().isEmpty()) {
      output_ = std::make_unique<QAudioOutput>();
      player_.setAudioOutput(output_.get());
    }
    QObject::connect(&player_, &QMediaPlayer::mediaStatusChanged, &player_, [this](QMediaPlayer::MediaStatus s) {
      if (s == QMediaPlayer::InvalidMedia) Fail();
      else if (!loaded_ && !failed_ && (s == QMediaPlayer::LoadedMedia || s == QMediaPlayer::BufferedMedia)) {
        loaded_ = true;
        if (OnLoaded) OnLoaded();
      }
    });
    QObject::connect(&player_, &QMediaPlayer::errorOccurred, &player_,
                     [this](QMediaPlayer::Error, const QString&) { Fail(); });
    QObject::connect(&sink_, &QVideoSink::videoFrameChanged, &player_, [this](const QVideoFrame& frame) {
      QImage image = frame.toImage();
      if (image.isNull()) return;
      frame_ = image.convertToFormat(QImage::Format_RGB32);
      if (OnFrame) OnFrame();
    });
  }
  ~TQtMediaBackend() override {
    // No report may reach a half-destroyed backend.
    QObject::disconnect(&player_, nullptr, nullptr, nullptr);
    QObject::disconnect(&sink_, nullptr, nullptr, nullptr);
    player_.stop();
  }

  void SetSource(const std::string& path) override {
    const std::filesystem::path native = files::NativePath(path);
    std::string reason;
    const int fd = files::OpenRegularFile(native, O_RDONLY, reason);
    if (fd < 0) {
      // Reported after the call, as the backend reports every outcome.
      QMetaObject::invokeMethod(&player_, [this] { Fail(); }, Qt::QueuedConnection);
      return;
    }
    // The new file is opened while the old one is still held, so its descriptor name always
    // differs from the current source's: the player ignores a source equal to the one it has.
    const std::string through = files::OwnDescriptorName(fd);
    player_.setSource(QUrl::fromLocalFile(QString::fromStdString(through.empty() ? native.string() : through)));
    file_.Take(fd);
  }
  std::string SourceFile() const { return player_.source().toLocalFile().toStdString(); }
  void Play() override { player_.play(); }
  void Pause() override { player_.pause(); }
  void Seek(std::int64_t ms) override { player_.setPosition(ms); }
  bool IsPlaying() const override { return player_.playbackState() == QMediaPlayer::PlayingState; }
  std::int64_t Length() const override { return loaded_ ? player_.duration() : 0; }
  std::int64_t Position() const override { return loaded_ ? player_.position() : 0; }
  void CurrentFrame(TBitmap& into) const override {
    if (frame_.isNull()) {
      into.SetSize(0, 0);
      return;
    }
    into.SetSize(frame_.width(), frame_.height());
    BitmapImage(into) = frame_;
  }

 private:
  void Fail() {
    if (failed_) return;
    failed_ = true;
    loaded_ = false;
    if (OnFailed) OnFailed();
  }

  // Closed only after the player is gone: its decoder reads on a thread of its own.
  files::THeldFile file_;
  QMediaPlayer player_;
  QVideoSink sink_;
  std::unique_ptr<QAudioOutput> output_;
  QImage frame_;
  bool loaded_ = false;
  bool failed_ = false;
};

}  // namespace

std::unique_ptr<IMediaBackend> CreateQtMediaBackend() { return std::make_unique<TQtMediaBackend>(); }

std::string QtMediaSourceFile(const IMediaBackend& backend) {
  const auto* qt = dynamic_cast<const TQtMediaBackend*>(&backend);
  return qt ? qt->SourceFile() : std::string();
}

void InstallQtMedia() { SetMediaBackendFactory(&CreateQtMediaBackend); }

}  // namespace media
