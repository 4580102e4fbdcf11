#pragma once

// The project's inbox: goals, sub-agents and collaboration messages that want attention, page by
// page with kind and unread filters; items are marked read one at a time and open their thread.

#include "core/paging/pager.h"
#include "core/widgets/responsive_dialog.h"
#include "features/agent/domain/models/chat_project.h"
#include "features/agent/workbench/presentation/toolbar/chat_toolbar_services.h"

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

class QLabel;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace core::widgets {
class ProgressRing;
template <class Row>
class KeyedRowList;
}  // namespace core::widgets

namespace features::agent {

class ProjectInboxRow;

// The text key of an attention kind; unknown kinds read as an unread message.
[[nodiscard]] QString inboxAttentionKey(int attentionKind);
// The thread an item opens: a collaboration's source thread when it is another thread than the
// one open in the chat, else the item's own thread.
[[nodiscard]] QString inboxTargetThread(const InboxItem& item, const QString& openThreadId);

class ProjectInboxDialog final : public core::widgets::ResponsiveDialog {
  Q_OBJECT

 public:
  ProjectInboxDialog(QWidget* parent, ChatProject project);
  ~ProjectInboxDialog() override;
  static QCoro::Task<> show(QWidget* context, ChatProject project);

  QCoro::Task<> load(bool append = false);
  QCoro::Task<> markRead(InboxItem item);
  QCoro::Task<> openItem(InboxItem item);
  void setKindFilter(std::optional<int> kind);
  void setUnreadOnly(bool unreadOnly);

  [[nodiscard]] const QList<InboxItem>& items() const { return items_; }
  [[nodiscard]] int unreadCount() const { return unreadCount_; }
  [[nodiscard]] std::optional<int> kindFilter() const { return kind_; }

 private:
  struct Parts;
  ProjectInboxDialog(QWidget* parent, ChatProject project, Parts* parts);
  void buildList();
  void render();

  ChatProject project_;
  QList<InboxItem> items_;
  core::paging::PageCursor cursor_{QStringLiteral("listProjectInbox")};
  int unreadCount_ = 0;
  bool loading_ = true;
  bool loadingMore_ = false;
  quint64 loadNumber_ = 0;
  bool unreadOnly_ = false;
  std::optional<int> kind_;
  QString marking_;
  QVBoxLayout* list_;
  QLabel* badge_;
  QToolButton* refresh_;
  QList<QPushButton*> chips_;
  QPushButton* unreadChip_;
  core::widgets::ProgressRing* ring_ = nullptr;
  QLabel* empty_ = nullptr;
  QWidget* rowsHost_ = nullptr;
  std::unique_ptr<core::widgets::KeyedRowList<ProjectInboxRow>> rows_;
  QPushButton* more_ = nullptr;
  QString shownView_;  // the filters whose rows are shown
};

}  // namespace features::agent
