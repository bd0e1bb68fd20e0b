// The base of every component that owns a front-panel element: its symbol
// colours, its help page and its hint, which quotes the element's hint. The
// main window creates, names, links, writes, reads and deletes the element
// with the component; the component only uses it.
#pragma once

#include <string>

#include "core/Bauteil.h"

class TFP_Element;

class TBTFront : public TGrundBT {
 public:
  void Init() override;
  // The component's hint, then a line with the element's hint in double quotes when it has one.
  std::string GetHint() const override;
  // Ties the element's events to the component's handlers; the binding calls it for
  // the classes whose element reports back through events, before the element reads
  // its block.
  virtual void BindElementEvents(TFP_Element& /*element*/) {}
};
