// The handheld meters sold by HYGROSENS and the Sartorius balances: two drivers
// on the COM multimeter driver with their own model lists and texts, and the
// rows of their protocols (hygrometer, anemometer, thermometer, manometer and
// the balance's print line) with their decoders.
#pragma once

#include "hardware/meters/IO_DMM.h"
#include "hardware/meters/MM_TextLines.h"

// The row of a handheld or balance type (9, 10, 12, 16, 17, 18); nullptr for others.
const TMeterRow* HygrosensRow(int type);

class THygrotecInterface : public TDMMInterface {
 public:
  THygrotecInterface();
  std::vector<std::string> BaseClassNames() const override {
    return {"THygrotecInterface", "TDMMInterface", "TSerialInterface", "TIOInterface", "TIOPort"};
  }
  int ModelType(const std::string& name) const override;
  void ListModels(std::vector<std::string>& list) const override;
  std::string Praefix() const override { return "HYG"; }
  std::string BiboName() const override;
  std::string Beschriftung() const override { return "HYG"; }
};

class TSartoriusInterface : public TDMMInterface {
 public:
  TSartoriusInterface();
  std::vector<std::string> BaseClassNames() const override {
    return {"TSartoriusInterface", "TDMMInterface", "TSerialInterface", "TIOInterface", "TIOPort"};
  }
  int ModelType(const std::string&) const override { return 12; }
  void ListModels(std::vector<std::string>& list) const override;
  std::string Praefix() const override { return "SAR"; }
  std::string BiboName() const override;
  std::string Beschriftung() const override { return "SAR"; }
};

TDecodeResult DecodeHygrometer8711(std::string_view b, TMultimeter& m);
TDecodeResult DecodeAnemometer8903(std::string_view b, TMultimeter& m);
TDecodeResult DecodeThermometer8851(std::string_view b, TMultimeter& m);
TDecodeResult DecodeManometer82xxx(std::string_view b, TMultimeter& m);
TDecodeResult DecodeSartoriusWaage(std::string_view b, TMultimeter& m);
