// Texts from circuits and users put into the HTML of published pages: the four
// characters that could start markup or end an attribute become entities, so a
// value shown on one viewer's page never becomes markup on another's.
#pragma once

#include <string>
#include <string_view>

// "&", "<", ">" and the double quote as entities; everything else unchanged.
std::string HtmlEscape(std::string_view text);
