#pragma once

// The account's quotas, spaces and signed-in machines ("/settings/spaces"), with the space-level
// changes, invitations and the members of each space.

#include "core/state/consumer.h"
#include "features/space_management/domain/space_management.h"

#include <QCoroTask>

class QLabel;
class QStackedWidget;
class QVBoxLayout;
class QPushButton;
class QToolButton;

namespace features::space_management {

class SpaceManagementPage final : public core::state::ConsumerWidget {
  Q_OBJECT

 public:
  explicit SpaceManagementPage(QWidget* parent = nullptr);

  // "loading", "error" or "overview".
  [[nodiscard]] QString bodyState() const;

  QCoro::Task<> createSpace();
  QCoro::Task<> acceptInvite();
  QCoro::Task<> runSpaceAction(SpaceSummary space, SpaceAction action);
  QCoro::Task<> unbindNode(LoginNode node);

 protected:
  void updateView() override;

 private:
  void showOverview(const SpaceOverview& overview);
  QWidget* quotaCard(const QString& icon, const QString& label, int used, int limit);
  QWidget* sectionHeader(const QString& title, const QString& subtitle, const QList<QWidget*>& actions);
  QWidget* spaceCard(const SpaceSummary& space);
  QWidget* nodeCard(const LoginNode& node);
  QWidget* emptyState(const QString& icon, const QString& text);
  // Runs a change, then posts success or the failure's text.
  QCoro::Task<> run(std::function<QCoro::Task<void>(SpaceOverviewNotifier&)> change);

  QLabel* title_ = nullptr;
  QToolButton* refresh_ = nullptr;
  QStackedWidget* body_ = nullptr;
  QLabel* loading_ = nullptr;
  QLabel* errorText_ = nullptr;
  QPushButton* retry_ = nullptr;
  QWidget* overviewHolder_ = nullptr;
  QVBoxLayout* overviewColumn_ = nullptr;
  std::optional<SpaceOverview> shown_;
};

}  // namespace features::space_management
