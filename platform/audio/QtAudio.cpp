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
#include <QUrl>

#include <atomic>
#include <cstring>

namespace audio {

namespace {

class TQtPlayer final : public IAudioPlayer {
 public:
  void Play(const std::string& path) override {
    // Made at the first sound, on the thread that plays (the main thread), and ended
    // with the application.
    if (!effect_) effect_ = new QSoundEffect(QCoreApplication::instance());
    effect_->stop();
    effect_->setSource(QUrl::fromLocalFile(QString::fromStdString(path)));
    effect_->play();
  }

 private:
  QPointer<QSoundEffect> effect_;
};

// What QAudioSource writes into: whole frames go to the queue while recording, the
// rest of a frame cut at a write waits for the next one.
class TQueueDevice final : public QIODevice {
 public:
  explicit TQueueDevice(TAudioBlockQueue& queue) : queue_(queue) {}

  std::atomic<bool> Recording{false};

 protected:
  qint64 readData(char*, qint64) override { return -1; }
  qint64 writeData(const char* data, qint64 length) override {
    constexpr qint64 kFrameBytes = kChannels * sizeof(std::int16_t);
    qint64 at = 0;
    if (carried_ > 0) {
      const qint64 n = std::min<qint64>(kFrameBytes - carried_, length);
      std::memcpy(carry_ + carried_, data, static_cast<std::size_t>(n));
      carried_ += n;
      at = n;
      if (carried_ < kFrameBytes) return length;
      Put(carry_, 1);
      carried_ = 0;
    }
    const qint64 frames = (length - at) / kFrameBytes;
    Put(data + at, static_cast<std::size_t>(frames));
    at += frames * kFrameBytes;
    carried_ = length - at;
    std::memcpy(carry_, data + at, static_cast<std::size_t>(carried_));
    return length;
  }

 private:
  void Put(const char* bytes, std::size_t frames) {
    if (!Recording.load(std::memory_order_relaxed) || frames == 0) return;
    alignas(std::int16_t) std::int16_t samples[1024 * kChannels];
    while (frames > 0) {
      const std::size_t n = std::min<std::size_t>(frames, 1024);
      std::memcpy(samples, bytes, n * kChannels * sizeof(std::int16_t));
      queue_.Write(samples, n);
      bytes += n * kChannels * sizeof(std::int16_t);
      frames -= n;
    }
  }

  TAudioBlockQueue& queue_;
  char carry_[kChannels * sizeof(std::int16_t)] = {};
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

// The source and the device it writes into live on a thread of their own: Qt feeds
// them from that thread's event loop, whatever the simulation does meanwhile. The
// device is opened and running from the open on; Start and Stop only let frames
// through or not, as an opened wave-input device records only once started.
class TQtRecording final : public IAudioRecording {
 public:
  TQtRecording(const QAudioDevice& device, const QAudioFormat& format, TAudioBlockQueue& queue) {
    thread_.start();
    context_.moveToThread(&thread_);
    QMetaObject::invokeMethod(
        &context_,
        [&] {
          source_ = new QAudioSource(device, format);
          sink_ = new TQueueDevice(queue);
          sink_->open(QIODevice::WriteOnly);
          source_->start(sink_);
          error_ = source_->error() != QAudio::NoError ? ErrorText(source_->error()) : QString();
        },
        Qt::BlockingQueuedConnection);
  }

  ~TQtRecording() override {
    QMetaObject::invokeMethod(
        &context_,
        [this] {
          source_->stop();
          delete source_;
          delete sink_;
        },
        Qt::BlockingQueuedConnection);
    thread_.quit();
    thread_.wait();
  }

  const QString& Error() const { return error_; }
  void Start() override { sink_->Recording = true; }
  void Stop() override { sink_->Recording = false; }

 private:
  QThread thread_;
  QObject context_;
  QAudioSource* source_ = nullptr;
  TQueueDevice* sink_ = nullptr;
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
