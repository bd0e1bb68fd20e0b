/*
 * Checks the translation of Qt key and modifier values into Windows virtual key codes and a byte
 * of shift state bits, with 0 standing for a key without a code.
 */
#include <gtest/gtest.h>

#include "platform/Keys.h"

TEST(Keys, VirtualKeyCodes) {
  EXPECT_EQ(QtKeyToVirtualKey(Qt::Key_A), 'A');
  EXPECT_EQ(QtKeyToVirtualKey(Qt::Key_Z), 'Z');
  EXPECT_EQ(QtKeyToVirtualKey(Qt::Key_0), '0');
  EXPECT_EQ(QtKeyToVirtualKey(Qt::Key_Space), 32);
  EXPECT_EQ(QtKeyToVirtualKey(Qt::Key_F9), 0x78);
  EXPECT_EQ(QtKeyToVirtualKey(Qt::Key_Escape), 0x1B);
  EXPECT_EQ(QtKeyToVirtualKey(Qt::Key_Adiaeresis), 0);
  // The digit row by its key, whatever character the layout and Shift make of it.
  EXPECT_EQ(QtKeyToVirtualKey(Qt::Key_Exclam, 10), '1');     // Shift+1
  EXPECT_EQ(QtKeyToVirtualKey(Qt::Key_Ampersand, 10), '1');  // "1" on a French keyboard
  EXPECT_EQ(QtKeyToVirtualKey(Qt::Key_ParenRight, 19), '0');
  // Scan codes 10 to 19 are the digit row; 38 lies outside it, so the Qt key decides.
  EXPECT_EQ(QtKeyToVirtualKey(Qt::Key_A, 38), 'A');
  EXPECT_EQ(QtKeyToVirtualKey(Qt::Key_Exclam), 0);
}

TEST(Keys, ShiftStateByte) {
  // The bits add up: Ctrl 4 and the left button 8 make 12. The keypad flag adds nothing.
  EXPECT_EQ(ShiftStateFromQt(Qt::ControlModifier, Qt::NoButton), 4);
  EXPECT_EQ(ShiftStateFromQt(Qt::ShiftModifier | Qt::AltModifier, Qt::NoButton), 3);
  EXPECT_EQ(ShiftStateFromQt(Qt::ControlModifier, Qt::LeftButton), 12);
  EXPECT_EQ(ShiftStateFromQt(Qt::NoModifier, Qt::RightButton | Qt::MiddleButton), 48);
  EXPECT_EQ(ShiftStateFromQt(Qt::KeypadModifier, Qt::NoButton), 0);
}
