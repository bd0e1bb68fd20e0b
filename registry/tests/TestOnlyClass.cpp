// The test-only class joins the program's registry before the tests are listed:
// that is all it takes for the every-class suites of this program to run it.
#include "TestOnlyClass.h"
#include "platform/ClassRegistry.h"

namespace {

[[maybe_unused]] const bool kRegistered = [] {
  ClassRegistry().RegisterClass<TBTTestOnly>("TBTTestOnly");
  return true;
}();

}  // namespace
