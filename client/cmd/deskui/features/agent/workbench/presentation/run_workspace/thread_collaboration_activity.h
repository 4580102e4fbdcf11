#pragma once

// The collaboration messages one thread sent and received, as a collapsible section: it loads on
// first expansion, follows new activity through the live watch while expanded, reloads every two
// seconds while a listed message's run is pending or running, filters, pages, marks incoming
// messages read and opens the thread on the other side.

#include "core/async/clock.h"
#include "core/async/stream.h"
#include "core/connection/coalesced_reread.h"
#include "core/connection/watch_reopener.h"
#include "core/paging/pager.h"
#include "features/agent/workbench/presentation/run_workspace/thread_collaboration_services.h"

#include <QSet>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QComboBox;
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

class ThreadCollaborationMessageRow;

[[nodiscard]] QString collaborationKindLabel(const QWidget* context, AgentMessageKind kind);  // empty: no label
[[nodiscard]] QString collaborationExecutionLabel(const QWidget* context, AgentMessageExecutionStatus status);
[[nodiscard]] QString collaborationDeliveryLabel(const QWidget* context, AgentMessageDeliveryStatus status);
// The row title: direction, kind, state and, for incoming messages, the read state.
[[nodiscard]] QString collaborationMessageTitle(const QWidget* context, const CollaborationMessage& message,
                                                bool outgoing);

class ThreadCollaborationActivity final : public QWidget {
  Q_OBJECT

 public:
  ThreadCollaborationActivity(QString projectId, QString threadId, QWidget* parent = nullptr);
  ~ThreadCollaborationActivity() override;

  // Asked to close what holds the section, after another thread became the current one.
  void setCloseRequest(std::function<void()> close) { closeRequest_ = std::move(close); }

  void setExpanded(bool expanded);
  void refresh();
  void setDirection(AgentMessageDirection direction);
  void setAttentionOnly(bool on);
  void setUnreadOnly(bool on);
  void loadMore();
  void markRead(const QString& messageId);
  void openThread(const QString& threadId);
  // Ends the poll and the watch for good (the holder closes).
  void stop();

  enum class ResultState { pending, failed, ready };
  [[nodiscard]] bool expanded() const { return expanded_; }
  [[nodiscard]] std::optional<ResultState> resultState() const;
  [[nodiscard]] const CollaborationActivityPage& shownPage() const { return page_; }
  [[nodiscard]] qint64 cursor() const { return cursor_; }
  [[nodiscard]] bool pollScheduled() const { return poll_.isActive(); }
  [[nodiscard]] bool watching() const { return watching_; }

 private:
  QCoro::Task<> loadFirstPage(int generation);
  QCoro::Task<> loadNextPage(int generation, QString token);
  QCoro::Task<> runMarkRead(QString messageId);
  QCoro::Task<> runOpenThread(QString threadId);
  void showEvent(QShowEvent* event) override;
  void applyTexts();
  void startWatch();
  void openWatch(const core::connection::StreamKey& key);
  void stopWatch();
  void render();

  QString projectId_;
  QString threadId_;
  std::function<void()> closeRequest_;
  QToolButton* toggle_ = nullptr;
  QToolButton* refresh_ = nullptr;
  QWidget* content_ = nullptr;
  QComboBox* direction_ = nullptr;
  QPushButton* attention_ = nullptr;
  QPushButton* unread_ = nullptr;
  QVBoxLayout* result_ = nullptr;
  core::widgets::ProgressRing* ring_ = nullptr;
  QLabel* failed_ = nullptr;
  QLabel* empty_ = nullptr;
  std::unique_ptr<core::widgets::KeyedRowList<ThreadCollaborationMessageRow>> rows_;
  QPushButton* more_ = nullptr;
  QString shownView_;  // the filters whose rows are shown
  bool rowsShown_ = false;

  std::optional<ResultState> state_;
  CollaborationActivityPage page_;
  core::paging::PageCursor pages_{QStringLiteral("listThreadCollaboration")};
  int generation_ = 0;
  core::async::Timer poll_;
  // The watch reopens its own outages; an end of it waits for the node agent's return or a
  // sign-in, never for the next page load.
  core::connection::WatchReopener watchRow_;
  // A message re-reads the first page: one read at a time, paced, however fast they come.
  core::connection::CoalescedReread reread_;
  bool watching_ = false;
  qint64 cursor_ = 0;
  bool expanded_ = false;
  bool attentionOnly_ = false;
  bool unreadOnly_ = false;
  bool loadingMore_ = false;
  bool stopped_ = false;
  QSet<QString> marking_;
  AgentMessageDirection directionValue_ = AgentMessageDirection::all;
};

}  // namespace features::agent
