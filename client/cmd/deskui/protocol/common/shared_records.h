#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <cstdint>
#include <optional>

namespace vantrel::client::node_agent::sync {
class AnalysisAssetKey;
class AnalysisAssetManifest;
}

namespace protocol::common {

// An asset key whose space is blank after trimming belongs to the space "public".
[[nodiscard]] QString assetSpaceId(const vantrel::client::node_agent::sync::AnalysisAssetKey& key);

// updated_at counts seconds since the epoch; 0 or less is unknown.
[[nodiscard]] std::optional<QDateTime> assetUpdatedAt(const vantrel::client::node_agent::sync::AnalysisAssetManifest& manifest);

// Memory figures: "0 B" below 1, else divided by 1024 at most three times, one decimal once divided.
[[nodiscard]] QString formatMemoryBytes(std::int64_t bytes);

// A diagnostic bundle is accepted only whole: not empty, of the announced size, and with its
// SHA-256 given as exactly the 64 lower-case hexadecimal digits of the content.
[[nodiscard]] bool diagnosticBundleIntact(const QByteArray& bundle, const QString& sha256, std::int64_t size);

}  // namespace protocol::common
