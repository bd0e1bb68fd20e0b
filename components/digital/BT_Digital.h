// The digital family on the base every family shares: a digital class is a
// TBTDigital built from its row of the family's member table.
#pragma once

#include "core/FamilyMember.h"

using TDigitalMember = TFamilyMember;

class TBTDigital : public TBTFamily {
 public:
  using TBTFamily::TBTFamily;
};
