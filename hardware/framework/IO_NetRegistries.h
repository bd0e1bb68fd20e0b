// The four program-wide registries of shared network connections: the TCP
// value servers and clients and the raw TCP servers and clients. The main
// window makes them when it is created and frees them when the program closes;
// drivers fill them at start; after every run the servers' listeners are
// switched off and all four emptied. Without them (a test of a model alone)
// network devices run unconnected.
#pragma once

class TServers;
class TClients;
class TPureServers;
class TPureClients;

namespace netlinks {

TServers* Servers();
TClients* Clients();
TPureServers* PureServers();
TPureClients* PureClients();

void CreateRegistries();
// Stops and frees them: every thread ends first.
void FreeRegistries();
// After every component has started: the value servers' listeners, then the raw ones'.
void ActivateServers();
// After every component has stopped, in this order: raw servers off and freed,
// raw clients freed, value servers off and freed, value clients freed.
void DeactivateAndClear();

// Creates the registries for a scope (a test) and frees them at its end.
class TRegistriesScope {
 public:
  TRegistriesScope() { CreateRegistries(); }
  ~TRegistriesScope() { FreeRegistries(); }
  TRegistriesScope(const TRegistriesScope&) = delete;
  TRegistriesScope& operator=(const TRegistriesScope&) = delete;
};

}  // namespace netlinks
