// The length that test data writes before a text in a field of fixed room: a short
// string's length byte, a record's text, a frame's count. A text that does not fit is
// refused, so a long path (a deep temporary folder) fails its test plainly instead of
// wrapping the length or writing past the field.
#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

// The text's length in bytes; throws when it exceeds the field's `room` (at most 255).
inline std::uint8_t FieldLength(std::string_view text, std::size_t room) {
  if (text.size() > room)
    throw std::length_error("test data does not fit its field: " + std::to_string(text.size()) + " bytes, room for " +
                            std::to_string(room) + ": \"" + std::string(text.substr(0, 80)) +
                            (text.size() > 80 ? "...\"" : "\""));
  return static_cast<std::uint8_t>(text.size());
}
