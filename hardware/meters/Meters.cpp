/*
 * Enters the meter drivers' classes in a class registry, each under a string name.
 * InstallMeterClasses only hands RegisterMeterDrivers over as the function of the Meters group;
 * the classes enter a registry when that function runs with one. The sequence of the RegisterClass
 * calls is the sequence in the class list, so moving a line changes that list.
 */
#include "hardware/meters/Meters.h"

#include "core/Registration.h"
#include "hardware/meters/IO_BenchSupplies.h"
#include "hardware/meters/IO_DMM.h"
#include "hardware/meters/IO_HidDmm.h"
#include "hardware/meters/IO_Hygrosens.h"
#include "hardware/meters/IO_HygrosensSerial.h"
#include "hardware/meters/IO_Instruments.h"

void RegisterMeterDrivers(TClassRegistry& registry) {
  registry.RegisterClass<TDMMInterface>("TDMMInterface");
  registry.RegisterClass<THID_DMM>("THID_DMM");
  registry.RegisterClass<TLCR4080>("TLCR4080");
  registry.RegisterClass<TAN80>("TAN80");
  registry.RegisterClass<THygrotecInterface>("THygrotecInterface");
  registry.RegisterClass<THT_Feuchte>("THT_Feuchte");
  registry.RegisterClass<THT_Wetter>("THT_Wetter");
  registry.RegisterClass<THT_Temp16>("THT_Temp16");
  registry.RegisterClass<TWettersensor>("TWettersensor");
  registry.RegisterClass<TSartoriusInterface>("TSartoriusInterface");
  registry.RegisterClass<TP500>("TP500");
  registry.RegisterClass<TMotech_LPS305>("TMotech_LPS305");
  registry.RegisterClass<TVoltcraft_MXG9810A>("TVoltcraft_MXG9810A");
  registry.RegisterClass<TVoltcraft_Digi35CPU>("TVoltcraft_Digi35CPU");
}

void InstallMeterClasses() { SetGroupRegistration(TClassGroup::Meters, RegisterMeterDrivers); }
