// Opening documents, web addresses and mail addresses with the desktop's
// programs, and starting programs: the one service of the program that does
// either. Replaceable, so tests record what would open. Documents go to
// `xdg-open`, which works under every platform plugin, the offscreen and VNC
// ones included.
#pragma once

#include <string>
#include <vector>

class IShellService;

// A call of the shell's "execute" as a Windows program makes it: verb, file,
// parameters, working folder and show command (the last has no effect here).
struct TShellExecuteCall {
  std::string Verb;
  std::string File;
  std::string Parameters;
  std::string Folder;
  int ShowCommand = 0;
};

// What the shell does with such a call, through the service's two operations:
// - verb "" or "OPEN" (any case): a file executable by the user (a stored name as
//   its native path, or a bare name found on PATH) is started detached, with the
//   parameters split as a command line (double quotes group words) and never
//   through a shell, since they may come from a text pin fed from outside; a
//   parameter text without quotes that is the full path of an existing file or
//   folder (a document picked for it, blanks and all) is one argument; anything
//   else (a document, a folder, a URL) is opened with the document opener, the
//   parameters dropped;
// - "EXPLORE" opens the folder; "PRINT" hands the file to `lp` when there is one;
// - other verbs do nothing.
// The working folder is the call's folder, else the program folder. Nothing is reported.
void CarryOutShellExecute(IShellService& service, const TShellExecuteCall& call);

class IShellService {
 public:
  virtual ~IShellService() = default;
  // A URL ("http://...", "mailto:...") or a file; false when nothing could open it.
  virtual bool OpenDocument(const std::string& target) = 0;
  // Starts a program detached from this one; false when it could not be started.
  virtual bool StartProgram(const std::string& path, const std::vector<std::string>& args,
                            const std::string& workingDir) = 0;
  // The shell's "execute": CarryOutShellExecute on this service.
  virtual void ShellExecute(const TShellExecuteCall& call) { CarryOutShellExecute(*this, call); }
};

// Installs a service (nullptr: the desktop's) and returns the one it replaces.
IShellService* SetShellService(IShellService* service);
IShellService& ShellService();

class TShellServiceScope {
 public:
  explicit TShellServiceScope(IShellService* service) : previous_(SetShellService(service)) {}
  ~TShellServiceScope() { SetShellService(previous_); }
  TShellServiceScope(const TShellServiceScope&) = delete;
  TShellServiceScope& operator=(const TShellServiceScope&) = delete;

 private:
  IShellService* previous_;
};

bool OpenDocument(const std::string& target);
bool StartProgram(const std::string& path, const std::vector<std::string>& args = {},
                  const std::string& workingDir = {});
void ShellExecute(const TShellExecuteCall& call);
