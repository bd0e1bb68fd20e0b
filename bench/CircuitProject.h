// A generated circuit made a project as a user makes one: its objects pasted into
// a window's sheet, the wires put in their normal form, the project saved.
#pragma once

#include <filesystem>

#include "app/Main.h"
#include "core/Platine.h"
#include "platform/ObjectStream.h"
#include "platform/Streams.h"

// False when the project could not be written.
inline bool SaveCircuitAsProject(TPlatine& circuit, TForm1& form, const std::filesystem::path& file) {
  TMemoryStream m;
  {
    TWriter w(m);
    circuit.WriteObjects(m, w, false);
    w.FlushBuffer();
  }
  m.SetPosition(0);
  TPlatine& sheet = *form.RootSheet;
  sheet.BeginUpdate();
  {
    TReader r(m);
    sheet.ReadObjects(m, r, kProjectFileVersion);
  }
  sheet.EndUpdate();
  sheet.NormalizeWires();
  sheet.SetAllSelected(false);
  return form.SaveProjectFile(file.string());
}
