// A generated circuit made a project as a user makes one: its objects pasted into
// a window's sheet, the wires put in their normal form, the project saved.
#pragma once

#include <filesystem>

#include "app/Main.h"
#include "components/digital/Digital.h"
#include "core/Platine.h"
#include "core/Registration.h"
#include "platform/ObjectStream.h"
#include "platform/Streams.h"

// The classes a generated logic circuit is made of, apart from the program's own registry.
inline TClassRegistry& DigitalRegistry() {
  static TClassRegistry* registry = [] {
    auto* r = new TClassRegistry();
    RegisterBaseClasses(*r);
    RegisterDigitalClasses(*r);
    return r;
  }();
  return *registry;
}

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
