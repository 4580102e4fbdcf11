#pragma once

// What the text analysis page takes from other features, given by its opener (the composition
// root, app/) when it makes the page: the language resources tab and the classifier tab, the
// listener that turns dictionary outcomes into app-wide messages, and for the asset sync tab the
// LAN set-up prompt and password dialog and the working language of the language resources.
// Unset parts leave the page working without them.

#include <QCoro/QCoroTask>
#include <QString>
#include <functional>
#include <optional>

#include "core/state/state.h"

class QWidget;

namespace features::text_analysis {

struct LanSetupPromptInputs final {
  bool hasPassword = false;
  bool lanEnabled = false;
  bool capabilityEnabled = false;
  QString featureName;
  QString scope;
  // "set_password", "enable_lan" or "enable_asset_sync".
  std::function<void(const QString& action)> onAction;
};

// What the asset sync tab takes.
struct LanAssetSyncParts final {
  std::function<QWidget*(const LanSetupPromptInputs& inputs, QWidget* parent)> lanSetupPrompt;
  std::function<QCoro::Task<std::optional<QString>>(QWidget* context, bool hasPassword)> askLanPassword;
  // The language chosen on the language resources tab ("zh" without one).
  const core::state::StateProvider<QString>* selectedLanguage = nullptr;
};

struct TextAnalysisParts final {
  std::function<QWidget*(QWidget* parent)> resourcesTab;
  std::function<QWidget*(const std::optional<QString>& reviewId, QWidget* parent)> classifierTab;
  // An invisible widget that lives with the page and shows every dictionary outcome once.
  std::function<QWidget*(QWidget* parent)> operationFeedback;
  LanAssetSyncParts assetSync;
};

}  // namespace features::text_analysis
