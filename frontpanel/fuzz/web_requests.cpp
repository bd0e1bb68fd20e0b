// Feeds arbitrary bytes, as the companion web server would send them, through the
// request reader of a connection over a panel that checks what reaches it: panel
// numbers are always those of a tab, client numbers are positive, a page's count
// is the number of lines that follow it, and no line sent holds a line feed. A
// disconnect starts a new connection, as the 10-second timer would.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "core/FP_Element.h"
#include "frontpanel/WebThread.h"

namespace {

class TFuzzPanel : public IWebPanel {
 public:
  std::unique_ptr<TWebThread> Thread;
  std::string Caption() const override { return "Panel"; }
  int TabCount() const override { return 3; }
  bool TakeWebDir(const std::string& folder) override { return folder == "/own/"; }
  void WriteClientFiles() override {
    if (panel::WebClientNo < 1) __builtin_trap();
  }
  void BuildWebPage(int panelNumber, const std::string& webName, TStringList& lines) override {
    if (panelNumber < 0 || panelNumber >= TabCount()) __builtin_trap();
    lines.Add("<p>" + webName + "</p>");
    if (webName == "throw") throw std::runtime_error("element");
  }
  void ApplyWebAction(const std::string& query, int) override { lastQuery_ = query; }
  void CheckKeepAlive(const std::string&) override {}
  void DisconnectWebServer() override { Thread->Terminated = true; }

  // The lines the program sends: a count opens a page.
  void Sent(std::string_view line) {
    if (line.find('\n') != std::string_view::npos) __builtin_trap();
    sent_.emplace_back(line);
  }
  std::vector<std::string> sent_;

 private:
  std::string lastQuery_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  panel::WebClientNo = 0;
  TFuzzPanel panel;
  auto connect = [&] {
    panel.Thread = std::make_unique<TWebThread>(
        panel, TWebLine{[&](std::string_view line) { panel.Sent(line); }, [](int) {}});
  };
  connect();
  std::size_t at = 0;
  while (at < bytes.size()) {
    std::size_t lf = bytes.find('\n', at);
    if (lf == std::string_view::npos) lf = bytes.size();
    std::string line(bytes.substr(at, lf - at));
    if (!line.empty() && line.back() == '\r') line.pop_back();
    at = lf + 1;
    const std::size_t before = panel.sent_.size();
    panel.Thread->Execute(line);
    // Lines of a page go out in one go, right after their count.
    const std::size_t sent = panel.sent_.size() - before;
    if (sent > 2) {
      const long count = std::strtol(panel.sent_[before].c_str(), nullptr, 10);
      if (count < 0 || static_cast<std::size_t>(count) != sent - 1) __builtin_trap();
    }
    if (panel.Thread->Terminated) connect();
  }
  return 0;
}
