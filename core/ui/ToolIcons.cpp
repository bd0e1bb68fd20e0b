#include "core/ui/ToolIcons.h"

#include <QFile>
#include <QString>

// The resources live in a static library: nothing would pull them into a program
// unless something names their initialiser (declared at global scope by the macro).
static void InitToolIcons() {
  static const bool done = [] {
    Q_INIT_RESOURCE(tool_icons);
    return true;
  }();
  (void)done;
}

QIcon ToolIcon(std::string_view name) {
  InitToolIcons();
  const QString path =
      QStringLiteral(":/icons/%1.svg").arg(QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size())));
  if (!QFile::exists(path)) return {};
  return QIcon(path);
}
