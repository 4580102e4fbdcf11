#pragma once

// The sections that lead to the configuration pages of other areas: the AI model section (persona,
// self profile, model providers, speech routing, voice guests, MCP, lifecycle hooks, connectors,
// remote control and, in developer mode, the analysis quality page) and the plugin section.

#include "core/config/feature_registry.h"
#include "core/i18n/i18n_service.h"
#include "core/state/consumer.h"
#include "features/settings/presentation/settings_hooks.h"

#include <QPointer>

#include <functional>
#include <optional>

namespace features::settings {

class SettingsActionTile;
class SettingsSection;

// A row whose title and description come from the feature registry; without an entry it takes
// no room and cannot be tapped.
class FeatureListTile final : public QWidget {
  Q_OBJECT

 public:
  FeatureListTile(std::optional<core::config::FeatureInfo> feature, const QString& icon, std::function<void()> onTap,
                  const QString& key, QWidget* parent = nullptr);
  void applyTexts(const std::optional<core::i18n::I18nService>& table);
  [[nodiscard]] SettingsActionTile* tile() const { return tile_; }

 private:
  std::optional<core::config::FeatureInfo> feature_;
  SettingsActionTile* tile_ = nullptr;
};

// Pushes the destination's page (from the hooks) onto the settings stack that holds context.
void openSettingsDestination(QWidget* context, SettingsDestinationRequest request);

class AiModelSettingsSection final : public core::state::ConsumerWidget {
  Q_OBJECT

 public:
  explicit AiModelSettingsSection(QWidget* parent = nullptr);

 protected:
  void updateView() override;

 private:
  SettingsActionTile* addEntry(const QString& icon, const QString& key, std::function<void()> onTap);

  SettingsSection* section_ = nullptr;
  SettingsActionTile* persona_ = nullptr;
  SettingsActionTile* selfProfile_ = nullptr;
  SettingsActionTile* providers_ = nullptr;
  FeatureListTile* speech_ = nullptr;
  SettingsActionTile* voiceGuests_ = nullptr;
  SettingsActionTile* mcp_ = nullptr;
  SettingsActionTile* hooks_ = nullptr;
  SettingsActionTile* connectors_ = nullptr;
  SettingsActionTile* remote_ = nullptr;
  QWidget* analysisDivider_ = nullptr;
  SettingsActionTile* analysis_ = nullptr;
  // The flag of the last update: what the rows open their pages with.
  bool experimental_ = false;
};

class PluginSettingsSection final : public core::state::ConsumerWidget {
  Q_OBJECT

 public:
  // push opens the plugin manager's location; none: through the app's router.
  explicit PluginSettingsSection(std::function<void(const QString&)> push = {}, QWidget* parent = nullptr);

 protected:
  void updateView() override;

 private:
  SettingsSection* section_ = nullptr;
  SettingsActionTile* plugins_ = nullptr;
  std::function<void(const QString&)> push_;
  bool experimental_ = false;
};

}  // namespace features::settings
