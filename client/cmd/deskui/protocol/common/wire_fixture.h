#pragma once

// Builds protocol bytes by hand from field numbers, so that tests check the generated code
// against the numbers rather than against itself.

#include <cstdint>
#include <string>

namespace protocol::common::testing {

inline std::string varint(std::uint64_t value) {
  std::string out;
  do {
    auto byte = static_cast<unsigned char>(value & 0x7F);
    value >>= 7;
    if (value != 0) {
      byte |= 0x80;
    }
    out.push_back(static_cast<char>(byte));
  } while (value != 0);
  return out;
}

inline std::string tag(std::uint32_t field, std::uint32_t wireType) { return varint((std::uint64_t{field} << 3) | wireType); }
inline std::string varintField(std::uint32_t field, std::uint64_t value) { return tag(field, 0) + varint(value); }
inline std::string bytesField(std::uint32_t field, const std::string& payload) {
  return tag(field, 2) + varint(payload.size()) + payload;
}

}  // namespace protocol::common::testing
