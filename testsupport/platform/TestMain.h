// The main of every test program on Qt: windows offscreen, dialogs answered at
// once, a program folder of its own (CTest runs programs side by side), and the
// hooks of each layer the program links put back after every test.
#pragma once

#include <initializer_list>

#include "testsupport/Isolation.h"

using TAddHooks = void (*)(THookList& hooks);

int RunQtTests(int argc, char** argv, std::initializer_list<TAddHooks> layers);
