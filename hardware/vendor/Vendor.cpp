#include "hardware/vendor/Vendor.h"

#include "core/Registration.h"

void RegisterVendorDrivers(TClassRegistry& registry) {
  (void)registry;
}

void InstallVendorClasses() { SetGroupRegistration(TClassGroup::Vendor, RegisterVendorDrivers); }
