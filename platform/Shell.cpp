#include "platform/Shell.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QProcess>
#include <QStringList>
#include <QUrl>

#include <atomic>

namespace {

class TDesktopShell final : public IShellService {
 public:
  bool OpenDocument(const std::string& target) override {
    const QString t = QString::fromStdString(target);
    if (t.isEmpty()) return false;
    // A one-letter scheme is a drive letter, not a URL; an existing file is always a file.
    const QUrl url(t);
    const bool isUrl = url.isValid() && url.scheme().size() > 1 && !QFileInfo::exists(t);
    return QDesktopServices::openUrl(isUrl ? url : QUrl::fromLocalFile(QFileInfo(t).absoluteFilePath()));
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
