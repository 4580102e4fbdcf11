/*
 * Computes 32-bit and 64-bit FNV-1a hashes one byte at a time, xor first and multiply second; the
 * text overloads encode to UTF-8 and call the byte overloads.
 */
#include "core/utils/stable_hash.h"

#include <QString>

namespace core::utils {

std::uint32_t fnv1a32(QByteArrayView bytes) {
  std::uint32_t hash = 0x811c9dc5u;
  for (const char c : bytes) {
    // Where char is signed, a byte from 0x80 up would sign-extend without this cast and disturb
    // the upper hash bits.
    hash ^= static_cast<std::uint8_t>(c);
    hash *= 0x01000193u;
  }
  return hash;
}

std::uint64_t fnv1a64(QByteArrayView bytes) {
  std::uint64_t hash = 0xcbf29ce484222325ull;
  for (const char c : bytes) {
    hash ^= static_cast<std::uint8_t>(c);
    hash *= 0x00000100000001b3ull;
  }
  return hash;
}

std::uint32_t fnv1a32(QStringView text) {
  // The temporary byte array lives until the full expression ends, so the view stays valid during
  // the call.
  return fnv1a32(QByteArrayView(text.toUtf8()));
}

std::uint64_t fnv1a64(QStringView text) {
  return fnv1a64(QByteArrayView(text.toUtf8()));
}

}  // namespace core::utils
