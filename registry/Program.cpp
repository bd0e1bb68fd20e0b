/*
 * Adds to the component families what a running program needs: a front-panel factory, a
 * stand-alone window chosen by file name, and a control owner tied to an object's lifetime.
 */
#include "registry/Program.h"

#include "core/PanelServices.h"
#include "frontpanel/FrontPanel.h"
#include "hardware/boards/AX_Controls.h"
#include "hardware/modules/DLG_Sendra.h"
#include "registry/Families.h"

void InstallProgramFamilies() {
  InstallComponentFamilies();
  panel::FrontPanelFactory = &panel::MakeFrontPanel;
}

bool RunFamilyStandAlone(std::string_view programFileName) {
  if (!IsSendraStandAlone(programFileName)) return false;
  RunSendraStandAlone();
  return true;
}

TMainWindowFamilies::TMainWindowFamilies(void* mainWindow) {
  SetControlOwner(mainWindow);
  CreateSendraConfigForm();
}

// Clears the owner so the pointer is not kept past this object.
TMainWindowFamilies::~TMainWindowFamilies() { SetControlOwner(nullptr); }
