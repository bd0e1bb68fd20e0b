// The components of the media elements: the projector's selects the slide by the
// number on its input; the media player's plays, stops and positions the medium on
// the edges of its inputs and reports the position in percent; the browser's
// navigates to the address on its input or on request and reports the page loading,
// its address and its title. A navigation is issued on the main thread after the
// cycle that asks for it; while it waits, the browser component starts no other.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/Translate.h"
#include "frontpanel/bound/BT_LED.h"

namespace browser {
class IBrowserControl;
}

class TProjektor;
class TMediPlayer;
class TFP_Browser;

class TBTProjektor final : public TBTRowFront {
 public:
  TBTProjektor();
  void SetPanelElement(TFP_Element* element) override;
  void SimStart() override;
  void Calculate() override;
  void Paint(TCanvas& canvas) override;

 private:
  TProjektor* projector_ = nullptr;
  Extended last_ = 0;
};

class TBTMediaPlayer final : public TBTRowFront {
 public:
  TBTMediaPlayer();
  void NameInputs() override;
  void NameOutputs() override;
  void SetPanelElement(TFP_Element* element) override;
  void SimStart() override;
  void Calculate() override;
  void Paint(TCanvas& canvas) override;
  // The element's medium, which a compiled program takes along.
  std::string GetMediaFile() const;
  std::vector<TNamedFile> NamedFiles() const override;
  // The element's "= RST" hot key: stops and goes to the "POS" input's percentage, unlimited.
  void ResetToPosition();

 private:
  // Round(length / 100 * percent), within the medium.
  void SeekPercent(Extended percent);
  TMediPlayer* player_ = nullptr;
  // The element's hook holds it weakly: a hot key after the component is gone does nothing.
  std::shared_ptr<TBTMediaPlayer*> alive_ = std::make_shared<TBTMediaPlayer*>(this);
  bool lastRun_ = false, lastStop_ = false, lastReset_ = false;
  Extended lastPosition_ = 0;
};

class TBTBrowser final : public TBTRowFront {
 public:
  // What asked for a navigation: a new address on the input, or a request (home, "|NAV").
  enum TNavigationKind : int { NavigateNewAddress = 0, NavigateOnRequest = 2 };

  TBTBrowser();
  void NameInputs() override;
  void NameOutputs() override;
  void SetPanelElement(TFP_Element* element) override;
  void SimStart() override;
  void Calculate() override;
  void Paint(TCanvas& canvas) override;
  // Queues the navigation to run on the main thread after the cycle.
  void StartNavigation(const std::string& address, int kind);
  // A navigation is queued and not yet issued.
  bool NavigationPending() const { return pending_ != nullptr; }

 private:
  void Step();
  // The control's address and title on "$URL" and "$NME", and as the element's page.
  void ReportLocation(const browser::IBrowserControl& control);
  TFP_Browser* browser_ = nullptr;
  // The control's finished loads at the last report of its location.
  std::uint64_t reportedLoads_ = 0;
  std::string lastAddress_;
  bool lastRefresh_ = false, lastNavigate_ = false, lastForward_ = false, lastBack_ = false, lastHome_ = false;
  // The queued navigation's token; dropped when it ran or at the next start, which cancels it.
  std::shared_ptr<bool> pending_;
};

// The projector's and the browser's symbol: three overlapping grey frames.
void PaintSlideStack(TCanvas& canvas, const TRect& body);
