#pragma once

// The page on which the user manages the AI model providers of the node agent: providers grouped
// by capability with their health and last validation, and adding, editing, testing, enabling and
// disabling, choosing a capability's default and deleting; below them the unified model list.
// It holds no state beyond the one provider an action is running on: everything else is the
// provider settings state, which every opening reloads.

#include "core/state/consumer.h"
#include "features/agent/settings/presentation/providers/provider_settings_state.h"
#include "features/agent/settings/presentation/providers/provider_views.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;

namespace core::widgets {
class KeyedRows;
}

namespace features::agent {

class ProviderCard;
class ProviderSectionView;

// The last section: every model the node agent can route work to, grouped by worker type and
// source. Read-only, with a retry after a failed load.
class UnifiedModelsSection final : public core::state::ConsumerWidget {
  Q_OBJECT
 public:
  explicit UnifiedModelsSection(QWidget* parent = nullptr);
  ~UnifiedModelsSection() override;

 protected:
  void updateView() override;

 private:
  // What the list shows: its lines are shown anew only when one of these changes.
  struct Shown final {
    bool loading = false;
    bool failed = false;
    std::optional<QList<UnifiedModelEntry>> models;
    ProviderTable table;
    int themeTurn = 0;
    bool operator==(const Shown&) const = default;
  };
  void show(const ProviderTable& table, bool loading, bool failed, const QList<UnifiedModelEntry>* list);

  QVBoxLayout* column_ = nullptr;
  QLabel* headIcon_ = nullptr;
  QLabel* headTitle_ = nullptr;
  QLabel* headTag_ = nullptr;
  QLabel* description_ = nullptr;
  QPointer<QWidget> spinner_;
  QWidget* failed_ = nullptr;
  QLabel* failedIcon_ = nullptr;
  QLabel* failedText_ = nullptr;
  QPushButton* retry_ = nullptr;
  QWidget* empty_ = nullptr;
  QLabel* emptyIcon_ = nullptr;
  QLabel* emptyText_ = nullptr;
  // Worker type and source headings and model cards, one keyed line each.
  std::unique_ptr<core::widgets::KeyedRows> lines_;
  std::optional<Shown> shown_;
  int themeTurn_ = 0;
};

class ModelProviderSettingsPage final : public core::state::ConsumerWidget {
  Q_OBJECT
 public:
  explicit ModelProviderSettingsPage(QWidget* parent = nullptr);
  ~ModelProviderSettingsPage() override;

  // Opens the add-provider page; by default it covers this page until it leaves.
  void setAddPageOpener(std::function<void(QWidget* context)> opener) { openAddPage_ = std::move(opener); }

  // The card menu's values: "test", "default", "toggle", "delete"; anything else does nothing.
  QCoro::Task<void> dispatch(const QString& action, ProviderDetail provider, ProviderCapability section);
  QCoro::Task<void> testProvider(ProviderDetail provider);
  QCoro::Task<void> setDefault(ProviderDetail provider, ProviderCapability section);
  QCoro::Task<void> toggleProvider(ProviderDetail provider);
  QCoro::Task<void> deleteProvider(ProviderDetail provider);
  void editProvider(const ProviderDetail& provider);
  void reload();

  [[nodiscard]] const std::optional<QString>& operatingProvider() const { return operating_; }

 protected:
  void attachedToScope() override;
  void updateView() override;

 private:
  void setOperating(std::optional<QString> id);
  void showError(const QString& key);

  std::optional<QString> operating_;
  std::function<void(QWidget*)> openAddPage_;

  QLabel* title_ = nullptr;
  QToolButton* refresh_ = nullptr;
  QStackedWidget* body_ = nullptr;
  QWidget* loading_ = nullptr;
  QWidget* failure_ = nullptr;
  QLabel* failureText_ = nullptr;
  QPushButton* retry_ = nullptr;
  QWidget* empty_ = nullptr;
  QLabel* emptyTitle_ = nullptr;
  QLabel* emptyHint_ = nullptr;
  QScrollArea* list_ = nullptr;
  QVBoxLayout* listColumn_ = nullptr;
  QVBoxLayout* sectionsColumn_ = nullptr;
  QPushButton* add_ = nullptr;
  QStackedWidget* pages_ = nullptr;
  QWidget* main_ = nullptr;
  std::unique_ptr<core::widgets::KeyedRowList<ProviderSectionView>> sections_;
  int themeTurn_ = 0;
};

}  // namespace features::agent
