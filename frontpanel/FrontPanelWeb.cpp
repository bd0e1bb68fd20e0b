// The front-panel window's web publishing: the connection to the companion web
// server, the page frame, the icon snapshot and help copy, and the keep-alive
// count. Nothing the peer or a project names can run a program or make the
// window write outside the companion's own "TempFiles" folder.
#include <QGuiApplication>
#include <QIcon>
#include <QImage>
#include <QPainter>
#include <QTimer>

#include <algorithm>
#include <filesystem>

#include "core/Colors.h"
#include "core/DataFiles.h"
#include "core/Globals.h"
#include "core/Translate.h"
#include "core/WebPublishing.h"
#include "frontpanel/FrontPanel.h"
#include "platform/Files.h"
#include "platform/GraphicsQt.h"
#include "platform/LineClient.h"
#include "platform/Shell.h"

namespace fs = std::filesystem;

namespace panel {

namespace {

const char* const kKeepAliveToken = "53f907362";
constexpr int kKeepAliveConfirmed = 10000;
// How often and how long a started companion is waited for, without freezing the window.
constexpr int kCompanionPollMs = 50;
constexpr int kCompanionPolls = 20;
// Longer than the main window's reconnecting period, so that a program between two
// attempts keeps its companion.
constexpr int kCompanionIdleSeconds = 30;

// Inside the folder (or one below it), both with their links resolved.
bool Inside(const fs::path& file, const fs::path& folder) {
  std::error_code ec;
  const fs::path base = fs::canonical(folder, ec);
  if (ec || folder.empty()) return false;
  const fs::path relative = file.lexically_relative(base);
  return !relative.empty() && *relative.begin() != ".." && relative.is_relative();
}

}  // namespace

void TFrontplatte::SetPublishMode(int mode) {
  PublishMode = mode;
  if (mode == 0 || (mode == 1 && !Running))
    DisconnectWebServer();
  else if (mode == 1 || mode == 2)
    ConnectWebServer();
}

bool TFrontplatte::WebServerConnected() const { return webClient_->Active(); }

void TFrontplatte::ConnectWebServer() {
  if (PublishMode == 0) return;
  try {
    std::uint16_t port = kWebServerLinkPort;
    if (!LockHolderRuns(WebServerLockFile(), &port)) {
      StartCompanion();
      return;
    }
    if (webClient_->Active()) return;
    // The server hears only a link that opens with its secret, which only this
    // user can read; without it there is nothing to connect for.
    const auto secret = PrivateFileLine(WebServerPasswordFile());
    if (!secret) return;
    DisconnectWebServer();
    TLineClient& client = *webClient_;
    webThread_ = std::make_unique<TWebThread>(
        *this, TWebLine{[&client](std::string_view line) { client.WriteLine(line); },
                        [&client](int ms) { client.SetReadTimeout(ms); }});
    client.Connect("127.0.0.1", port);
    client.WriteLine(*secret);
  } catch (...) {
    // The 10-second timer tries again.
  }
}

void TFrontplatte::StartCompanion() {
  // Only the companion of the program's own folder ever starts; the path a project
  // stores is kept for the file and never run.
  if (companionWait_->isActive()) return;
  const fs::path program = files::ProgramDir() / "KXWebServer" / "kxwebserver";
  if (!files::FileExists(program)) return;
  // The server's own pages speak the program's language, and the server ends once no
  // program has been linked for a while: none is left behind when the programs are
  // gone, killed ones too, and the next one to publish starts it again.
  const std::vector<std::string> args = {"--language", std::to_string(std::max(LanguageColumn(), 0)), "--idle-exit",
                                         std::to_string(kCompanionIdleSeconds)};
  if (!StartProgram(program.string(), args, program.parent_path().string())) return;
  companionPolls_ = 0;
  companionWait_->start(kCompanionPollMs);
}

void TFrontplatte::CompanionWaitTick() {
  if (LockHolderRuns(WebServerLockFile())) {
    companionWait_->stop();
    ConnectWebServer();
  } else if (++companionPolls_ >= kCompanionPolls) {
    companionWait_->stop();
  }
}

void TFrontplatte::DisconnectWebServer() {
  webClient_->Close();
  if (!webThread_) return;
  webThread_->Terminated = true;
  endedThreads_.push_back(std::move(webThread_));
  QTimer::singleShot(0, this, [this] { endedThreads_.clear(); });
}

void TFrontplatte::CheckKeepAlive(const std::string& line) {
  if (line == kKeepAliveToken) {
    KeepAliveCount = kKeepAliveConfirmed;
  } else {
    if (KeepAliveCount > 0) --KeepAliveCount;
    if (KeepAliveCount == 0) DisconnectWebServer();
  }
}

// ---- pages ----

void TFrontplatte::AssignWebNames() {
  RootPanelName = root_->Designation;
  root_->AssignFullName("MainModul", "");
}

void TFrontplatte::ApplyWebAction(const std::string& query, int actionCode) {
  AssignWebNames();
  root_->ApplyWebAction(query, actionCode);
}

void TFrontplatte::BuildWebPage(int panelNumber, const std::string& webName, TStringList& lines) {
  if (PublishMode == 0) return;
  AssignWebNames();
  WriteWebHeader(panelNumber, lines);
  root_->WriteWebElements(panelNumber, webName, lines);
}

void TFrontplatte::WriteWebHeader(int panelNumber, TStringList& lines) {
  if (PublishMode == 0) return;
  const bool tabs = TabCount() > 1;
  const std::string caption = Caption();
  lines.Add("<BASEFONT SIZE=\"2\">");
  lines.Add("<BODY BGCOLOR=" + ColorToHtml(root_->AdaptBackground ? PanelColor : root_->HintergrundFarbe) + ">");
  std::string title = "<TITLE>" + caption;
  if (tabs && panelNumber >= 0 && panelNumber < TabCount())
    title += " - " + Tabs[static_cast<std::size_t>(panelNumber)];
  lines.Add(title + "</TITLE>");
  lines.Add("<FONT Size=\"5\">" + caption + "</FONT></BR></BR>");
  if (tabs) {
    lines.Add(" | ");
    for (int i = 0; i < TabCount(); ++i)
      lines.Add(std::string("<span style=\"font-weight:") + (i == panelNumber ? "bold" : "normal") +
                "\"><A HREF=\"/Front?ClientNo=" + std::to_string(WebClientNo) + "&FPLNo=" + std::to_string(i) +
                "\">" + Tabs[static_cast<std::size_t>(i)] + "</A></span> | ");
  }
  if (AllowHelp) lines.Add("<a href=\"\\TempFiles\\" + WebHelpName() + "\">Help</a>");
  lines.Add("</BR>");
}

// ---- files in the companion's folder ----

bool TFrontplatte::TakeWebDir(const std::string& folder) {
  // A server that is not the program's own companion would choose where the
  // pictures and the help document go: only the user's own data folder is taken.
  std::error_code ec;
  if (folder.empty() || folder.front() != '/') return false;
  const fs::path given = fs::canonical(folder, ec);
  if (ec) return false;
  const fs::path own = fs::canonical(WebServerDataDir(), ec);
  if (ec || given != own || !OwnDirectory(given)) return false;
  const fs::path temp = given / "TempFiles";
  if (fs::create_directory(temp, ec)) fs::permissions(temp, fs::perms::owner_all, ec);
  if (!fs::is_directory(fs::symlink_status(temp, ec)) || !OwnDirectory(temp)) return false;
  WebDir = given / "";
  return true;
}

void TFrontplatte::WriteClientFiles() {
  try {
    SaveIconSnapshot();
  } catch (...) {
    // The page links a missing picture; publishing goes on.
  }
  try {
    CopyHelpToWeb();
  } catch (...) {
    // A document that cannot be copied leaves the help link without a target, as one
    // outside the project and program folders does; the pages go out all the same.
  }
}

void TFrontplatte::SaveIconSnapshot() {
  QIcon icon = windowIcon();
  if (icon.isNull()) icon = QGuiApplication::windowIcon();
  TBitmap bitmap(32, 32);
  QImage& image = BitmapImage(bitmap);
  image.fill(Qt::white);
  QPainter painter(&image);
  icon.paint(&painter, 0, 0, 32, 32);
  painter.end();
  bitmap.SaveToJpegFile(WebDir / "TempFiles" / (std::to_string(WebClientNo) + ".JPG"));
}

std::string TFrontplatte::WebHelpName() const { return SafeFileName(files::ExtractFileName(HelpFile)); }

void TFrontplatte::CopyHelpToWeb() {
  if (!AllowHelp || HelpFile.empty()) return;
  const fs::path local = files::ResolvePath(files::ProgramDir() / files::ExtractFileName(HelpFile));
  if (files::FileExists(local)) HelpFile = local.string();
  // Only a document beside the project or the program is published: a project
  // can name any file of the user's.
  std::error_code ec;
  fs::path source = files::NativePath(HelpFile);
  if (source.is_relative()) source = globals::ProjectDir / source;
  source = fs::canonical(source, ec);
  if (ec || !fs::is_regular_file(source, ec)) return;
  if (!Inside(source, globals::ProjectDir) && !Inside(source, files::ProgramDir())) return;
  const fs::path dest = WebDir / "TempFiles" / WebHelpName();
  if (fs::exists(fs::symlink_status(dest, ec))) return;
  files::AtomicCopyFile(source, dest);
}

}  // namespace panel
