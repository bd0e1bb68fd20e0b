#include "instruments/YtRecorder.h"

#include "platform/Clock.h"

namespace yt {

// 1970-01-01 as a day count from 1899-12-30, where date-times count from.
constexpr long double kUnixEpochDays = 25569;

TDateTime Now() {
  const std::int64_t ms = Clock().WallClockMs();
  const long double localSeconds =
      static_cast<long double>(ms) / 1000.0L + static_cast<long double>(LocalTimeOf(ms).tm_gmtoff);
  return static_cast<TDateTime>(localSeconds / 86400.0L + kUnixEpochDays);
}

}  // namespace yt
