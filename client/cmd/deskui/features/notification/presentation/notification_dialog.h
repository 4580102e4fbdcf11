#pragma once

// The notification centre: the header with the title, the unread count, mark all read and the
// filters, then the notices with paging. It follows the list and the unread count, and keeps of
// its own only what it shows: while the pointer is over the list nothing in it moves (a row gone
// stays blank in its place, notices new above wait behind a line that says how many) until the
// pointer leaves or the line is pressed. 全部已读 names the notices it shows.

#include "core/state/consumer.h"
#include "core/state/session.h"
#include "core/widgets/responsive_dialog.h"
#include "features/notification/domain/approval_models.h"
#include "features/notification/domain/notification_models.h"
#include "features/notification/presentation/notification_host.h"

#include <QHash>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QPushButton;
class QScrollArea;
class QToolButton;
class QVBoxLayout;

namespace core::widgets {
class BusyButton;
template <class Row>
class KeyedRowList;
}

namespace features::notification {

struct NotificationListState;
class NotificationRow;
class NotificationTile;
class WaitingApprovalRow;

class NotificationCentreView final : public core::state::ConsumerWidget {
  Q_OBJECT

 public:
  static constexpr int kCompactHeaderWidth = 420;

  explicit NotificationCentreView(NotificationHost host, QWidget* parent = nullptr);
  ~NotificationCentreView() override;

  [[nodiscard]] QList<NotificationTile*> tiles() const;

  // Approvals that were closed without an answer, each with a button that opens it again.
  void setWaitingApprovals(const QList<ApprovalEvent>& approvals, std::function<void(const QString& id)> open);

 protected:
  void updateView() override;
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void buildHeader();
  void applyHeaderWidth();
  void setupFooter();
  void showBody(QWidget* body);
  // The bodies other than the list, made when first shown.
  QWidget* loadingBody();
  QWidget* failedBody(const QString& text);
  QWidget* emptyBody(const QString& text);
  void renderWaitingApprovals();
  // A row as shown: the notice, and whether it is one the user removed, keeping its place.
  struct ShownRow {
    QString key;
    Notification notification;
    bool removed = false;
  };
  // Which list the rows show: another session or filter is another list.
  struct ShownList {
    std::optional<core::state::SessionScope> session;
    NotificationType typeFilter = NotificationType::unspecified;
    bool unreadOnly = false;
    bool operator==(const ShownList&) const = default;
  };
  // The rows of the notices listed; with hold, the rows as shown stay where they are (those gone
  // blank) and `held` counts the notices listed above them that are not shown.
  [[nodiscard]] QList<ShownRow> rowsToShow(const NotificationListState& state, bool hold, int& held) const;
  void forgetShownRows();
  void placeArrivals();
  // The ids of the notices shown unread, in order.
  [[nodiscard]] QStringList shownUnreadIds() const;

  NotificationHost host_;
  QVBoxLayout* column_ = nullptr;
  QWidget* topRow_ = nullptr;
  QLabel* title_ = nullptr;
  QLabel* badge_ = nullptr;
  QPushButton* markAllText_ = nullptr;
  QToolButton* markAllIcon_ = nullptr;
  QWidget* chips_ = nullptr;
  QList<QPushButton*> typeChips_;
  QPushButton* unreadChip_ = nullptr;
  QWidget* bodyHost_ = nullptr;
  QVBoxLayout* bodyLayout_ = nullptr;
  QWidget* currentBody_ = nullptr;
  // The list's rows, kept across reloads by notice (and repeat) so a row stays while its notice does.
  QScrollArea* listScroll_ = nullptr;
  QWidget* listContent_ = nullptr;
  QVBoxLayout* listLayout_ = nullptr;
  std::unique_ptr<core::widgets::KeyedRowList<NotificationRow>> rows_;
  // The rows as last shown, in order, and the list they show.
  QList<ShownRow> shownRows_;
  std::optional<ShownList> shownList_;
  // The pointer is over the list: what it shows holds still, so that a press lands on the notice
  // the user saw there.
  bool pointerInside_ = false;
  // The line over the list that says how many notices are held back; pressed, they join.
  QPushButton* arrivals_ = nullptr;
  bool joinNow_ = false;
  QWidget* footer_ = nullptr;
  core::widgets::BusyButton* more_ = nullptr;
  QLabel* total_ = nullptr;
  QWidget* loadingBody_ = nullptr;
  QWidget* failedBody_ = nullptr;
  QLabel* failedText_ = nullptr;
  QWidget* emptyBody_ = nullptr;
  QLabel* emptyText_ = nullptr;
  int unread_ = 0;
  QWidget* waiting_ = nullptr;
  std::unique_ptr<core::widgets::KeyedRowList<WaitingApprovalRow>> waitingRows_;
  QList<ApprovalEvent> waitingApprovals_;
  std::function<void(const QString& id)> openApproval_;
};

class NotificationDialog final : public core::widgets::ResponsiveDialog {
  Q_OBJECT

 public:
  NotificationDialog(QWidget* context, NotificationHost host);
  [[nodiscard]] NotificationCentreView* view() const { return view_; }

 private:
  NotificationDialog(QWidget* context, NotificationCentreView* view, int);
  NotificationCentreView* view_ = nullptr;
};

}  // namespace features::notification
