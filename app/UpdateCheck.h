// What the update check needs below its window: the server it asks, the FTP
// transport (log-in, the folder "UPDATE", its listing, a download in pieces
// that can be cancelled) and the reading of the update file's listing line.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

struct TUpdateServer {
  // Empty: no server, the check finds no update without using the network.
  std::string Host;
  std::uint16_t Port = 21;
  std::string User = "Software-Update";
  std::string Password;
  std::string Folder = "UPDATE";
  int TimeoutMs = 15000;
};

// The server this build asks: none is configured.
TUpdateServer BuiltInUpdateServer();

// The update file as its listing line gives it.
struct TUpdateListing {
  int Year = 0, Month = 0, Day = 0;
  std::int64_t Size = 0;  // bytes
};

// The line "MM-DD-YY ..." whose size stands from column 25 up to the file name;
// nothing for a line of any other layout.
std::optional<TUpdateListing> ParseUpdateListingLine(const std::string& line, const std::string& fileName);
// The first line that names the file (case ignored) decides.
std::optional<TUpdateListing> FindUpdateInListing(const std::vector<std::string>& lines, const std::string& fileName);
// Kilobytes as the window shows them: bytes / 1024 rounded half to even, then " kB".
std::string UpdateSizeText(std::int64_t bytes);

class IUpdateTransport {
 public:
  virtual ~IUpdateTransport() = default;
  virtual bool Connected() const = 0;
  // Logs in and changes into the server's folder; throws on failure.
  virtual void Connect() = 0;
  // The detailed listing of the folder, one line each; throws on failure.
  virtual std::vector<std::string> List() = 0;
  // Writes the file into `target` (overwriting) piece by piece; after every piece
  // `progress` gets the bytes so far and says whether to go on. False when it was
  // cancelled (the part received stays); throws on a failure of the transfer.
  virtual bool Download(const std::string& name, const std::filesystem::path& target,
                        const std::function<bool(std::int64_t bytes)>& progress) = 0;
  virtual void Disconnect() = 0;
};

// The transport over an FTP session.
std::unique_ptr<IUpdateTransport> MakeFtpTransport(const TUpdateServer& server);
