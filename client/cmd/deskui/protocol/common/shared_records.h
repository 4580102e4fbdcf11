#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>

namespace protocol::common {

// Memory figures: "0 B" below 1, else divided by 1024 at most three times, one decimal once divided.
[[nodiscard]] QString formatMemoryBytes(std::int64_t bytes);

// A diagnostic bundle is accepted only whole: not empty, of the announced size, and with its
// SHA-256 given as exactly the 64 lower-case hexadecimal digits of the content.
[[nodiscard]] bool diagnosticBundleIntact(const QByteArray& bundle, const QString& sha256, std::int64_t size);

}  // namespace protocol::common
