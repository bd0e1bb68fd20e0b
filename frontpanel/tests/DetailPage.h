// The end of an element's page on the web server, where its form stands.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include "platform/StringList.h"

// The last n lines the element writes for its detail page; all of them where it
// writes fewer, so a comparison with n expected lines fails.
template <class Element>
std::vector<std::string> DetailHtmlTail(Element& element, int n) {
  TStringList lines;
  element.WriteDetailHtml(lines);
  return std::vector<std::string>(lines.begin() + std::max(lines.Count() - n, 0), lines.end());
}
