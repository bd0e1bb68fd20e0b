// Messages the program composes itself below its windows (errors of files,
// streams and class lookups carry English texts) and their German and French
// texts: the windows show them in the program's language, line by line.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// One message pattern: "%" stands for a part taken over from the message (a
// position, a name, a nested message, which is itself translated when a row
// matches it); the texts hold the same parts in the same order. The pattern is
// the text as composed, English but for a few texts given in German.
struct TMessageRow {
  const char* Source;
  const char* German;
  const char* French;
  const char* English = nullptr;  // when the source is not English
};

const std::vector<TMessageRow>& MessageRows();

// The text of one line in a language (0 German, 1 English, 2 French; other
// indices German, as the windows' texts): the first row whose English
// pattern matches the whole line; a line no row matches stays as it is.
std::string LocalizedLine(std::string_view line, int language);
// Every line (lines end at "\r" or "\n") in globals::LanguageIndex.
std::string LocalizedMessage(const std::string& text);
