/*
 * Plays one medium through a replaceable backend and hides that loading takes time. Open makes a
 * backend, hooks up its callbacks and starts the load. Until the backend reports success, requests
 * wait in a list that MediumLoaded then applies in order; afterwards they go straight to the
 * backend, and in the closed state they are dropped.
 */
#include "platform/Media.h"

#include "platform/Graphics.h"

namespace media {

namespace {

TMediaBackendFactory& Factory() {
  static TMediaBackendFactory factory = nullptr;
  return factory;
}

// A medium that loads for ever stores no more requests than this; the oldest go first.
constexpr std::size_t kMaxPending = 64;

}  // namespace

TMediaBackendFactory SetMediaBackendFactory(TMediaBackendFactory factory) {
  TMediaBackendFactory previous = Factory();
  Factory() = factory;
  return previous;
}

std::unique_ptr<IMediaBackend> CreateMediaBackend() { return Factory() ? Factory()() : nullptr; }

TMediaPlayer::TMediaPlayer() = default;
TMediaPlayer::~TMediaPlayer() = default;

void TMediaPlayer::Open() {
  pending_.clear();
  state_ = TState::Closed;
  // A fresh backend each time: reports of the medium opened before must not reach this one.
  backend_ = FileName.empty() ? nullptr : CreateMediaBackend();
  if (!backend_) return;
  backend_->OnLoaded = [this] { MediumLoaded(); };
  backend_->OnFailed = [this] {
    state_ = TState::Closed;
    pending_.clear();
  };
  backend_->OnFrame = [this] {
    // Tested at each frame, so that OnFrame may be set or removed after Open.
    if (OnFrame) OnFrame();
  };
  // Set before SetSource: a backend that reports from within that call must find the Loading
  // state, or MediumLoaded ignores the report.
  state_ = TState::Loading;
  backend_->SetSource(FileName);
}

void TMediaPlayer::MediumLoaded() {
  // A repeated report would otherwise move a playing medium back to its middle.
  if (state_ != TState::Loading) return;
  state_ = TState::Loaded;
  backend_->Seek(backend_->Length() / 2);
  backend_->Pause();
  // The state is Loaded by now, so a request made while these are applied goes straight to the
  // backend and leaves this list alone.
  const std::vector<TRequest> requests = std::move(pending_);
  pending_.clear();
  for (const TRequest& r : requests) Apply(r);
}

void TMediaPlayer::Request(TOp op, std::int64_t ms) {
  if (state_ == TState::Loaded) {
    Apply({op, ms});
  } else if (state_ == TState::Loading) {
    if (pending_.size() >= kMaxPending) pending_.erase(pending_.begin());
    pending_.push_back({op, ms});
  }
}

void TMediaPlayer::Apply(const TRequest& r) {
  switch (r.Op) {
    case TOp::Play:
      backend_->Play();
      break;
    case TOp::Stop:
      backend_->Pause();
      break;
    case TOp::Seek:
      backend_->Seek(r.Ms);
      break;
  }
}

void TMediaPlayer::Play() { Request(TOp::Play, 0); }
void TMediaPlayer::Stop() { Request(TOp::Stop, 0); }
void TMediaPlayer::Seek(std::int64_t ms) { Request(TOp::Seek, ms); }

std::int64_t TMediaPlayer::Length() const { return Loaded() ? backend_->Length() : 0; }
std::int64_t TMediaPlayer::Position() const { return Loaded() ? backend_->Position() : 0; }
bool TMediaPlayer::Playing() const { return Loaded() && backend_->IsPlaying(); }

void TMediaPlayer::CurrentFrame(TBitmap& into) const {
  if (backend_ && state_ != TState::Closed) {
    backend_->CurrentFrame(into);
    return;
  }
  into.SetSize(0, 0);
}

}  // namespace media
