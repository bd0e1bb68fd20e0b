/*
 * Places a built fake library in the program folder and steers it through three exports looked up
 * by name in the loaded module. A lookup that finds nothing leaves a null pointer, which each
 * method tests before calling. Calls filters what Log fetches, so both see the log as it stands at
 * that moment.
 */
#include "testsupport/fakevendor/FakeVendor.h"

#include <sstream>

#include "platform/Files.h"

std::filesystem::path StageFakeVendor(const std::filesystem::path& built) {
  const std::filesystem::path target = files::ProgramDir() / built.filename();
  std::filesystem::copy_file(built, target, std::filesystem::copy_options::overwrite_existing);
  return target;
}

// The error_code overload keeps a failed removal from throwing, unlike the copy in
// StageFakeVendor.
void UnstageFakeVendor(const std::filesystem::path& built) {
  std::error_code ec;
  std::filesystem::remove(files::ProgramDir() / built.filename(), ec);
}

TFakeVendor::TFakeVendor(HMODULE module)
    : reset_(reinterpret_cast<void (*)()>(GetProcAddress(module, "fakevendor_reset"))),
      script_(reinterpret_cast<int (*)(const char*, const void*, int)>(GetProcAddress(module, "fakevendor_script"))),
      log_(reinterpret_cast<int (*)(char*, int)>(GetProcAddress(module, "fakevendor_log"))) {}

void TFakeVendor::Reset() const {
  if (reset_) reset_();
}

bool TFakeVendor::Script(const char* key, const void* data, int length) const {
  return script_ && script_(key, data, length) != 0;
}

std::vector<std::string> TFakeVendor::Log() const {
  std::vector<std::string> lines;
  if (!log_) return lines;
  // The first call only asks the length; the extra byte is for the terminator, which the resize
  // drops. A 20-character log uses a 21-byte buffer.
  std::string text(static_cast<std::size_t>(log_(nullptr, 0)) + 1, '\0');
  text.resize(static_cast<std::size_t>(log_(text.data(), static_cast<int>(text.size()))));
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The name must end at a space or the line's end, so "ReadDI1" does not match "ReadDI16 1000 0 0".
std::vector<std::string> TFakeVendor::Calls(const std::string& call) const {
  std::vector<std::string> out;
  for (const std::string& line : Log())
    if (line.rfind(call, 0) == 0 && (line.size() == call.size() || line[call.size()] == ' ')) out.push_back(line);
  return out;
}
