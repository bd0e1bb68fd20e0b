// A library of our own that depends on another: DynLibTest loads it and checks
// that only its own symbols are handed out.
extern "C" int korvix_testdep_value();

extern "C" __attribute__((visibility("default"))) int korvix_testlib_answer() { return 40 + korvix_testdep_value(); }
