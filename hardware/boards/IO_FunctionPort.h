// The port the generic library drivers share: one port whose pins follow the
// function picked in the driver's dialog.
#pragma once

#include "hardware/framework/IO_Framework.h"

// The handle of the opened module, the function, the channel.
template <class THandle>
class TFunctionPort : public TIOPort {
 public:
  THandle Handle = 0;
  int Function = 0;
  int Channel = 0;
  // Pins of the function (old pins freed).
  virtual void ApplyFunction(int function) { Function = function; }
};
