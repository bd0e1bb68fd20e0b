/*
 * Answers the web server's requests as a state machine fed one line per call. Execute reads each
 * line by the state the previous one left: in Request a keyword picks the exchange, and the lines
 * after it are its operands until the state returns to Request. What one line delivers waits in
 * members for the next, the query for its action code and the panel number for the page name.
 */
#include "frontpanel/WebThread.h"

#include <charconv>
#include <optional>

#include "core/FP_Element.h"
#include "core/Globals.h"

namespace {

const char* const kRequestName = "Name?";
const char* const kRequestAction = "Action!";
const char* const kRequestShutDown = "ShutDown!";
const char* const kRequestPage = "FPL=";
// At most this many characters after "FPL=" make the panel number.
constexpr std::size_t kPanelDigits = 20;

// A decimal integer and nothing else, within [low, high].
std::optional<long long> Decimal(std::string_view text, long long low, long long high) {
  // from_chars takes no leading blank or plus sign and reports overflow, and the end check refuses
  // trailing text, so "12x" gives nothing rather than 12.
  long long value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || ec != std::errc() || end != text.data() + text.size() || value < low || value > high)
    return std::nullopt;
  return value;
}

}  // namespace

TWebThread::TWebThread(IWebPanel& panel, TWebLine line) : panel_(panel), line_(std::move(line)) {}

// Sets the state before the timed read, so that the next line, or the empty one of a timeout, is
// taken as the operand and not as a request.
void TWebThread::SingleRead(TState state) {
  state_ = state;
  if (line_.SetReadTimeout) line_.SetReadTimeout(ReadTimeoutMs);
}

void TWebThread::Execute(const std::string& line) {
  if (Terminated) return;
  switch (state_) {
    case TState::Request:
      if (ReadRequestLine(line)) Request(line);
      break;
    case TState::NameFolder:
      // Reset before the folder is checked, so a refusal leaves no half-finished exchange. On
      // success the server gets the caption and the current client number, and its next non-empty
      // line replaces that number.
      state_ = TState::Request;
      if (!panel_.TakeWebDir(line)) {
        panel_.DisconnectWebServer();
        return;
      }
      line_.WriteLine(panel_.Caption());
      line_.WriteLine(std::to_string(panel::WebClientNo));
      state_ = TState::NameNumber;
      break;
    case TState::NameNumber: {
      if (!ReadRequestLine(line)) return;
      state_ = TState::Request;
      const auto number = Decimal(line, 1, 2147483647LL);
      if (!number) {
        panel_.DisconnectWebServer();
        return;
      }
      panel::WebClientNo = static_cast<int>(*number);
      panel_.WriteClientFiles();
      break;
    }
    case TState::ActionQuery:
      query_ = line;
      state_ = TState::ActionCode;
      break;
    case TState::ActionCode: {
      // An empty line leaves the state and the stored query as they are, so the wait for the code
      // goes on.
      if (!ReadRequestLine(line)) return;
      state_ = TState::Request;
      // A code that is no number drops the action; the connection goes on.
      if (const auto code = Decimal(line, -2147483647LL - 1, 2147483647LL)) {
        panel_.ApplyWebAction(query_, static_cast<int>(*code));
        AfterAction = true;
      }
      break;
    }
    case TState::PageName:
      state_ = TState::KeepAlive;
      SendPage(line);
      break;
    case TState::KeepAlive:
      if (!ReadRequestLine(line)) return;
      state_ = TState::Request;
      panel_.CheckKeepAlive(line);
      break;
  }
}

void TWebThread::Request(const std::string& line) {
  if (line == kRequestName) {
    SingleRead(TState::NameFolder);
  } else if (line == kRequestAction) {
    SingleRead(TState::ActionQuery);
  } else if (line == kRequestShutDown) {
    panel_.DisconnectWebServer();
  } else if (line.rfind(kRequestPage, 0) == 0) {
    const std::string_view digits = std::string_view(line).substr(4, kPanelDigits);
    // With 5 tabs "FPL=4" gives 4, while "FPL=5", "FPL=" and "FPL=x" give -1; with no tabs the
    // upper limit is -1 and nothing passes.
    const auto number = Decimal(digits, 0, static_cast<long long>(panel_.TabCount()) - 1);
    pageNumber_ = number ? static_cast<int>(*number) : -1;
    SingleRead(TState::PageName);
  }
}

void TWebThread::SendPage(const std::string& webName) {
  TStringList lines;
  // A page for no panel is empty: the server still gets its count and sends its token.
  if (pageNumber_ >= 0) {
    // An empty name, which a timed-out read also passes, gets the page head; a named page goes out
    // without it.
    if (webName.empty()) WritePageHead(lines);
    try {
      panel_.BuildWebPage(pageNumber_, webName, lines);
    } catch (...) {
      // What was built goes out; the connection must not die of one page.
    }
  }
  line_.WriteLine(std::to_string(lines.Count()));
  for (int i = 0; i < lines.Count(); ++i) {
    // A line feed inside a line would break the count; a lone CR is content.
    std::string text = lines[i];
    for (char& c : text)
      if (c == '\n') c = ' ';
    line_.WriteLine(text);
  }
}

void TWebThread::WritePageHead(TStringList& lines) {
  lines.Add("<head>");
  // The short refresh after an action wins over the configured interval and is used up here.
  if (AfterAction) {
    lines.Add("<meta http-equiv=\"refresh\" content=\"5\">");
    AfterAction = false;
  } else if (globals::WebRefreshSeconds > 0) {
    lines.Add("<head><meta http-equiv=\"refresh\" content=\"" + std::to_string(globals::WebRefreshSeconds) + "\">");
  }
  lines.Add("<meta http-equiv=\"cache-control\" content=\"no-cache\">");
  lines.Add("<script type=\"text/JavaScript\">");
  lines.Add("function detectScrollbar()");
  // window.name survives a reload, so the scroll position saved on unload can be restored on load.
  lines.Add("{if (navigator.appName == \"Microsoft Internet Explorer\") {window.name=document.body.scrollTop;}");
  lines.Add("else {window.name=window.pageYOffset;}}");
  lines.Add("function doScroll()");
  lines.Add("{if (window.name) window.scrollTo(0, window.name);}</script></head>");
  lines.Add("<body onload=\"doScroll()\" onunload=\"detectScrollbar()\">");
}
