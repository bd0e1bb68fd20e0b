/*
 * Checks how typed byte sequences are turned into a hex preview line. The first tests call the two
 * preview functions directly, with and without a placeholder word for the value between prefix and
 * suffix. The last one types into the dialogs' edits and reads their memo. The language index is
 * global, so tests that change it set it back to 0, which the last test relies on for its German
 * texts.
 */
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QString>

#include "core/ui/DLG_Sync.h"
#include "core/Globals.h"

namespace {

TEST(ByteSequencePreview, HexOfEachByte) {
  // Each byte gives a space and two hex digits. Unprefixed numbers are decimal, so 13 becomes 0D.
  EXPECT_EQ(HexPreview("\"HALLO\""), " 48 41 4C 4C 4F");
  EXPECT_EQ(HexPreview("$0D $0A 13"), " 0D 0A 0D");
  EXPECT_EQ(HexPreview(""), "");
}

TEST(ByteSequencePreview, LongestDefinitionShowsUpTo85Bytes) {
  // The quote is left open on purpose. At three characters a byte the line stops at 85 * 3 = 255.
  const std::string text = "\"" + std::string(kByteSequenceMaxLength - 1, 'A');
  const std::string line = HexPreview(text);
  EXPECT_EQ(line.size(), 255u);
  EXPECT_EQ(line.substr(line.size() - 3), " 41");
}

TEST(ByteSequencePreview, FrameByLanguage) {
  for (const auto& [lang, expected] :
       {std::tuple{0, " 02 <Wert> 03 0D"}, std::tuple{1, " 02 <Data> 03 0D"}, std::tuple{2, " 02 <Donnée> 03 0D"}}) {
    globals::LanguageIndex = lang;
    EXPECT_EQ(FramePreview("$02", "$03 13"), expected);
  }
  globals::LanguageIndex = 0;
}

TEST(ByteSequencePreview, FrameLineIsCutToCharactersNotBytes) {
  // 80 prefix bytes (240 characters), the word of the value, then the suffix bytes.
  const std::string prefix = "\"" + std::string(80, 'A') + "\"";
  // Uncut, the lines have 240 + 7 + 12 = 259 and 240 + 9 + 12 = 261 characters. The é takes two
  // bytes in UTF-8, so a cut at 255 bytes would leave only 254 characters in French.
  for (const auto& [lang, word] : {std::tuple{0, " <Wert>"}, std::tuple{2, " <Donnée>"}}) {
    globals::LanguageIndex = lang;
    const QString line = QString::fromStdString(FramePreview(prefix, "$01 $02 $03 $04"));
    EXPECT_EQ(line.size(), 255) << lang;
    EXPECT_TRUE(line.startsWith(QString::fromStdString(HexPreview(prefix)) + QString::fromUtf8(word))) << lang;
  }
  globals::LanguageIndex = 0;
}

TEST(SyncDialogs, PreviewFollowsTheEdits) {
  TSync_Dlg sync;
  sync.SynchronEdit->setText("\"OK\" 13");
  EXPECT_EQ(sync.MonitorMemo->toPlainText(), " 4F 4B 0D");
  EXPECT_EQ(sync.SynchronEdit->maxLength(), 200);
  TFrame_Dlg frame;
  frame.PrefixEdit->setText("$02");
  frame.SuffixEdit->setText("$03");
  EXPECT_EQ(frame.MonitorMemo->toPlainText(), " 02 <Wert> 03");
  EXPECT_EQ(frame.windowTitle(), QString::fromUtf8("Übertragung einrahmen"));
}

}  // namespace
