#pragma once

// Small client records of the analysis side shared by its screens.

#include <QList>
#include <QString>

namespace vantrel::client::plugins::analysis {
class SupportedLanguage;
}

namespace features::plugin_manager::analysis {

// One language the analysis side knows, as the dictionary facade lists it.
struct SupportedLanguage final {
  QString code;
  QString name;
  QString modelName;
  bool isLoaded = false;

  [[nodiscard]] static SupportedLanguage fromPb(const vantrel::client::plugins::analysis::SupportedLanguage& pb);
  bool operator==(const SupportedLanguage&) const = default;
};

}  // namespace features::plugin_manager::analysis
