#include "platform/audio/QtAudio.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSource>
#include <QCoreApplication>
#include <QIODevice>
#include <QMediaDevices>
#include <QMetaObject>
#include <QPointer>
#include <QSoundEffect>
#include <QThread>
#include <QTimer>
#include <QUrl>

#include <atomic>
#include <cstring>

#include <fcntl.h>

#include "platform/HeldFile.h"
#include "platform/RegularFile.h"

namespace audio {

namespace {

class TQtPlayer final : public IAudioPlayer {
 public:
  void Play(const std::string& path) override {
    // The effect opens its file once more, on a loader thread that the end of the program
    // waits for: what it opens is the file judged here, through the descriptor's own name,
    // never the stored name, which another user who may write into its folder could have
    // given to a pipe (the loader would wait for a writer, and the program never end) or
    // to a link to a device (the open alone acts on it).
    std::string reason;
    const int fd = files::OpenRegularFile(path, O_RDONLY, reason);
    if (fd < 0) {
      if (effect_) effect_->stop();
      return;
    }
    // Made at the first sound, on the thread that plays (the main thread), and ended
    // with the application.
    if (!effect_) effect_ = new QSoundEffect(QCoreApplication::instance());
    effect_->stop();
    // The new file is opened while the old one is still held, so its descriptor name
    // always differs from the current source's: the effect ignores a source equal to
    // the one it has, and would play the old sound again.
    const std::string through = files::OwnDescriptorName(fd);
    effect_->setSource(QUrl::fromLocalFile(QString::fromStdString(through.empty() ? path : through)));
    file_.Take(fd);
    effect_->play();
  }

 private:
  QPointer<QSoundEffect> effect_;
  // Held while it is the effect's source; the effect's loader may read it any time until then.
  files::THeldFile file_;
};

// Whole frames read from the source go to the queue while recording; the rest of a
// frame cut at a read waits for the next one.
class TFrameReader {
 public:
  explicit TFrameReader(TAudioBlockQueue& queue) : queue_(queue) {}

  std::atomic<bool> Recording{false};

  // Everything the source has now.
  void ReadAll(QIODevice& device) {
    constexpr qint64 kFrameBytes = kChannels * sizeof(std::int16_t);
    for (;;) {
      const qint64 n = device.read(bytes_ + carried_, static_cast<qint64>(sizeof bytes_) - carried_);
      if (n <= 0) return;
      const qint64 have = carried_ + n;
      const qint64 frames = have / kFrameBytes;
      if (Recording.load(std::memory_order_relaxed) && frames > 0) {
        std::memcpy(samples_, bytes_, static_cast<std::size_t>(frames * kFrameBytes));
        queue_.Write(samples_, static_cast<std::size_t>(frames));
      }
      carried_ = have - frames * kFrameBytes;
      std::memmove(bytes_, bytes_ + frames * kFrameBytes, static_cast<std::size_t>(carried_));
    }
  }

 private:
  static constexpr std::size_t kChunkFrames = 4096;
  TAudioBlockQueue& queue_;
  char bytes_[kChunkFrames * kChannels * sizeof(std::int16_t)] = {};
  std::int16_t samples_[kChunkFrames * kChannels] = {};
  qint64 carried_ = 0;
};

QString ErrorText(QAudio::Error error) {
  switch (error) {
    case QAudio::OpenError: return QStringLiteral("The audio device could not be opened.");
    case QAudio::IOError: return QStringLiteral("The audio device could not be read.");
    case QAudio::UnderrunError: return QStringLiteral("The audio device was not served in time.");
    case QAudio::FatalError: return QStringLiteral("The audio device is not available.");
    case QAudio::NoError: break;
  }
  return {};
}

// The source lives on a thread of its own and is read there every 20 ms, whatever
// the simulation does on the main thread meanwhile: the pulse backend's capture
// device does not reliably signal readyRead, and a device handed to the source to
// write into is never fed. The source runs from the open on; Start and Stop only let
// frames through or not, as an opened wave-input device records only once started.
class TQtRecording final : public IAudioRecording {
 public:
  TQtRecording(const QAudioDevice& device, const QAudioFormat& format, TAudioBlockQueue& queue) : reader_(queue) {
    thread_.start();
    context_.moveToThread(&thread_);
    QMetaObject::invokeMethod(
        &context_,
        [&] {
          source_ = new QAudioSource(device, format);
          QIODevice* io = source_->start();
          if (source_->error() != QAudio::NoError || !io) {
            error_ = ErrorText(source_->error());
            if (error_.isEmpty()) error_ = QStringLiteral("The audio device could not be opened.");
            return;
          }
          timer_ = new QTimer();
          QObject::connect(timer_, &QTimer::timeout, [this, io] { reader_.ReadAll(*io); });
          timer_->start(20);
        },
        Qt::BlockingQueuedConnection);
  }

  ~TQtRecording() override {
    QMetaObject::invokeMethod(
        &context_,
        [this] {
          delete timer_;
          source_->stop();
          delete source_;
        },
        Qt::BlockingQueuedConnection);
    thread_.quit();
    thread_.wait();
  }

  const QString& Error() const { return error_; }
  void Start() override { reader_.Recording = true; }
  void Stop() override { reader_.Recording = false; }

 private:
  QThread thread_;
  QObject context_;
  TFrameReader reader_;
  QAudioSource* source_ = nullptr;
  QTimer* timer_ = nullptr;
  QString error_;
};

class TQtCapture final : public IAudioCapture {
 public:
  std::vector<std::string> InputDevices() override {
    std::vector<std::string> names;
    for (const QAudioDevice& device : QMediaDevices::audioInputs()) names.push_back(device.description().toStdString());
    return names;
  }

  std::unique_ptr<IAudioRecording> Open(int index, TAudioBlockQueue& queue, std::string& error) override {
    const QList<QAudioDevice> devices = QMediaDevices::audioInputs();
    if (index < 0 || index >= devices.size()) {
      error = "The audio input device is no longer there.";
      return nullptr;
    }
    const QAudioDevice& device = devices[index];
    QAudioFormat format;
    format.setSampleRate(kSampleRate);
    format.setChannelCount(kChannels);
    format.setSampleFormat(QAudioFormat::Int16);
    if (!device.isFormatSupported(format)) {
      error = "The audio input device cannot record 44100 Hz stereo 16-bit.";
      return nullptr;
    }
    auto recording = std::make_unique<TQtRecording>(device, format, queue);
    if (!recording->Error().isEmpty()) {
      error = recording->Error().toStdString();
      return nullptr;
    }
    return recording;
  }
};

}  // namespace

IAudioPlayer& QtAudioPlayer() {
  static TQtPlayer player;
  return player;
}

IAudioCapture& QtAudioCapture() {
  static TQtCapture capture;
  return capture;
}

void InstallQtAudio() {
  SetAudioPlayer(&QtAudioPlayer());
  SetAudioCapture(&QtAudioCapture());
}

}  // namespace audio
