#pragma once

// For one permission profile, which connector accounts the agent may use and what it may do
// with each: operations with their decisions, resource scopes and browser origins. Read-only:
// the user picks the profile to inspect and can reload. Opens on the standard built-in profile.

#include "core/state/consumer.h"
#include "core/widgets/settings_page_parts.h"
#include "features/agent/domain/capabilities/connector_gateway.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>

#include <memory>
#include <optional>

class QComboBox;
class QLabel;
class QPushButton;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;

namespace core::widgets {
template <class Row>
class KeyedRowList;
}

namespace features::agent {

class ConnectorAccountCard;

struct ConnectorProfileChoice final {
  QString key;
  PermissionProfileRef ref;
  // The configured profile's name (or id); none for the built-in ones, whose label is looked up.
  std::optional<QString> label;
  bool operator==(const ConnectorProfileChoice&) const = default;
};

// The three built-in profiles (restricted, standard, autonomous), then one per configured
// profile in the order received; "configured:" + id, labelled by its name or else its id.
[[nodiscard]] QList<ConnectorProfileChoice> connectorProfileChoices(const QList<ConfiguredPermissionProfile>& profiles);
inline constexpr char kStandardProfileKey[] = "built-in:standard";

class ConnectorSettingsPage final : public core::state::ConsumerWidget {
  Q_OBJECT

 public:
  explicit ConnectorSettingsPage(QWidget* parent = nullptr);
  ~ConnectorSettingsPage() override;

  [[nodiscard]] const QString& selectedProfileKey() const { return selectedProfileKey_; }
  // Starts a new load; the page shows progress, then whichever load was started last.
  void reload();

 protected:
  void attachedToScope() override;
  void updateView() override;

 private:
  struct Data {
    QList<ConnectorProfileChoice> profiles;
    ConnectorProfileChoice selected;
    ConnectorCapabilities capabilities;
  };

  void setupHeader(QVBoxLayout* column);
  void setupBody(QVBoxLayout* column);
  void setupList(QWidget* host);
  QCoro::Task<void> load(int generation);
  void showData();
  [[nodiscard]] QString profileLabel(const ConnectorProfileChoice& choice) const;
  void profileChosen(int index);

  QString selectedProfileKey_ = QString::fromLatin1(kStandardProfileKey);
  int generation_ = 0;
  std::optional<Data> data_;
  std::optional<QString> failure_;

  QLabel* title_ = nullptr;
  QToolButton* refresh_ = nullptr;
  QStackedWidget* body_ = nullptr;
  QLabel* failureText_ = nullptr;
  QPushButton* retry_ = nullptr;
  QVBoxLayout* list_ = nullptr;
  QLabel* description_ = nullptr;
  QLabel* selectorLabel_ = nullptr;
  QComboBox* selector_ = nullptr;
  QList<ConnectorProfileChoice> shownChoices_;
  QLabel* selectorHint_ = nullptr;
  QLabel* snapshotTitle_ = nullptr;
  QLabel* snapshotValue_ = nullptr;
  QWidget* empty_ = nullptr;
  QLabel* emptyText_ = nullptr;
  std::unique_ptr<core::widgets::KeyedRowList<ConnectorAccountCard>> accounts_;
  core::widgets::settings_parts::FocusReturn focusReturn_;
};

}  // namespace features::agent
