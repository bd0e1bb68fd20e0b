/*
 * Fills a class registry from core's own classes and one function per family, and creates sheet
 * objects from class names. SetGroupRegistration only stores a function; its classes become known
 * when RegisterComponentClasses next runs, so families have to be installed before that.
 */
#include "core/Registration.h"

#include <array>
#include <string>
#include <utility>

#include "core/Bauteil.h"
#include "core/Makro.h"
#include "core/Segment.h"
#include "core/Text.h"
#include "platform/ReadReasons.h"
#include "platform/Streams.h"

namespace {

std::array<TGroupRegistration, static_cast<std::size_t>(TClassGroup::Count)> gGroups{};

}  // namespace

void RegisterBaseClasses(TClassRegistry& registry) {
  registry.RegisterClass<TBauteil>("TBauteil");
  registry.RegisterClass<TIOBauteil>("TIOBauteil");
  registry.RegisterClass<TSegment>("TSegment");
  registry.RegisterClass<TGrundBT>("TGrundBT");
}

void RegisterCircuitClasses(TClassRegistry& registry) {
  registry.RegisterClass<TText>("TText");
  registry.RegisterClass<TMakro>("TMakro");
  registry.RegisterClass<TBTPin>("TBTPin");
}

TGroupRegistration SetGroupRegistration(TClassGroup group, TGroupRegistration fn) {
  // Circuit is registered directly by RegisterComponentClasses, so its slot stays null, and Count
  // would index past the array.
  if (group == TClassGroup::Circuit || group == TClassGroup::Count) return nullptr;
  return std::exchange(gGroups[static_cast<std::size_t>(group)], fn);
}

void RegisterComponentClasses(TClassRegistry& registry) {
  RegisterCircuitClasses(registry);
  for (TGroupRegistration fn : gGroups)
    if (fn) fn(registry);
}

std::unique_ptr<TBauteil> CreateObjectByName(std::string_view name, const TClassRegistry& registry) {
  // Asked before the registry, so a hardware name wins over a class registered under the same
  // name.
  if (hardware::Classes && hardware::Classes->IsHardwareClass(name)) return hardware::Classes->CreateHardware(name);
  std::unique_ptr<TObject> object = registry.CreateObject(name);
  if (auto* b = dynamic_cast<TBauteil*>(object.get())) {
    // Released only once the cast has succeeded; otherwise the object is still owned for
    // WrapDriver below.
    object.release();
    return std::unique_ptr<TBauteil>(b);
  }
  if (hardware::Classes) return hardware::Classes->WrapDriver(std::move(object));
  throw EReadError(readreason::Text(readreason::kNotOnSheet, {name}));
}
