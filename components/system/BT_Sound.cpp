/*
 * Two circuit components on top of the sound system: one starts a WAV file when its input falls,
 * the other turns recorded blocks into two output values per cycle. The trigger owns a
 * TAudioInput, which holds the device list, the open recording and the queue of finished blocks.
 * PrepareStart selects, opens and starts the device in that order, Calculate replays the queued
 * blocks by the performance counter, and SimStop stops and closes. The player's file name is
 * resolved once at start, so a cycle only has to watch for the edge.
 */
#include "components/system/BT_Sound.h"

#include <algorithm>

#include "core/DataFiles.h"
#include "core/Globals.h"
#include "core/PropertySink.h"
#include "platform/Clock.h"
#include "platform/Cp1252.h"
#include "platform/Dialogs.h"
#include "platform/Files.h"
#include "platform/Graphics.h"
#include "platform/ObjectStream.h"

namespace {

constexpr TFamilyMember kSound =
    FixedMember(Untranslated("SND"), {"Soundmodul", "Sound module", "Module sonore"}, 1, 0, 18550, true);
constexpr TFamilyMember kAudioInput =
    FixedMember(Untranslated("AUD"), {"Audioeingang", "Audio input", "Entr\u00e9e Audio"}, 0, 2, 18566, true);

// Of floating type, so that dividing a sample by it keeps the fraction: 16384 gives about 50
// percent, 32767 exactly 100.
constexpr Extended kFullScale = 32767;

}  // namespace

// The box and the cone share the edge at cx, so the cone needs only three lines. The sign's middle
// lies 14 above the body's centre. Brush style and pen width are set back at the end for whatever
// is drawn next.
void PaintLoudspeaker(TCanvas& canvas, const TRect& body, TColor color) {
  const int cx = (body.Left + body.Right) / 2, cy = (body.Top + body.Bottom) / 2;
  canvas.Pen.Color = color;
  canvas.Pen.Width = 2;
  canvas.Pen.Style = psSolid;
  canvas.Brush.Style = bsClear;
  canvas.Rectangle(cx - 10, cy - 24, cx, cy - 4);
  canvas.MoveTo(cx, cy - 24);
  canvas.LineTo(cx + 10, cy - 34);
  canvas.LineTo(cx + 10, cy + 6);
  canvas.LineTo(cx, cy - 4);
  canvas.Brush.Style = bsSolid;
  canvas.Pen.Width = 1;
}

// ---- TBTSound ----

TBTSound::TBTSound() : TBTFamily(kSound) {}

void TBTSound::NameInputs() { NamePins(Inputs, {"|E"}); }

void TBTSound::SimStart() {
  // Taken as low, so an input that is low in the first cycle is no falling edge and plays nothing.
  previousInput_ = false;
  const std::string& name = FileName.Text();
  playName_ = name.empty() ? std::string() : StoredFilePath(name).string();
}

void TBTSound::Calculate() {
  const bool input = GetInputBit(0);
  if (previousInput_ && !input) audio::AudioPlayer().Play(playName_);
  previousInput_ = input;
}

bool TBTSound::FitsRecord(std::string_view name) {
  std::size_t bytes = 0;
  for (std::size_t pos = 0; pos < name.size(); ++bytes) {
    const char32_t cp = NextUtf8CodePoint(name, pos);
    // '?' is also the answer for a character without a Windows-1252 code, so only a real question
    // mark may give it.
    if (cp == kMalformedUtf8 || (cp != U'?' && CodePointToCp1252(cp) == '?')) return false;
  }
  return bytes <= 255;
}

int TBTSound::EditProperties() {
  IPropertyDialog& dlg = PropertyDialog();
  dlg.SetCaption(GetCaption());
  dlg.SetHelpContext(HelpContext);
  IPropertySink& sheet = dlg.Rows();
  std::string name = FileName.Text();
  sheet.AddFile(Translate("Datei") + " [*.wav]", name, 0, 300, "Wave (*.wav)|*.wav", "WAV");
  AddOptionRows(sheet, Caption, RuntimeEditable);
  const int result = dlg.ShowModal();
  // An unchanged name leaves before SetText, which keeps the bytes read from the record.
  if (name == FileName.Text()) return result;
  // Saved as it stands, a name the record cannot hold would come back as another one.
  if (!FitsRecord(name)) {
    MessageDlg(ByLanguage("Der Dateiname ist zu lang oder enth\u00e4lt Zeichen, die nicht gespeichert werden "
                          "k\u00f6nnen. Der bisherige Name bleibt.",
                          "The file name is too long or holds characters that cannot be saved. The previous "
                          "name is kept.",
                          "Le nom de fichier est trop long ou contient des caract\u00e8res qui ne peuvent pas "
                          "\u00eatre enregistr\u00e9s. L\u00b4ancien nom est conserv\u00e9."),
               mtError, {mbOK});
    return result;
  }
  FileName.SetText(name);
  return result;
}

std::string TBTSound::GetHint() const {
  std::string hint = TGrundBT::GetHint();
  const std::string name = files::ExtractFileName(FileName.Text());
  if (!name.empty()) hint += "\r" + name;
  return hint;
}

void TBTSound::Paint(TCanvas& canvas) {
  TGrundBT::Paint(canvas);
  PaintLoudspeaker(canvas, Body, SignColor());
}

void TBTSound::WriteFields(TWriter& writer) { FileName.WriteTo(writer); }

void TBTSound::ReadFields(TReader& reader, std::uint8_t) {
  FileName.ReadFrom(reader);
  // A compiled program finds the file beside it; the bytes read stay while the name does.
  FileName.SetText(ResolveDataFile(FileName.Text()));
}

// ---- TAudioInput ----

TAudioInput::TAudioInput() { ListDevices(); }

void TAudioInput::ListDevices() {
  const std::vector<std::string> devices = audio::AudioCapture().InputDevices();
  deviceCount_ = static_cast<int>(devices.size());
  // The no-device entry comes first and shifts the devices by one, while deviceCount_ leaves it
  // out: with two devices there are three names, and the valid indices are 0 and 1.
  names_.clear();
  names_.push_back(ByLanguage("KEIN", "NONE", "AUCUN"));
  names_.insert(names_.end(), devices.begin(), devices.end());
}

void TAudioInput::SetDevice(int index) {
  if (index < 0 || index >= deviceCount_) {
    CloseDevice();
    deviceId_ = index;
    return;
  }
  // Noted before closing, since CloseDevice clears what IsOpen looks at. The new device is only
  // opened here; recording on it begins with the next StartRecording.
  const bool wasOpen = IsOpen();
  CloseDevice();
  deviceId_ = index;
  if (wasOpen) OpenDevice();
}

void TAudioInput::OpenDevice() {
  if (IsOpen() || deviceId_ < 0 || deviceId_ >= deviceCount_) return;
  // Emptied before the recording gets the queue, so that the first block taken belongs to this
  // recording.
  blocks_->Clear();
  std::string error;
  recording_ = audio::AudioCapture().Open(deviceId_, *blocks_, error);
  if (!recording_) MessageBox(error, "Audio Device", MB_OK | MB_ICONERROR);
}

void TAudioInput::CloseDevice() {
  if (!recording_) return;
  // The recording goes before the queue is cleared, because it was opened on that queue.
  recording_.reset();
  blocks_->Clear();
}

void TAudioInput::StartRecording() {
  if (recording_) recording_->Start();
}

void TAudioInput::StopRecording() {
  if (recording_) recording_->Stop();
}

// ---- TBTAudioTrigger ----

TBTAudioTrigger::TBTAudioTrigger() : TBTFamily(kAudioInput) {}

void TBTAudioTrigger::NameOutputs() { NamePins(Outputs, {"R", "L"}); }

void TBTAudioTrigger::PrepareStart() {
  bufferStart_ = QueryPerformanceCounter();
  // Entry 0 becomes index -1, which SetDevice stores and OpenDevice passes over, so StartRecording
  // then finds no recording and does nothing.
  input_->SetDevice(InputEntry - 1);
  input_->OpenDevice();
  input_->StartRecording();
  left_ = right_ = 0;
}

void TBTAudioTrigger::SimStop() {
  input_->StopRecording();
  input_->CloseDevice();
}

void TBTAudioTrigger::Calculate() {
  const std::int64_t now = QueryPerformanceCounter();
  const std::int64_t frequency = std::max<std::int64_t>(QueryPerformanceFrequency(), 1);
  // The frame of the current block that belongs to this moment, cut to an integer; in
  // two steps so that no product of counter and rate can overflow.
  const auto frameAt = [&](std::int64_t start) -> std::int64_t {
    // A start later than `now` counts as frame 0. With 10,000,000 ticks a second, 15,000,000
    // elapsed ticks give one full kSampleRate from the quotient and half of it from the remainder.
    const std::int64_t elapsed = std::max<std::int64_t>(now - start, 0);
    return elapsed / frequency * audio::kSampleRate + elapsed % frequency * audio::kSampleRate / frequency;
  };
  std::int64_t e = frameAt(bufferStart_);
  // The quarter second is over: the oldest finished block, if any, is replayed from now on.
  if (e >= audio::kBlockFrames && input_->Blocks().TakeOldest(*current_)) {
    bufferStart_ = now;
    e = frameAt(bufferStart_);
  }
  // With the block over and no new one ready, e lies past its end: nothing is read, and left_ and
  // right_ hold their last values.
  if (e < audio::kBlockFrames) {
    // Samples lie interleaved, left before right, so frame 3 of two channels is found at 6 and 7.
    left_ = current_->Samples[static_cast<std::size_t>(e) * audio::kChannels];
    right_ = current_->Samples[static_cast<std::size_t>(e) * audio::kChannels + 1];
  }
  // The pins are named "R", "L", the reverse of the order in the block.
  SetOutputValue(0, right_ / kFullScale * 100);
  SetOutputValue(1, left_ / kFullScale * 100);
}

int TBTAudioTrigger::EditProperties() {
  IPropertyDialog& dlg = PropertyDialog();
  dlg.SetCaption(GetTypeName());
  dlg.SetHelpContext(HelpContext);
  IPropertySink& sheet = dlg.Rows();
  // A stored entry beyond the devices this machine lists (a project from another
  // one) is shown as such and kept until another is picked.
  TKeptNumber kept;
  const std::vector<std::string> entries = kept.Entries(
      input_->DeviceNames(), InputEntry, Translate("Eingang") + " #" + std::to_string(InputEntry) + NotPresentHere());
  int entry = kept.Shown();
  sheet.AddCombo(Translate("Eingang"), entry, entries, 180);
  AddOptionRows(sheet, Caption, RuntimeEditable);
  const int result = dlg.ShowModal();
  // Taken on OK only; the device itself follows when PrepareStart hands the entry to SetDevice.
  if (result == mrOk) InputEntry = kept.Picked(entry);
  return result;
}

void TBTAudioTrigger::Paint(TCanvas& canvas) {
  TGrundBT::Paint(canvas);
  PaintLoudspeaker(canvas, Body, SignColor());
}

void TBTAudioTrigger::WriteFields(TWriter& writer) { writer.WriteInteger(InputEntry); }

void TBTAudioTrigger::ReadFields(TReader& reader, std::uint8_t) { InputEntry = reader.ReadInteger(); }

// Only negative entries are corrected. One above the device list stays as read, and OpenDevice
// then opens nothing.
void TBTAudioTrigger::ValidateRecord() {
  TBTFamily::ValidateRecord();
  // The dialog offers no entry below the no-device entry.
  InputEntry = std::max(InputEntry, 0);
}
