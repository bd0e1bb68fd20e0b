#include "platform/Shell.h"

#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>
#include <QUrl>

#include <atomic>

#include "platform/Files.h"

namespace {

class TDesktopShell final : public IShellService {
 public:
  bool OpenDocument(const std::string& target) override {
    const QString t = QString::fromStdString(target);
    if (t.isEmpty()) return false;
    // A one-letter scheme is a drive letter, not a URL; an existing file is always a file.
    const QUrl url(t);
    const bool isUrl = url.isValid() && url.scheme().size() > 1 && !QFileInfo::exists(t);
    // The opener's only argument, so nothing in the name is ever read as an option of it.
    const QString argument = isUrl ? url.toString() : QFileInfo(t).absoluteFilePath();
    return QProcess::startDetached(QStringLiteral("xdg-open"), {argument});
  }

  bool StartProgram(const std::string& path, const std::vector<std::string>& args,
                    const std::string& workingDir) override {
    if (path.empty()) return false;
    QStringList list;
    for (const auto& a : args) list << QString::fromStdString(a);
    return QProcess::startDetached(QString::fromStdString(path), list, QString::fromStdString(workingDir));
  }
};

TDesktopShell& DesktopShell() {
  static TDesktopShell shell;
  return shell;
}

std::atomic<IShellService*> current{nullptr};

}  // namespace

IShellService* SetShellService(IShellService* service) { return current.exchange(service); }

IShellService& ShellService() {
  IShellService* s = current.load();
  return s ? *s : DesktopShell();
}

bool OpenDocument(const std::string& target) { return ShellService().OpenDocument(target); }

bool StartProgram(const std::string& path, const std::vector<std::string>& args, const std::string& workingDir) {
  return ShellService().StartProgram(path, args, workingDir);
}

void ShellExecute(const TShellExecuteCall& call) { ShellService().ShellExecute(call); }

namespace {

std::string Upper(const std::string& s) { return QString::fromStdString(s).toUpper().toStdString(); }

// The program a stored name starts: its native path when that is a file the user may
// run, or a bare name found on PATH; empty otherwise.
std::string ExecutableOf(const std::string& file) {
  if (file.find('/') == std::string::npos && file.find('\\') == std::string::npos) {
    const QString found = QStandardPaths::findExecutable(QString::fromStdString(file));
    if (!found.isEmpty()) return found.toStdString();
  }
  const QFileInfo info(QString::fromStdString(files::ResolvePath(files::NativePath(file)).string()));
  if (info.isFile() && info.isExecutable()) return info.absoluteFilePath().toStdString();
  return {};
}

// An existing file or folder as its native path; anything else (a URL) as given.
std::string DocumentOf(const std::string& file) {
  const std::filesystem::path native = files::ResolvePath(files::NativePath(file));
  std::error_code ec;
  if (!file.empty() && std::filesystem::exists(native, ec)) return native.string();
  return file;
}

// The parameters as arguments: a command line split at blanks, double quotes grouping
// words; but a whole text that names an existing file or folder by its full path (a
// document picked in a file dialog, blanks and all) is that one argument.
std::vector<std::string> ArgumentsOf(const std::string& parameters) {
  if (parameters.find(' ') != std::string::npos && parameters.find('"') == std::string::npos) {
    const std::filesystem::path native = files::NativePath(parameters);
    std::error_code ec;
    if (native.is_absolute()) {
      const std::filesystem::path resolved = files::ResolvePath(native);
      if (std::filesystem::exists(resolved, ec)) return {resolved.string()};
    }
  }
  std::vector<std::string> args;
  for (const QString& a : QProcess::splitCommand(QString::fromStdString(parameters))) args.push_back(a.toStdString());
  return args;
}

}  // namespace

void CarryOutShellExecute(IShellService& service, const TShellExecuteCall& call) {
  if (call.File.empty()) return;
  const std::string verb = Upper(call.Verb);
  const std::string folder =
      call.Folder.empty() ? files::ProgramDir().string() : files::ResolvePath(files::NativePath(call.Folder)).string();
  if (verb.empty() || verb == "OPEN") {
    const std::string program = ExecutableOf(call.File);
    if (program.empty()) {
      service.OpenDocument(DocumentOf(call.File));
      return;
    }
    service.StartProgram(program, ArgumentsOf(call.Parameters), folder);
  } else if (verb == "EXPLORE") {
    service.OpenDocument(DocumentOf(call.File));
  } else if (verb == "PRINT") {
    const QString lp = QStandardPaths::findExecutable(QStringLiteral("lp"));
    if (!lp.isEmpty()) service.StartProgram(lp.toStdString(), {DocumentOf(call.File)}, folder);
  }
}
