#pragma once

#include <QByteArrayView>
#include <QStringView>

#include <cstdint>

namespace core::utils {

// FNV-1a: the same value on every run and every machine, unlike qHash, which is seeded.
[[nodiscard]] std::uint32_t fnv1a32(QByteArrayView bytes);
[[nodiscard]] std::uint64_t fnv1a64(QByteArrayView bytes);

// Hashes of the text's UTF-8 bytes.
[[nodiscard]] std::uint32_t fnv1a32(QStringView text);
[[nodiscard]] std::uint64_t fnv1a64(QStringView text);

}  // namespace core::utils
