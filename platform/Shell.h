// Opening documents, web addresses and mail addresses with the desktop's
// programs, and starting programs. Replaceable, so tests record what would open
// (opening a URL fails under the offscreen platform anyway).
#pragma once

#include <string>
#include <vector>

class IShellService {
 public:
  virtual ~IShellService() = default;
  // A URL ("http://...", "mailto:...") or a file; false when nothing could open it.
  virtual bool OpenDocument(const std::string& target) = 0;
  // Starts a program detached from this one; false when it could not be started.
  virtual bool StartProgram(const std::string& path, const std::vector<std::string>& args,
                            const std::string& workingDir) = 0;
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
