/*
 * Declares a page widget that shows provider state through updateView and offers each user change
 * as a public coroutine. Children are held as raw pointers, while the two keyed card lists are
 * owned through unique_ptr. The page can be deleted while a change is still waiting on the
 * service, so code after a wait can't assume it is still there.
 */
#pragma once

// The account's quotas, spaces and signed-in machines ("/settings/spaces"), with the space-level
// changes, invitations and the members of each space.

#include "core/state/consumer.h"
#include "features/account/spaces/domain/space_management.h"

#include <QCoroTask>

#include <memory>
#include <optional>

class QBoxLayout;
class QLabel;
class QStackedWidget;
class QVBoxLayout;
class QPushButton;
class QToolButton;

namespace core::widgets {
template <class Row>
class KeyedRowList;
}

namespace features::space_management {

class LoginNodeCard;
class SpaceCard;
class SpaceEmptyState;
class SpaceQuotaCard;
class SpaceSectionHeader;

class SpaceManagementPage final : public core::state::ConsumerWidget {
  Q_OBJECT

 public:
  explicit SpaceManagementPage(QWidget* parent = nullptr);
  // Needs a definition where KeyedRowList is complete: the unique_ptr members delete a type that
  // is only forward declared here.
  ~SpaceManagementPage() override;

  // "loading", "error" or "overview".
  [[nodiscard]] QString bodyState() const;

  QCoro::Task<> createSpace();
  QCoro::Task<> acceptInvite();
  // The space is taken by value, so the coroutine keeps its own copy when a new overview replaces
  // the list during a wait.
  QCoro::Task<> runSpaceAction(SpaceSummary space, SpaceAction action);
  QCoro::Task<> unbindNode(LoginNode node);

 protected:
  void updateView() override;

 private:
  void setupOverview();
  void showOverview(const SpaceOverview& overview);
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
  QBoxLayout* quotaRow_ = nullptr;
  SpaceQuotaCard* spaceQuota_ = nullptr;
  SpaceQuotaCard* nodeQuota_ = nullptr;
  QPushButton* join_ = nullptr;
  QPushButton* create_ = nullptr;
  SpaceSectionHeader* spacesHeader_ = nullptr;
  std::unique_ptr<core::widgets::KeyedRowList<SpaceCard>> spaceCards_;
  SpaceEmptyState* spacesEmpty_ = nullptr;
  SpaceSectionHeader* machinesHeader_ = nullptr;
  std::unique_ptr<core::widgets::KeyedRowList<LoginNodeCard>> nodeCards_;
  SpaceEmptyState* nodesEmpty_ = nullptr;
  std::optional<SpaceOverview> shown_;
};

}  // namespace features::space_management
