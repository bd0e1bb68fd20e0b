#include "hardware/meters/Meters.h"

#include "core/Registration.h"
#include "hardware/meters/IO_DMM.h"
#include "hardware/meters/IO_HidDmm.h"
#include "hardware/meters/IO_Hygrosens.h"

void RegisterMeterDrivers(TClassRegistry& registry) {
  registry.RegisterClass<TDMMInterface>("TDMMInterface");
  registry.RegisterClass<THID_DMM>("THID_DMM");
  registry.RegisterClass<THygrotecInterface>("THygrotecInterface");
  registry.RegisterClass<TSartoriusInterface>("TSartoriusInterface");
}

void InstallMeterClasses() { SetGroupRegistration(TClassGroup::Meters, RegisterMeterDrivers); }
