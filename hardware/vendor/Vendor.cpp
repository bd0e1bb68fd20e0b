#include "hardware/vendor/Vendor.h"

#include "core/Registration.h"
#include "hardware/vendor/IO_CH341A.h"
#include "hardware/vendor/VendorLibraries.h"

void RegisterVendorDrivers(TClassRegistry& registry) {
  registry.RegisterClass<TCH341A>("TCH341A");
}

void InstallVendorClasses() {
  SetGroupRegistration(TClassGroup::Vendor, RegisterVendorDrivers);
  InstallVendorUnloaders();
}
