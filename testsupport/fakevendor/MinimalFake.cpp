// The least a fake can be: a library that notes in "fakevendor-order.log", in
// the folder it was loaded from, when it is loaded and when it is freed.
// Built with FAKEVENDOR_NAME naming it.
#include "testsupport/fakevendor/FakeLoadLog.h"
#include "testsupport/fakevendor/FakeVendorKit.h"

void FakeModelReset() {}
int FakeModelScript(const char*, const void*, int) { return 0; }

FAKEVENDOR_NOTE_LOADS(FAKEVENDOR_NAME)
