/*
 * Fills a class registry with the system family, each class under a fixed text name and in a fixed
 * order. Two places in that order are held for string components whose registration comes in
 * through function pointers. InstallSystemClasses passes on only the address of the filling
 * function. The pointers are read when that function runs, so both setters have to be called
 * before then.
 */
#include "components/system/System.h"

#include "components/system/BT_DDE.h"
#include "components/system/BT_Email.h"
#include "components/system/BT_Exe.h"
#include "components/system/BT_Files.h"
#include "components/system/BT_Hotkey.h"
#include "components/system/BT_Jump.h"
#include "components/system/BT_Recorder.h"
#include "components/system/BT_SimStop.h"
#include "components/system/BT_DLL.h"
#include "components/system/BT_Sound.h"
#include "components/system/BT_StringCRC.h"
#include "components/system/BT_StringInfo.h"
#include "components/system/BT_StringParts.h"
#include "components/system/BT_Strings.h"
#include "components/system/BT_SysTime.h"
#include "core/Registration.h"

namespace {

// Null until the matching setter is called. The null is set before any code runs at start, so a
// setter called from another file's static initialiser keeps its effect.
void (*gStringDisplay)(TClassRegistry&) = nullptr;
void (*gStringEdit)(TClassRegistry&) = nullptr;

}  // namespace

// The last call wins, and null empties the place again. A registry that is already filled doesn't
// change.
void SetStringDisplayRegistration(void (*registration)(TClassRegistry&)) { gStringDisplay = registration; }
void SetStringEditRegistration(void (*registration)(TClassRegistry&)) { gStringEdit = registration; }

// The strings are the stored names, so renaming a C++ class must leave its string as it is.
void RegisterSystemClasses(TClassRegistry& r) {
  r.RegisterClass<TBT_DDE_Server>("TBT_DDE_Server");
  r.RegisterClass<TBT_DDE_Client>("TBT_DDE_Client");
  r.RegisterClass<TBT_DDE_Client_Poke>("TBT_DDE_Client_Poke");
  r.RegisterClass<TBTSysTime>("TBTSysTime");
  r.RegisterClass<TBTSysDate>("TBTSysDate");
  r.RegisterClass<TBTSound>("TBTSound");
  r.RegisterClass<TBtSendMessage>("TBtSendMessage");
  r.RegisterClass<TBTStop>("TBTStop");
  r.RegisterClass<TBTTestpunkt>("TBTTestpunkt");
  r.RegisterClass<TBTJump>("TBTJump");
  r.RegisterClass<TBTJumpTarget>("TBTJumpTarget");
  // Keeps the place between TBTJumpTarget and TBTStrPlus. With no function set, the class is left
  // out without an error and TBTStrPlus follows directly.
  if (gStringDisplay) gStringDisplay(r);
  r.RegisterClass<TBTStrPlus>("TBTStrPlus");
  r.RegisterClass<TBTStrCopy>("TBTStrCopy");
  r.RegisterClass<TBTStrReplace>("TBTStrReplace");
  r.RegisterClass<TBTStrCompare>("TBTStrCompare");
  r.RegisterClass<TBTStrChr>("TBTStrChr");
  r.RegisterClass<TBTStrASCII>("TBTStrASCII");
  r.RegisterClass<TBTStrInsert>("TBTStrInsert");
  r.RegisterClass<TBTStrLength>("TBTStrLength");
  r.RegisterClass<TBTStrPos>("TBTStrPos");
  r.RegisterClass<TBTStrTrim>("TBTStrTrim");
  r.RegisterClass<TBTStrUpper>("TBTStrUpper");
  r.RegisterClass<TBTStrIndex>("TBTStrIndex");
  r.RegisterClass<TBTStrDelete>("TBTStrDelete");
  r.RegisterClass<TBTStrBuffer>("TBTStrBuffer");
  r.RegisterClass<TBTStrMux>("TBTStrMux");
  r.RegisterClass<TBTStrHold>("TBTStrHold");
  // The same for the place between TBTStrHold and TBTStrInfo.
  if (gStringEdit) gStringEdit(r);
  r.RegisterClass<TBTStrInfo>("TBTStrInfo");
  r.RegisterClass<TBTStrFormat>("TBTStrFormat");
  r.RegisterClass<TBTStrParts>("TBTStrParts");
  r.RegisterClass<TBT_Str_Fest>("TBT_Str_Fest");
  r.RegisterClass<TBT_Str_Value>("TBT_Str_Value");
  r.RegisterClass<TBTStrCRC>("TBTStrCRC");
  r.RegisterClass<TBTHotkey_Senden>("TBTHotkey_Senden");
  r.RegisterClass<TBTHotkey_Empfangen>("TBTHotkey_Empfangen");
  r.RegisterClass<TBTMesswertRecorder>("TBTMesswertRecorder");
  r.RegisterClass<TBTSampler>("TBTSampler");
  r.RegisterClass<TBTFileRead>("TBTFileRead");
  r.RegisterClass<TBTFileReadLine>("TBTFileReadLine");
  r.RegisterClass<TBTFileWrite>("TBTFileWrite");
  r.RegisterClass<TBTFreqCount>("TBTFreqCount");
  r.RegisterClass<TBTEmailSenden>("TBTEmailSenden");
  r.RegisterClass<TBTDLL>("TBTDLL");
  r.RegisterClass<TBTEXE>("TBTEXE");
  r.RegisterClass<TBTEXEPARAM>("TBTEXEPARAM");
  r.RegisterClass<TBTAudioTrigger>("TBTAudioTrigger");
}

void InstallSystemClasses() {
  SetGroupRegistration(TClassGroup::System, &RegisterSystemClasses);
  // The sheet links DDE clients through the program's DDE bus.
  InstallDdeBusBackend();
}
