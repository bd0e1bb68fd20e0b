// What the e-mail dialog's rows need of the widgets themselves: a password row that
// shows one mask character for every character typed, and a row for digits only.
#pragma once

class TEditPropEditor;

// The mask comes from the style of that one editor, so no other edit changes.
void MaskAsPassword(TEditPropEditor& row, char32_t mask);
void AcceptDigitsOnly(TEditPropEditor& row);
