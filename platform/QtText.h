// Our texts (UTF-8) as Qt strings, for window code.
#pragma once

#include <QString>

#include <string>
#include <string_view>

inline QString Q(const char* s) { return QString::fromUtf8(s); }
inline QString Q(const std::string& s) { return QString::fromStdString(s); }
inline QString Q(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }
