// The SENDRA configuration form: edits the sixteen channels of a working
// configuration, uploads it to the module on its own port, loads and saves
// "*.SENDRA" files, and remembers the last configuration in the program folder.
// It serves as the driver's configuration dialog and, under the program name
// "Sendra_Config", as a stand-alone configuration program.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/ui/DLG_Form.h"
#include "hardware/modules/IO_Sendra.h"

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QProgressBar;
class QPushButton;
class QSpinBox;

class TSendraConfigForm : public TForm {
 public:
  explicit TSendraConfigForm(bool standAlone = false, QWidget* parent = nullptr);
  ~TSendraConfigForm() override;

  TSendraConfig Config;
  const bool StandAlone;

  QLabel* Picture;
  QListWidget* PinList;  // the connector legend, disabled
  QListWidget* ChannelList;
  QProgressBar* ProgressBar;
  QGroupBox* UploadGroup;
  QPushButton* UploadButton;
  QComboBox* MemoryCombo;
  QLabel* ComLabel;
  QSpinBox* ComSpin;
  QLabel* ConnectLabel;
  QLabel* LanguageLabel;
  QComboBox* LanguageCombo;
  QPushButton* LoadButton;
  QPushButton* SaveButton;
  QPushButton* OkButton;
  QPushButton* CancelButton;
  QGroupBox* ChannelGroup;
  QLabel* SelectLabel;
  QComboBox* ChannelCombo;
  QLabel* ModeLabel;
  QComboBox* ModeCombo;
  QLabel* NameLabel;
  QLineEdit* NameEdit;
  QGroupBox* AlarmGroup;
  QLabel* ConditionLabel;
  QComboBox* ConditionCombo;
  QComboBox* AlarmModeCombo;
  QGroupBox* LimitsGroup;
  QLabel* HighLabel;
  QLineEdit* HighEdit;
  QLabel* HighUnit;
  QLabel* HighText;
  QLabel* LowLabel;
  QLineEdit* LowEdit;
  QLabel* LowUnit;
  QLabel* LowText;
  QGroupBox* SensorGroup;
  QLabel* UnitLabel;
  QLineEdit* UnitEdit;
  QLabel* FactorLabel;
  QLineEdit* FactorEdit;
  QLabel* OffsetLabel;
  QLineEdit* OffsetEdit;
  QLabel* RangeLabel;
  QLabel* RangeHigh;
  QLabel* RangeLow;
  QGroupBox* VrefGroup;
  QComboBox* VrefSourceCombo;
  QSpinBox* VrefSpin;

  // The selected channel 0..15.
  int Channel() const;
  // The mode names of the current language (all six).
  std::vector<std::string> ModeNames() const;

  void FormCreate();
  void FormShow();
  virtual void Localise();
  void ChannelComboChange();
  void ModeComboChange();
  void NameEditChange();
  void HighEditChange();
  void LowEditChange();
  void ConditionComboChange();
  void AlarmModeComboChange();
  void FactorEditChange();
  void OffsetEditChange();
  void UnitEditChange();
  void VrefSourceChange();
  void VrefSpinChange();
  void ComSpinChange();
  void LanguageComboChange();
  void ChannelListClick();
  // The upload button; true when the module took the configuration.
  bool UploadClick();
  void LoadClick();
  void SaveClick();
  void OkClick();
  void CancelClick();

  // The file of the form: configuration and trailer.
  void LoadFile(const std::filesystem::path& path);
  void SaveFile(const std::filesystem::path& path) const;
  static std::filesystem::path RecentFile();

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void Build();
  // Loads the channel's values into the controls and shows its groups.
  void LoadControls();
  void ShowGroups();
  void UpdateLimitTexts();
  void FillLists();
  TChannelData& Current();
  bool German() const;
  bool loading_ = false;
};

// The program's one form: nullptr until created.
TSendraConfigForm* SendraConfigForm();
TSendraConfigForm& CreateSendraConfigForm(bool standAlone = false);
void FreeSendraConfigForm();
// True for the program file names that start the stand-alone mode (exact case).
bool IsSendraStandAlone(std::string_view programFileName);
// Shows the form as the whole program; returns when it closed.
int RunSendraStandAlone();
// Makes the driver's dialog offer the form.
void InstallSendraForm();
