// The program's end of the link to the companion web server: one TWebThread per
// connection reads the server's request lines and answers them from the panel.
// Despite its name it runs on the main thread, fed one line at a time by the
// socket's notifications, so page building and web actions never race the
// simulation or touch a widget from elsewhere.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "platform/StringList.h"

// What a connection needs of the front-panel window.
class IWebPanel {
 public:
  virtual ~IWebPanel() = default;
  virtual std::string Caption() const = 0;
  virtual int TabCount() const = 0;
  // The data folder the server named: false when it is not the program's own
  // (the connection then ends without a file written).
  virtual bool TakeWebDir(const std::string& folder) = 0;
  // After a client number: the icon snapshot and the copy of the help document.
  virtual void WriteClientFiles() = 0;
  virtual void BuildWebPage(int panelNumber, const std::string& webName, TStringList& lines) = 0;
  virtual void ApplyWebAction(const std::string& query, int actionCode) = 0;
  virtual void CheckKeepAlive(const std::string& line) = 0;
  virtual void DisconnectWebServer() = 0;
};

// The line connection as the thread uses it.
struct TWebLine {
  std::function<void(std::string_view)> WriteLine;
  // A single read that waits at most ms; 0 waits for ever.
  std::function<void(int)> SetReadTimeout;
};

class TWebThread {
 public:
  TWebThread(IWebPanel& panel, TWebLine line);

  // One line as read: a single read that timed out passes an empty line.
  void Execute(const std::string& line);
  void WritePageHead(TStringList& lines);
  // True when the line ends a wait for a non-empty line (request lines, numbers, the token).
  static bool ReadRequestLine(const std::string& line) { return !line.empty(); }

  // The next overview page refreshes after 5 seconds once.
  bool AfterAction = false;
  // Set by a disconnect: the rest of what arrives is ignored.
  bool Terminated = false;
  // How long a single read waits for its line.
  inline static int ReadTimeoutMs = 8000;

 private:
  enum class TState { Request, NameFolder, NameNumber, ActionQuery, ActionCode, PageName, KeepAlive };
  void Request(const std::string& line);
  void SendPage(const std::string& webName);
  void SingleRead(TState state);

  IWebPanel& panel_;
  TWebLine line_;
  TState state_ = TState::Request;
  std::string query_;
  // -1: the number after "FPL=" named no panel.
  int pageNumber_ = -1;
};
