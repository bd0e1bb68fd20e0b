// Program-wide state that components read and the main window sets.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/Types.h"

class TDdeClientConversation;

namespace globals {

// 0 German, 1 English, 2 French; anything else shows "???" for translated texts.
inline int LanguageIndex = 0;
// True when the program runs as a compiled stand-alone program.
inline bool RuntimeMode = false;
inline bool SimulationRunning = false;
inline bool FastMode = false;
inline int CyclesPerSecond = 0;
inline std::filesystem::path ProgramDir;
inline std::filesystem::path ProjectDir;
inline std::string ProjectFileName;
// The project has changes not yet saved.
inline bool ProjectModified = false;
inline bool LoadingLibrary = false;
inline bool UseGradients = true;
// Counts per second of the performance counter, read once at start.
inline long long PerformanceFrequency = 1000000000LL;
inline bool KeepPortPins = false;
inline std::filesystem::path ColorFileDir;
// Background of the front panel; panel elements that match the panel take it.
inline TColor FrontPanelColor = 14215660;
inline std::filesystem::path WebServerProgramPath;
inline int WebRefreshSeconds = 0;
// Client conversations opened at a start; freed at the stop.
inline std::vector<TDdeClientConversation*> DdeConversations;
// The panel designer calls it before each change; the main window installs it.
inline std::function<void()> UndoSnapshotHook;

}  // namespace globals
