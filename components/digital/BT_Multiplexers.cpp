/*
 * Routes one data input to a complementary output pair, or raises one of several outputs, by the
 * binary number on the select inputs. TBTSelector names and paints the input side for both
 * families, while the templates over K take their pins and body text from row K - 1 of the tables.
 * A multiplexer writes its outputs in every cycle; a demultiplexer remembers its last selection,
 * so SimStart has to set outputs and LastIndex together before Calculate runs.
 */
#include "components/digital/BT_Multiplexers.h"

#include <string>

namespace {

constexpr int kMultiplexersHelp = 27000;

// Row K - 1 belongs to K select inputs. The input count is EN, the selects and the data pins, so
// 4MUX has 1 + 2 + 4 = 7.
const TDigitalMember kMux[] = {
    FixedMember({"2MUX", "2MUX", "2MUX"}, {"2-Kanal\rMultiplexer", "2-Channel\rMultiplexer", "Multiplexeur\r2 canaux"},
                4, 2, kMultiplexersHelp),
    FixedMember({"4MUX", "4MUX", "4MUX"}, {"4-Kanal\rMultiplexer", "4-Channel\rMultiplexer", "Multiplexeur\r4 canaux"},
                7, 2, kMultiplexersHelp),
    FixedMember({"8MUX", "8MUX", "8MUX"}, {"8-Kanal\rMultiplexer", "8-Channel\rMultiplexer", "Multplixeur\r8 canaux"},
                12, 2, kMultiplexersHelp),
    FixedMember({"16MUX", "16MUX", "16MUX"},
                {"16-Kanal\rMultiplexer", "16-Channel\rMultiplexer", "Multiplexeur\r16 canaux"}, 21, 2,
                kMultiplexersHelp),
};

// With no data inputs the count is 1 + K: 16DMX has EN and four selects, 5 in all, for 16 outputs.
const TDigitalMember kDemux[] = {
    FixedMember({"2DMX", "2DMX", "2DMX"},
                {"2-Kanal\rDemultiplexer", "2-Channel\rDemultiplexer", "D\u00e9multiplexeur\r2 canaux"}, 2, 2,
                kMultiplexersHelp),
    FixedMember({"4DMX", "4DMX", "4DMX"},
                {"4-Kanal\rDemultiplexer", "4-Channel\rDemultiplexer", "D\u00e9multiplexeur\r4 canaux"}, 3, 4,
                kMultiplexersHelp),
    FixedMember({"8DMX", "8DMX", "8DMX"},
                {"8-Kanal\rDemultiplexer", "8-Channel\rDemultiplexer", "D\u00e9multiplexeur\r8 canaux"}, 4, 8,
                kMultiplexersHelp),
    FixedMember({"16DMX", "16DMX", "16DMX"},
                {"16-Kanal\rDemultiplexer", "16-Channel\rDemultiplexer", "D\u00e9multiplexeur\r16 canaux"}, 5, 16,
                kMultiplexersHelp),
};

constexpr const char* kMuxText[] = {"Mux (2)", "Mux (4)", "Mux (8)", "Mux (16)"};
constexpr const char* kDemuxText[] = {"DMux", "DMux (4)", "DMux (8)", "DMux (16)"};

}  // namespace

void TBTSelector::NameInputs() {
  // The order EN, selects, data is the one Calculate reads by. With two selects, input 3 is D0 (3
  // - 1 - 2).
  for (std::size_t i = 0; i < Inputs.size(); ++i) {
    const int n = static_cast<int>(i);
    if (n == kEnable) Inputs[i]->Name = "EN";
    else if (n <= Selects) Inputs[i]->Name = "S" + std::to_string(n - kFirstSelect);
    else if (n <= Selects + DataInputs) Inputs[i]->Name = "D" + std::to_string(n - kFirstSelect - Selects);
  }
}

void TBTSelector::Paint(TCanvas& canvas) {
  TGrundBT::Paint(canvas);
  DrawVerticalCaption(canvas, Text, clr::Black);
}

// ---- multiplexers ----

template <int K>
TBTMux<K>::TBTMux() : TBTSelector(kMux[K - 1], K, Channels, kMuxText[K - 1]) {}

template <int K>
void TBTMux<K>::NameOutputs() {
  NamePins(Outputs, {"/Q", "Q"});
}

template <int K>
void TBTMux<K>::SimStart() {
  // The levels a disabled multiplexer also shows.
  SetOutputBit(0, true);
  SetOutputBit(1, false);
}

template <int K>
void TBTMux<K>::Calculate() {
  const bool enabled = GetInputBit(kEnable);
  const int s = static_cast<int>(ReadWord(kFirstSelect, K));  // S0 weighs 1
  // For 4MUX with S1 = 1 and S0 = 0, s is 2 and input 1 + 2 + 2 = 5 is read, which is D2.
  const bool q = enabled && GetInputBit(kFirstSelect + K + s);
  SetOutputBit(0, !q);
  SetOutputBit(1, q);
}

// ---- demultiplexers ----

template <int K>
TBTDemux<K>::TBTDemux() : TBTSelector(kDemux[K - 1], K, 0, kDemuxText[K - 1]) {}

// Output 0 carries the highest number, the last output "Q0".
template <int K>
void TBTDemux<K>::NameOutputs() {
  for (std::size_t i = 0; i < Outputs.size(); ++i)
    Outputs[i]->Name = "Q" + std::to_string(Channels - 1 - static_cast<int>(i));
}

template <int K>
void TBTDemux<K>::SimStart() {
  for (int i = 0; i < Channels; ++i) SetOutputBit(i, false);
  // -1 agrees with the outputs just cleared, so the first enabled cycle counts as a change and
  // writes.
  LastIndex = -1;
}

// Writes only when the selected output changes.
template <int K>
void TBTDemux<K>::Calculate() {
  const bool enabled = GetInputBit(kEnable);
  const int s = static_cast<int>(ReadWord(kFirstSelect, K));  // S0 weighs 1
  const int index = enabled ? s : -1;
  if (index == LastIndex) return;
  // Mirrors the reversed names: in 4DMX index 1 raises output 4 - 1 - 1 = 2, named Q1. While
  // disabled no j equals -1, so every output goes low.
  for (int j = 0; j < Channels; ++j) SetOutputBit(Channels - 1 - j, j == index);
  LastIndex = index;
}

// The member templates are defined only here and the header declares these instances extern, so
// another width needs a line in both places and a row in each table.
template class TBTMux<1>;
template class TBTMux<2>;
template class TBTMux<3>;
template class TBTMux<4>;
template class TBTDemux<1>;
template class TBTDemux<2>;
template class TBTDemux<3>;
template class TBTDemux<4>;
