// The pictures of tool bars and tool buttons: small SVG drawings of our own in
// core/ui/icons/, compiled in as resources and found by their file names.
#pragma once

#include <QIcon>

#include <string_view>

// The picture "icons/<name>.svg"; a null icon for a name that has none.
QIcon ToolIcon(std::string_view name);
