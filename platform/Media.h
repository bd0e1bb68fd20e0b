// The media player of the panel's media element: a sound or video file opened by
// name, played, paused and positioned in milliseconds, and the video frame it shows
// last. Opening is asynchronous: the backend reports the medium loaded later, and
// TMediaPlayer keeps the requests made meanwhile until then. With no backend
// installed nothing ever loads; the program installs Qt Multimedia's (platform/media/).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class TBitmap;

namespace media {

class IMediaBackend {
 public:
  virtual ~IMediaBackend() = default;
  // Starts loading the file; later OnLoaded (the length is known) or OnFailed, on the main thread.
  virtual void SetSource(const std::string& path) = 0;
  virtual void Play() = 0;
  // Stays at the position.
  virtual void Pause() = 0;
  virtual void Seek(std::int64_t ms) = 0;
  // Between a Play and the next Pause (or the end of the medium).
  virtual bool IsPlaying() const = 0;
  virtual std::int64_t Length() const = 0;
  virtual std::int64_t Position() const = 0;
  // The frame decoded last; an empty bitmap when there is none (sound, nothing loaded).
  virtual void CurrentFrame(TBitmap& into) const = 0;

  std::function<void()> OnLoaded;
  std::function<void()> OnFailed;
  // A new video frame is there to be painted.
  std::function<void()> OnFrame;
};

using TMediaBackendFactory = std::unique_ptr<IMediaBackend> (*)();
// Installs the maker of backends and returns the one it replaces; nullptr: nothing ever loads.
TMediaBackendFactory SetMediaBackendFactory(TMediaBackendFactory factory);
std::unique_ptr<IMediaBackend> CreateMediaBackend();

// One medium at a time. Every error is swallowed: a file that cannot be opened
// leaves a player of length 0 that does nothing.
class TMediaPlayer {
 public:
  TMediaPlayer();
  ~TMediaPlayer();
  TMediaPlayer(const TMediaPlayer&) = delete;
  TMediaPlayer& operator=(const TMediaPlayer&) = delete;

  std::string FileName;
  // Opens FileName afresh; once loaded the player pauses at the middle (length div 2),
  // so that a video shows its middle frame, then applies the requests made while it loaded.
  void Open();
  void Play();
  // The control's stop: a pause at the position, no rewind.
  void Stop();
  void Seek(std::int64_t ms);
  // 0 until the medium is loaded and for a file that cannot be opened.
  std::int64_t Length() const;
  std::int64_t Position() const;
  bool Loaded() const { return state_ == TState::Loaded; }
  bool Playing() const;
  void CurrentFrame(TBitmap& into) const;
  // A new frame to paint.
  std::function<void()> OnFrame;

 private:
  enum class TState { Closed, Loading, Loaded };
  enum class TOp { Play, Stop, Seek };
  struct TRequest {
    TOp Op;
    std::int64_t Ms;
  };
  void Request(TOp op, std::int64_t ms);
  void Apply(const TRequest& r);
  void MediumLoaded();

  std::unique_ptr<IMediaBackend> backend_;
  TState state_ = TState::Closed;
  std::vector<TRequest> pending_;
};

}  // namespace media
