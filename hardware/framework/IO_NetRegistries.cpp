/*
 * Keeps the four registries in one object, so they exist together or not at all. The accessors
 * return null outside the time between CreateRegistries and FreeRegistries, and the other calls
 * then do nothing.
 */
#include "hardware/framework/IO_NetRegistries.h"

#include <memory>

#include "hardware/framework/IO_PureTCP.h"
#include "hardware/framework/IO_TCP.h"

namespace {

struct TRegistries {
  TServers Servers;
  TClients Clients;
  TPureServers PureServers;
  TPureClients PureClients;
};

std::unique_ptr<TRegistries> gRegistries;

}  // namespace

namespace netlinks {

TServers* Servers() { return gRegistries ? &gRegistries->Servers : nullptr; }
TClients* Clients() { return gRegistries ? &gRegistries->Clients : nullptr; }
TPureServers* PureServers() { return gRegistries ? &gRegistries->PureServers : nullptr; }
TPureClients* PureClients() { return gRegistries ? &gRegistries->PureClients : nullptr; }

void CreateRegistries() {
  // A second call keeps the existing registries and their entries.
  if (!gRegistries) gRegistries = std::make_unique<TRegistries>();
}

void FreeRegistries() {
  if (!gRegistries) return;
  DeactivateAndClear();
  gRegistries.reset();
}

void ActivateServers() {
  if (!gRegistries) return;
  gRegistries->Servers.SetActive(true);
  gRegistries->PureServers.SetActive(true);
}

// Each server registry is made inactive before it is emptied. The registry objects themselves
// stay, so pointers from the accessors remain valid for the next run.
void DeactivateAndClear() {
  if (!gRegistries) return;
  gRegistries->PureServers.SetActive(false);
  gRegistries->PureServers.Clear();
  gRegistries->PureClients.Clear();
  gRegistries->Servers.SetActive(false);
  gRegistries->Servers.Clear();
  gRegistries->Clients.Clear();
}

}  // namespace netlinks
