/*
 * Links the panel-bound components to the rest of the program by two routes. One registers the
 * component classes under their names; the other prepares a component's panel element according to
 * a small table keyed by class name. InstallPanelBoundClasses hands both functions over as
 * pointers, so it must run before classes are registered or elements are bound.
 */
#include "frontpanel/bound/PanelBound.h"

#include <algorithm>

#include "core/BT_Front.h"
#include "core/PanelServices.h"
#include "core/Registration.h"
#include "frontpanel/bound/BT_Bars.h"
#include "frontpanel/bound/BT_Digits.h"
#include "frontpanel/bound/BT_Eingabe.h"
#include "frontpanel/bound/BT_Einsteller.h"
#include "frontpanel/bound/BT_FPActivate.h"
#include "frontpanel/bound/BT_LED.h"
#include "frontpanel/bound/BT_Media.h"
#include "frontpanel/bound/BT_NumDisplay.h"
#include "frontpanel/bound/BT_Schalter.h"
#include "frontpanel/bound/BT_Tabelle.h"
#include "frontpanel/bound/BT_TextInput.h"
#include "frontpanel/bound/BT_Uhren.h"
#include "platform/ClassRegistry.h"

namespace {

// A switch element serves switches and push buttons, a knob or slider analog and
// digital values, the text display numbers and texts; the recorder, stopwatch and
// alarm clock report the user's actions on them to their component.
constexpr TElementWiringRow kWirings[] = {
    {"TBTTaster", TElementMode::PushButton},
    {"TBTAnalogTaster", TElementMode::PushButton},
    {"TBTAnalogTaster2", TElementMode::PushButton},
    {"TBTTextDisplay", TElementMode::Text},
    {"TBTDPoti", TElementMode::Digital},
    {"TBTDSlider", TElementMode::Digital},
    {"TBTGraf", std::nullopt, true},
    {"TBTStopUhr", std::nullopt, true},
    {"TBTSchaltUhr", std::nullopt, true},
};

}  // namespace

// Each name here is the class's own name, and kWirings finds components by the same spelling, so a
// class renamed in one place must be renamed in the other. The string display and the string edit
// are left out because they have registration functions of their own.
void RegisterPanelBoundClasses(TClassRegistry& r) {
  r.RegisterClass<TBTLed>("TBTLed");
  r.RegisterClass<TBTDuoLED>("TBTDuoLED");
  r.RegisterClass<TBTRGB_LED>("TBTRGB_LED");
  r.RegisterClass<TBTLampe>("TBTLampe");
  r.RegisterClass<TBTLedBar>("TBTLedBar");
  r.RegisterClass<TBTLeuchtbalken>("TBTLeuchtbalken");
  r.RegisterClass<TBTNumDisplay>("TBTNumDisplay");
  r.RegisterClass<TBTLEDDisplay>("TBTLEDDisplay");
  r.RegisterClass<TBTTextDisplay>("TBTTextDisplay");
  r.RegisterClass<TBTHexDisplay>("TBTHexDisplay");
  r.RegisterClass<TBT7Segment>("TBT7Segment");
  r.RegisterClass<TBTCounter>("TBTCounter");
  r.RegisterClass<TBTZeiger>("TBTZeiger");
  r.RegisterClass<TBTTabelle>("TBTTabelle");
  r.RegisterClass<TBTProjektor>("TBTProjektor");
  r.RegisterClass<TBTMediaPlayer>("TBTMediaPlayer");
  r.RegisterClass<TBTBrowser>("TBTBrowser");
  r.RegisterClass<TBTTaster>("TBTTaster");
  r.RegisterClass<TBTSchalter>("TBTSchalter");
  r.RegisterClass<TBTDPoti>("TBTDPoti");
  r.RegisterClass<TBTDSlider>("TBTDSlider");
  r.RegisterClass<TBTHexInput>("TBTHexInput");
  r.RegisterClass<TBTAuswahlliste>("TBTAuswahlliste");
  r.RegisterClass<TBTTastatur>("TBTTastatur");
  r.RegisterClass<TBTRaendel>("TBTRaendel");
  r.RegisterClass<TBTSetliste>("TBTSetliste");
  r.RegisterClass<TBTPoti>("TBTPoti");
  r.RegisterClass<TBTSlider>("TBTSlider");
  r.RegisterClass<TBTNumEingabe>("TBTNumEingabe");
  r.RegisterClass<TBTAnalogSchalter>("TBTAnalogSchalter");
  r.RegisterClass<TBTAnalogSchalter2>("TBTAnalogSchalter2");
  r.RegisterClass<TBTAnalogTaster>("TBTAnalogTaster");
  r.RegisterClass<TBTAnalogTaster2>("TBTAnalogTaster2");
  r.RegisterClass<TBTJoyst>("TBTJoyst");
  r.RegisterClass<TBTStopUhr>("TBTStopUhr");
  r.RegisterClass<TBTSchaltUhr>("TBTSchaltUhr");
  r.RegisterClass<TBTTagesSchaltuhr>("TBTTagesSchaltuhr");
  r.RegisterClass<TBTWochenSchaltuhr>("TBTWochenSchaltuhr");
  r.RegisterClass<TBTFPActivate>("TBTFPActivate");
  r.RegisterClass<TBTASCII_Display>("TBTASCII_Display");
}

void RegisterStringDisplayClass(TClassRegistry& r) { r.RegisterClass<TBTStrDisplay>("TBTStrDisplay"); }
void RegisterStringEditClass(TClassRegistry& r) { r.RegisterClass<TBTStrEdit>("TBTStrEdit"); }

void InstallPanelBoundClasses() {
  // This only stores the function; no class is registered until the group's registration is
  // carried out.
  SetGroupRegistration(TClassGroup::PanelBound, &RegisterPanelBoundClasses);
  panel::ElementWiring = &WireBoundElement;
}

// The span refers to a constant table with static lifetime, so callers may keep it.
std::span<const TElementWiringRow> ElementWirings() { return kWirings; }

void WireBoundElement(TIOBauteil& component, TFP_Element& element) {
  const std::string_view cls = component.ClassName();
  // The comparison is by characters and by the exact class name, so a derived class does not pick
  // up the row of its base.
  const auto* row = std::find_if(std::begin(kWirings), std::end(kWirings),
                                 [&](const TElementWiringRow& w) { return cls == w.ComponentClass; });
  // A component without a row, such as TBTPoti, takes its element as the element's class made it.
  if (row == std::end(kWirings)) return;
  // An empty mode leaves the element's mode alone. For TBTDPoti the mode becomes Digital and no
  // events are tied; for TBTStopUhr the mode is untouched and the events are tied.
  if (row->Mode) element.SetBoundMode(*row->Mode);
  // Only a TBTFront has BindElementEvents, so for any other component the flag has no effect.
  if (row->Events)
    if (auto* front = dynamic_cast<TBTFront*>(&component)) front->BindElementEvents(element);
}
