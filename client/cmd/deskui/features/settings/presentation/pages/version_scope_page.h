#pragma once

// What this variant of the client covers and where its data lives: cards on the variant, its
// capabilities, where processing happens, the experimental features with their master switch, the
// known limits, the data folders with their actual paths, and the profile backup card.

#include "core/config/app_flavor.h"
#include "features/settings/presentation/widgets/settings_page_frame.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

class QBoxLayout;
class QLabel;
class QLineEdit;

namespace features::settings {

class ProfileBackupCard;
class SettingsSwitchRow;

// A path as shown: trimmed; empty or absent gives none (the page shows its unavailable text).
[[nodiscard]] std::optional<QString> scopePathLabel(const std::optional<QString>& path);
// The first text whose trimmed form is not empty, trimmed.
[[nodiscard]] std::optional<QString> firstNonEmpty(const QList<std::optional<QString>>& texts);

class VersionScopeAndDataPage final : public SettingsPageFrame {
  Q_OBJECT

 public:
  VersionScopeAndDataPage(core::config::AppFlavor flavor, std::optional<QString> appDataDir,
                          std::optional<QString> nodeAgentDir, QWidget* parent = nullptr);

  // The path each data tile shows now, by its key ("version_scope_storage_path", ...).
  [[nodiscard]] QString shownPath(const QString& tileKey) const;
  [[nodiscard]] ProfileBackupCard* backupCard() const { return backup_; }

  QCoro::Task<> setExperimentalFeatures(bool enabled);

 protected:
  void updatePage() override;
  void bodyWidthChanged(int width) override;

 private:
  struct Binding {
    QLabel* label;
    const char* key;
    const char* fallback;
  };
  QLabel* bound(QLabel* label, const char* key, const char* fallback);
  QWidget* scopeCard(const char* key, const QString& icon, const char* titleKey, const char* titleFallback,
                     QBoxLayout** content);
  QWidget* scopeLine(QWidget* parent, const QString& icon, const char* key, const char* fallback);
  QWidget* noticePanel(QWidget* parent, const char* key, const char* fallback);
  QWidget* stateTile(QWidget* parent, const char* key, const QString& icon, const char* titleKey, const char* titleFallback,
                     const char* chipKey, const char* chipFallback, QLabel** chipOut = nullptr);
  QWidget* pathTile(QWidget* parent, const char* key, const char* titleKey, const char* titleFallback, const char* descKey,
                    const char* descFallback);
  void setupVariantCard();
  void setupCapabilityCards();
  void setupProcessingCard();
  void setupExperimentalCard();
  void setupLimitsCard();
  void setupDataCard();

  core::config::AppFlavor flavor_;
  std::optional<QString> appDataDir_;
  std::optional<QString> nodeAgentDir_;
  std::vector<Binding> bindings_;
  std::vector<QBoxLayout*> chipLayouts_;
  QBoxLayout* pair_ = nullptr;
  SettingsSwitchRow* master_ = nullptr;
  QLabel* mcpChip_ = nullptr;
  std::vector<std::pair<QString, QLineEdit*>> paths_;
  ProfileBackupCard* backup_ = nullptr;
};

}  // namespace features::settings
