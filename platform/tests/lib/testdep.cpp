// The dependency of the test library; its symbol must not be reachable through it.
extern "C" __attribute__((visibility("default"))) int korvix_testdep_value() { return 2; }
