/*
 * Fills two tables of callbacks and one factory with lambdas around the concrete dialogs and hands
 * each to its setter. The lambdas that use a shared dialog capture nothing and fetch it through
 * its accessor at each call, so the tables hold no pointer to a window.
 */
#include "hardware/framework/DLG_Framework.h"

#include "core/ui/DLG_PropSheet.h"
#include "hardware/framework/DLG_Byte.h"
#include "hardware/framework/DLG_Hardware.h"
#include "hardware/framework/DLG_OPC.h"
#include "hardware/framework/DLG_PinPort.h"
#include "hardware/framework/DLG_Rows.h"
#include "hardware/framework/Hardware.h"
#include "hardware/framework/IO_Com.h"
#include "hardware/framework/IO_OPC.h"
#include "platform/QtText.h"
#include "platform/ui/Modal.h"

void InstallHwFrameworkDialogs() {
  THardwareWindows windows;
  windows.Create = [] {
    CreatePinPortDlg();
    ByteDlg();
    OPCclientDlg();
    Hardware_Dlg();
  };
  // Only the pins-and-ports dialog is released here. PinConfigure and PinChange test PinPortDlg()
  // for null and drop the handler when there is no dialog.
  windows.Free = [] { FreePinPortDlg(); };
  windows.ShowPorts = [](std::vector<std::unique_ptr<TIOPort>>& ports) { ShowPinPanelPorts(ports); };
  windows.PinConfigure = [](std::function<void(IPinPanel&)> configure) {
    if (TPinPortDlg* pins = PinPortDlg()) pins->PinEdit->OnConfigure = PinEditHandler(std::move(configure));
  };
  windows.PinChange = [](std::function<void(IPinPanel&)> change) {
    if (TPinPortDlg* pins = PinPortDlg()) pins->PinEdit->OnChange = PinEditHandler(std::move(change));
  };
  windows.ComboItems = [](TPropRow& row, const std::vector<std::string>& items, int index) {
    if (auto* combo = dynamic_cast<TComboPropEditor*>(&row)) SetComboItems(*combo, items, index);
  };
  windows.ShowManufacturerInfo = [](TIOInterface& driver, TIniFile* links) { ShowManufacturerInfo(driver, links); };
  windows.EditHardwareSettings = [](const std::filesystem::path& file) { return EditHardwareSettings(file); };
  SetHardwareWindows(std::move(windows));

  // The grid keeps what the user typed across openings; only the settings dialog's
  // apply takes it over.
  TSequenceWindow sequences;
  // Array index and grid row are the same number: index 0 is the header row, which leaves 256
  // entries for the byte values.
  sequences.Load = [](const std::array<std::string, 257>& text) {
    TByte_Dlg& dlg = ByteDlg();
    for (int r = 0; r < TByte_Dlg::kRows; ++r) dlg.SetCell(1, r, text[static_cast<std::size_t>(r)]);
  };
  sequences.Show = [](const std::string& caption) {
    TByte_Dlg& dlg = ByteDlg();
    dlg.setWindowTitle(Q(caption));
    return ExecModal(dlg);
  };
  sequences.Store = [](std::array<std::string, 257>& text) {
    const TByte_Dlg& dlg = ByteDlg();
    for (int r = 0; r < TByte_Dlg::kRows; ++r) text[static_cast<std::size_t>(r)] = dlg.Cell(1, r);
  };
  SetSequenceWindow(std::move(sequences));

  // Each call builds a separate client dialog owned by the caller, apart from the shared one that
  // OPCclientDlg() returns.
  SetOpcClientWindows([] { return std::make_unique<TOPCclientDlg>(); });
}
