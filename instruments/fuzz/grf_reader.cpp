// Feeds arbitrary text to the recorder data-file reader: it never throws, keeps
// at most four curves of at most 72,000 samples each, and a file it read whole
// (no message) writes back as text it reads whole again, with as many curves,
// samples and comments.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "instruments/GrfFile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  grf::TData d;
  const grf::TReadResult r = grf::Read(text, "fuzz.GRF", d);
  if (d.Curves.size() > 4) std::abort();
  for (const grf::TCurve& c : d.Curves)
    if (c.Samples.size() > grf::kMaxSamples) std::abort();
  if (r.Error.empty() != (r.Reached == grf::TStage::Done)) std::abort();
  if (r.Error.empty()) {
    grf::TData again;
    const std::string written = grf::Write(d);
    if (!grf::Read(written, "fuzz.GRF", again).Error.empty()) std::abort();
    if (again.Curves.size() != d.Curves.size() || again.Comments.size() != d.Comments.size()) std::abort();
    for (std::size_t i = 0; i < d.Curves.size(); ++i)
      if (again.Curves[i].Samples.size() != d.Curves[i].Samples.size()) std::abort();
  }
  return 0;
}
