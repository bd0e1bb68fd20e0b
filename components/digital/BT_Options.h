// Digital components whose property dialog carries the component's caption as
// its title and ends with the options block ("Name", "Zur Laufzeit einstellbar").
#pragma once

#include <functional>

#include "components/digital/BT_Digital.h"

class TBTOptionsDigital : public TBTDigital {
 public:
  using TBTDigital::TBTDigital;

 protected:
  // `rows` adds the class's rows bound to its own copies; on OK the options are
  // taken back and `apply` takes the copies. Returns the modal result.
  int EditWithOptions(const std::function<void(IPropertySink&)>& rows, const std::function<void()>& apply);
};
