#pragma once

#include "core/config/feature_id.h"

#include <QHash>
#include <QString>

#include <optional>
#include <vector>

namespace core::config {

// One capability's display texts: keys for the text lookup and their Chinese fallbacks.
struct FeatureInfo final {
  FeatureId id;
  QString name;         // fallback of nameKey
  QString description;  // fallback of descriptionKey
  QString nameKey;      // "feature.<id>.name"
  QString descriptionKey;
  QString category;  // "image", "video", "audio", "convert", "document", "knowledge", ...
};

// The constant table of every FeatureId. Qt thread only (the key index is built lazily).
class FeatureRegistry final {
 public:
  [[nodiscard]] static const FeatureRegistry& instance();

  // Every identifier has a row.
  [[nodiscard]] const FeatureInfo& feature(FeatureId id) const;
  // The row whose identifier's name equals key exactly (case-sensitive); none otherwise.
  [[nodiscard]] std::optional<FeatureInfo> getFeatureByKey(const QString& key) const;
  [[nodiscard]] const std::vector<FeatureInfo>& features() const { return rows_; }

 private:
  FeatureRegistry();

  std::vector<FeatureInfo> rows_;  // indexed by the enum value
  mutable QHash<QString, int> byKey_;
};

}  // namespace core::config
