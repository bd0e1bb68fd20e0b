/*
 * Writes measurements to disk in two ways. The recorder chooses and empties its file in BeginFile,
 * then Calculate turns input edges into appended lines or a fresh file. The sampler works on a
 * private temporary file: a rising RUN opens it for writing or reading, Calculate passes at most
 * one frame per period through Sample, and a falling RUN closes it. With RecordToFile set, that
 * file is copied to the sample file after a recording and filled from it before playback. Both
 * derive their pin counts from the channel count, so it is clamped before the pins are set.
 */
#include "components/system/BT_Recorder.h"

#include <cstring>
#include <iostream>

#include "core/DataFiles.h"
#include "core/Globals.h"
#include "core/PropertySink.h"
#include "core/Services.h"
#include "core/Translate.h"
#include "core/Validation.h"
#include "platform/Clock.h"
#include "platform/Files.h"
#include "platform/Locale.h"
#include "platform/ObjectStream.h"
#include "platform/ReadReasons.h"
#include "platform/Streams.h"

namespace {

// The two inputs on top of the channels are "|Add" and "/RST".
constexpr TFamilyMember kRecorder{Untranslated("REC"),
                                  {"Messwert-\rRekorder", "Data recorder", "Enregistreur\rde donn\u00e9es"},
                                  3,
                                  3,
                                  TBTMesswertRecorder::kMaxChannels + 2,
                                  0,
                                  18560,
                                  true,
                                  false};
// The two extra pins are "RUN" and "P/R" among the inputs, "PLY" and "REC" among the outputs.
constexpr TFamilyMember kSampler{Untranslated("SMP"),
                                 {"Sampler", "Sampler", "Sampleur"},
                                 6,
                                 3,
                                 TBTSampler::kMaxChannels + 2,
                                 6,
                                 18575,
                                 true,
                                 false,
                                 3,
                                 TBTSampler::kMaxChannels + 2};

// Longest sample period in milliseconds, used for stored records and for the dialog alike.
constexpr int kMaxPeriod = 1000;

// The program's "Data" folder as it is spelled on disk.
std::filesystem::path DataFolder() { return files::ResolvePath(ProgramFolder() / "Data"); }

}  // namespace

// ---------------------------------------------------------------------------------------------
// Data recorder

TBTMesswertRecorder::TBTMesswertRecorder()
    : TBTFamily(kRecorder), FilePrefix(ByLanguage({"Datei", "File", "Fichier"}, "Datei")) {
  // These defaults also serve records older than version 40, which hold no formats.
  for (TFormat& f : Formats) {
    f.Kind = fk::Fixed;
    f.Digits = 4;
    f.Decimals = 2;
  }
}

void TBTMesswertRecorder::NameInputs() {
  const std::size_t n = Inputs.size();
  // With four inputs this names E1 and E2 and leaves the last two for the control pins. Writing i
  // + 2 < n instead of i < n - 2 keeps the unsigned count from wrapping when there are fewer than
  // two pins.
  for (std::size_t i = 0; i + 2 < n; ++i) Inputs[i]->Name = "E" + std::to_string(i + 1);
  if (n >= 2) {
    Inputs[n - 2]->Name = "|Add";
    Inputs[n - 1]->Name = "/RST";
  }
}

void TBTMesswertRecorder::WriteFields(TWriter& writer) {
  writer.WriteInteger(Channels);
  writer.WriteString(FilePrefix);
  writer.WriteBoolean(RecordDate);
  writer.WriteBoolean(RecordTime);
  writer.WriteBoolean(Overwrite);
  // ReadFields expects as many formats as the count written above, so Channels has to be within
  // kMaxChannels for the record to read back in step.
  for (int i = 0; i < Channels && i < kMaxChannels; ++i) Formats[static_cast<std::size_t>(i)].WriteToStream(writer);
}

void TBTMesswertRecorder::ReadFields(TReader& reader, std::uint8_t version) {
  Channels = reader.ReadInteger();
  FilePrefix = reader.ReadString();
  RecordDate = reader.ReadBoolean();
  RecordTime = reader.ReadBoolean();
  Overwrite = reader.ReadBoolean();
  if (version < 40) return;
  // Every stored format is read, so the stream stays in step whatever the count says;
  // formats beyond the channels a recorder can have are dropped.
  if (Channels < 0 || Channels > reader.BytesLeft())
    throw EReadError(readreason::Text(readreason::kRecorderFormats, {std::to_string(Channels)}));
  for (int i = 0; i < Channels; ++i) {
    TFormat format = Formats[0];
    format.ReadFromStream(reader);
    if (i < kMaxChannels) Formats[static_cast<std::size_t>(i)] = format;
  }
}

// Brings a stored count into range before the pins follow it: 0 becomes 1 channel with 3 inputs,
// 100 becomes 64 channels with 66.
void TBTMesswertRecorder::ValidateRecord() {
  Channels = ClampToRange(Channels, 1, kMaxChannels);
  ForceInputCount(*this, Channels + 2);
  ForceOutputCount(*this, 0);
}

void TBTMesswertRecorder::BeginFile() {
  const std::filesystem::path data = DataFolder();
  if (!files::DirectoryExists(data)) files::ForceDirectories(data);
  // The prefix names a file in "Data", never a path out of it.
  const std::string prefix = MakeValidFileName(FilePrefix);
  std::filesystem::path path;
  if (Overwrite) {
    path = data / (prefix + ".TXT");
  } else {
    // Takes the first free number: with prefix "File" and File1.TXT and File2.TXT present, the new
    // file is File3.TXT. A gap left by a deleted file is filled first.
    for (long long n = 1;; ++n) {
      path = data / (prefix + std::to_string(n) + ".TXT");
      if (!files::FileExists(path)) break;
    }
  }
  filePath_ = files::ResolvePath(path).string();
  if (!files::EmptyFile(filePath_.c_str())) ReportFailure();
}

void TBTMesswertRecorder::SimStart() {
  // Cleared before BeginFile, which may already report a failure for the new run.
  reported_ = false;
  line_.reserve(256);
  BeginFile();
}

void TBTMesswertRecorder::ReportFailure() {
  if (reported_) return;
  reported_ = true;
  const std::string text = ByLanguage("Messwerte k\u00f6nnen nicht geschrieben werden: ", "Values cannot be written: ",
                                      "Impossible d\u00b4\u00e9crire les valeurs : ") +
                           filePath_;
  std::cerr << text << '\n';
  services::ShowStatusMessage(text);
}

void TBTMesswertRecorder::WriteLine() {
  line_.clear();
  for (int i = 0; i < Channels; ++i) {
    if (i > 0) line_ += ';';
    const TFormat& format = Formats[static_cast<std::size_t>(i)];
    // An unformatted channel is written as the input's text; the others go through their number
    // format as a double.
    if (format.Kind & fk::Unformatted) line_ += GetInputString(i);
    else line_ += format.ValueToText(static_cast<double>(GetInputValue(i)));
  }
  if (RecordTime || RecordDate) {
    // The clock is read once for both, so time and date belong to the same moment even around
    // midnight. A line with two channels and both options reads value;value;time;date.
    const TLocalDateTime now = Clock().LocalNow();
    if (RecordTime) line_ += ';' + userlocale::FormatTime(userlocale::LongTimeFormat(), now.Tm);
    if (RecordDate) line_ += ';' + userlocale::FormatTime(userlocale::ShortDateFormat(), now.Tm);
  }
  line_ += "\r\n";
  if (!files::AppendToFile(filePath_.c_str(), line_, true)) ReportFailure();
}

void TBTMesswertRecorder::Calculate() {
  const int n = static_cast<int>(Inputs.size());
  const bool add = GetInputBit(n - 2);
  const bool reset = GetInputBit(n - 1);
  // Compares with the previous cycle, so one fall of "|Add" gives one line however long the input
  // then stays low. Both previous values are updated at the end, after the two edge tests have
  // used them.
  if (reset && previousAdd_ && !add) WriteLine();
  if (!reset && reset != previousReset_) {
    if (Overwrite) {
      if (!files::EmptyFile(filePath_.c_str())) ReportFailure();
    } else {
      // The file in use exists, so the search for a free number passes over it.
      BeginFile();
    }
  }
  previousAdd_ = add;
  previousReset_ = reset;
}

void TBTMesswertRecorder::ApplyFormatToAll(const TFormat& format) {
  for (TFormat& f : Formats) f.Assign(format);
}

int TBTMesswertRecorder::EditProperties() {
  IPropertyDialog& dlg = PropertyDialog();
  dlg.SetCaption(GetCaption());
  dlg.SetHelpContext(HelpContext);
  IPropertySink& sheet = dlg.Rows();
  if (OptionsAllowed()) sheet.AddSpin(Translate("Kan\u00e4le"), Channels, 1, kMaxChannels, 64);
  sheet.AddEdit(Translate("Dateipr\u00e4fix"), FilePrefix, 0, 120);
  sheet.AddCheck(Translate("Datei \u00fcberschreiben"), Overwrite);
  sheet.AddCheck(Translate("Zeit aufzeichnen"), RecordTime);
  sheet.AddCheck(Translate("Datum aufzeichnen"), RecordDate);
  sheet.AddCaption(Translate("Format"));
  std::vector<TPropRow*> rows;
  // Captures rows by reference because the list is still being filled when the callback is handed
  // out. It has to outlive the dialog, as the callback relabels the rows through it.
  const auto allChannels = [this, &rows](const TFormat& format) {
    ApplyFormatToAll(format);
    for (TPropRow* r : rows) r->SetLabelText(FormatKindName(format.Kind));
  };
  for (int i = 0; i < Channels && i < kMaxChannels; ++i)
    rows.push_back(sheet.AddFormatRow(Translate("Kanal") + " " + std::to_string(i + 1),
                                      Formats[static_cast<std::size_t>(i)], allChannels));
  AddOptionRows(sheet, Caption, RuntimeEditable);
  const int result = dlg.ShowModal();
  // Done whatever the dialog returns, so the pins match Channels in every case.
  Channels = ClampToRange(Channels, 1, kMaxChannels);
  SetInputCount(Channels + 2);
  return result;
}

std::string TBTMesswertRecorder::GetHint() const {
  std::string hint = TGrundBT::GetHint();
  if (!FilePrefix.empty()) hint += "\r\"" + FilePrefix + "\"";
  return hint;
}

void TBTMesswertRecorder::Paint(TCanvas& canvas) {
  TGrundBT::Paint(canvas);
  // Without a sign for the current language the result is null and only the basic symbol is drawn.
  const char* sign = ByLanguage({"MWR", "REC", "REC"}, nullptr);
  if (sign) SignText(canvas, (Body.Left + Body.Right) / 2 - 38, (Body.Top + Body.Bottom) / 2 - 32, 36, sign);
}

// ---------------------------------------------------------------------------------------------
// Sampler

TBTSampler::TBTSampler()
    : TBTFamily(kSampler), SampleFile((DataFolder() / "SAMPLE.SMP").string()), tempFile_(files::MakeTempFile("SMP")) {}

TBTSampler::~TBTSampler() {
  // Closed first, so that the stream no longer holds the file when it is deleted.
  stream_.Close();
  if (!tempFile_.empty()) files::DeleteFile(tempFile_);
}

// Does not check the count; callers clamp it to 1..kMaxChannels first.
void TBTSampler::SetChannels(int count) {
  Channels = count;
  SetInputCount(count + 2);
  SetOutputCount(count + 2);
}

void TBTSampler::NameInputs() {
  const std::size_t n = Inputs.size();
  if (n >= 1) Inputs[0]->Name = "RUN";
  if (n >= 2) Inputs[1]->Name = "P/R";
  for (std::size_t i = 2; i < n; ++i) Inputs[i]->Name = "E" + std::to_string(i - 1);
}

void TBTSampler::NameOutputs() {
  const std::size_t n = Outputs.size();
  if (n < 2) return;
  // Channel outputs are named backwards: with four channels n is 6, so output 0 is "A4" and output
  // 3 is "A1".
  for (std::size_t i = 0; i + 2 < n; ++i) Outputs[i]->Name = "A" + std::to_string(n - 2 - i);
  Outputs[n - 2]->Name = "PLY";
  Outputs[n - 1]->Name = "REC";
}

void TBTSampler::WriteFields(TWriter& writer) {
  writer.WriteInteger(Channels);
  writer.WriteInteger(SamplePeriod);
  writer.WriteBoolean(RecordToFile);
  writer.WriteBoolean(Loop);
  writer.WriteString(SampleFile);
}

void TBTSampler::ReadFields(TReader& reader, std::uint8_t) {
  Channels = reader.ReadInteger();
  SamplePeriod = reader.ReadInteger();
  RecordToFile = reader.ReadBoolean();
  Loop = reader.ReadBoolean();
  SampleFile = LibraryDefaultFile(reader.ReadString(), SampleFile);
}

void TBTSampler::ValidateRecord() {
  Channels = ClampToRange(Channels, 1, kMaxChannels);
  SamplePeriod = ClampToRange(SamplePeriod, 1, kMaxPeriod);
  ForceInputCount(*this, Channels + 2);
  ForceOutputCount(*this, Channels + 2);
}

// With the previous state low, a RUN that is already high in the first cycle counts as a rising
// edge and starts the sampler.
void TBTSampler::SimStart() { previousRun_ = false; }

void TBTSampler::SimStop() {
  TBTFamily::SimStop();
  active_ = recording_ = false;
  // Output Channels is "PLY" and the one after it "REC", since the channel outputs come first.
  SetOutputBit(Channels, false);
  SetOutputBit(Channels + 1, false);
  stream_.Close();
}

void TBTSampler::SaveRecording() {
  try {
    // The sample file gets the bits a save gives it; the temporary file's are private.
    files::AtomicCopyFile(tempFile_, StoredFilePath(SampleFile), files::kModeOfSave);
  } catch (const std::exception&) {
    // A recording that cannot be kept stays in the temporary file only.
  }
}

void TBTSampler::LoadRecording() {
  // The resolved name replaces the stored one, so later hints, saves and recordings use it too.
  SampleFile = ResolveDataFile(SampleFile);
  try {
    files::AtomicCopyFile(SampleFile, tempFile_, 0600);
  } catch (const std::exception&) {
    // Without the sample file the last recording plays.
  }
}

void TBTSampler::ShowState(bool record) {
  SetOutputBit(Channels, active_ && !record);
  SetOutputBit(Channels + 1, active_ && record);
}

// Moves one frame of 4 bytes per channel, 16 bytes for four channels. The file has no header, so
// it plays back correctly only with the channel count it was recorded with. Channels must not
// exceed kMaxChannels, the size of the buffer.
void TBTSampler::Sample(bool record) {
  std::array<char, 4 * kMaxChannels> frame;
  const std::size_t size = 4 * static_cast<std::size_t>(Channels);
  if (record) {
    for (int c = 0; c < Channels; ++c) {
      const float value = static_cast<float>(GetInputValue(c + 2));
      std::memcpy(frame.data() + 4 * c, &value, 4);
    }
    stream_.Write(frame.data(), size);
    return;
  }
  for (int c = 0; c < Channels; ++c) {
    float value;
    // A short read means the end of the recording. A loop rewinds but outputs nothing now, so the
    // last values stand for one more period before the first frame returns; otherwise playback
    // ends and Calculate passes the inputs through from the next cycle on.
    if (stream_.Read(&value, 4) < 4) {
      if (Loop) stream_.Rewind();
      else active_ = false;
      ShowState(record);
      return;
    }
    // Frames hold E1 first while "A1" is the last channel output: with four channels, c = 0 goes
    // to output 3.
    SetOutputValue(Channels - 1 - c, value);
  }
}

void TBTSampler::Calculate() {
  const bool run = GetInputBit(0);
  const bool record = GetInputBit(1);
  // "P/R" matters only in the cycle in which RUN changes; switching it during a run has no effect
  // until RUN falls and rises again.
  if (run != previousRun_) {
    previousRun_ = run;
    sampled_ = false;
    if (!run) {
      // The order counts: closing first completes the file that SaveRecording copies by name, and
      // recording_ is cleared only after it has told whether there is something to save.
      stream_.Close();
      if (recording_ && RecordToFile) SaveRecording();
      recording_ = false;
      active_ = false;
    } else if (record) {
      // A temporary file that cannot be opened leaves the sampler idle.
      active_ = recording_ = !tempFile_.empty() && stream_.Create(tempFile_.c_str());
    } else {
      if (RecordToFile) LoadRecording();
      active_ = !tempFile_.empty() && stream_.OpenRead(tempFile_.c_str());
    }
    ShowState(record);
  }
  // Idle or recording, the inputs pass straight to the outputs. During playback Sample alone sets
  // them, and between frames they keep their values.
  if (!active_ || recording_)
    for (int c = 0; c < Channels; ++c) SetOutputValue(Channels - 1 - c, GetInputValue(c + 2));
  if (!active_) return;
  const std::int64_t now = QueryPerformanceCounter();
  // The first sample after a RUN change is taken at once. After that the elapsed ticks are turned
  // into milliseconds: at 10,000,000 ticks per second, 5,000,000 ticks are 500 ms, too early for a
  // period of 1000. Time counts from the last sample taken, so a late cycle shifts the following
  // ones and missed samples are not made up.
  if (sampled_ && static_cast<Extended>(now - lastSample_) / static_cast<Extended>(QueryPerformanceFrequency()) * 1000 <
                      SamplePeriod)
    return;
  sampled_ = true;
  lastSample_ = now;
  Sample(recording_);
}

int TBTSampler::EditProperties() {
  IPropertyDialog& dlg = PropertyDialog();
  dlg.SetCaption(GetCaption());
  dlg.SetHelpContext(HelpContext);
  IPropertySink& sheet = dlg.Rows();
  if (OptionsAllowed()) sheet.AddSpin(Translate("Kan\u00e4le"), Channels, 1, kMaxChannels, 64);
  sheet.AddSpin(Translate("Abtastrate") + " [ms]", SamplePeriod, 1, kMaxPeriod, 64);
  sheet.AddCheck(Translate("Wiedergabeschleife"), Loop);
  sheet.AddCheck(Translate("Aufzeichnung in Datei"), RecordToFile);
  sheet.AddSaveFile(Translate("Datei") + " [*.smp]", SampleFile, 0, 200, "Sample (*.smp)|*.smp", "SMP");
  AddOptionRows(sheet, Caption, RuntimeEditable);
  const int result = dlg.ShowModal();
  // Sets the pins along with the count, whatever the dialog returns.
  SetChannels(ClampToRange(Channels, 1, kMaxChannels));
  return result;
}

std::string TBTSampler::GetHint() const {
  std::string hint = TGrundBT::GetHint();
  const std::string name = files::ExtractFileName(SampleFile);
  if (RecordToFile && !name.empty()) hint += "\r" + name;
  return hint + "\rT = " + std::to_string(SamplePeriod) + " ms";
}

void TBTSampler::Paint(TCanvas& canvas) {
  TGrundBT::Paint(canvas);
  SignText(canvas, (Body.Left + Body.Right) / 2 - 38, (Body.Top + Body.Bottom) / 2 - 32, 36, "SMP");
}

std::vector<TIOBauteil::TNamedFile> TBTSampler::NamedFiles() const {
  // Without RecordToFile the sample file is neither read nor written, so none is named.
  if (!RecordToFile) return {};
  return {{SampleFile}};
}
