#pragma once

// The task manager of one project: its threads in the active, archived or recently deleted
// view, with pin, unpin, archive, unarchive, delete, restore and purge. One change at a time;
// the newest load wins. Changes go through the thread branch controller, purges straight to the
// lifecycle gateway; the outcome is reported through the app's feedback.

#include "core/state/consumer.h"
#include "features/agent/domain/models/chat_project.h"
#include "features/agent/workbench/presentation/thread_lifecycle/thread_lifecycle_gateway.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QPointer>

#include <memory>
#include <optional>

class QButtonGroup;
class QLabel;
class QScrollArea;
class QStackedWidget;
class QStandardItemModel;
class QVBoxLayout;

namespace core::widgets {
class ResponsiveDialog;
template <class Row>
class KeyedRowList;
}

namespace features::agent {

struct ThreadLifecycleTileButton final {
  std::optional<ThreadLifecycleAction> action;  // none for the purge
  QString word;
  QString icon;

  bool operator==(const ThreadLifecycleTileButton&) const = default;
};

// The buttons a tile offers, in order, by the thread's state (unspecified counts as active).
[[nodiscard]] QList<ThreadLifecycleTileButton> threadLifecycleTileButtons(const ChatThread& thread);
[[nodiscard]] QString threadLifecycleFilterWord(ThreadLifecycleFilter filter);

class ThreadLifecycleDialogContent;
class ThreadLifecycleTile;

class ThreadLifecycleDialog final {
 public:
  // Opens the dialog for the project; a click outside closes it.
  static core::widgets::ResponsiveDialog* open(QWidget* context, const ChatProject& project);
  static QCoro::Task<> show(QWidget* context, ChatProject project);
};

// The dialog's body: filter chips, the project's banner and the list.
class ThreadLifecycleDialogContent final : public core::state::ConsumerWidget {
  Q_OBJECT

 public:
  explicit ThreadLifecycleDialogContent(ChatProject project, QWidget* parent = nullptr);
  ~ThreadLifecycleDialogContent() override;

  [[nodiscard]] ThreadLifecycleFilter filter() const { return filter_; }
  [[nodiscard]] bool isLoading() const { return loading_; }
  [[nodiscard]] const QList<ChatThread>& threads() const { return threads_; }
  [[nodiscard]] const QString& busyThreadId() const { return busyThreadId_; }
  // Tiles are made as the list scrolls towards them.
  [[nodiscard]] int builtTileCount() const { return built_; }
  static constexpr int kTileBatch = 40;

  void setFilter(ThreadLifecycleFilter filter);
  QCoro::Task<> load();
  QCoro::Task<> mutate(ChatThread thread, ThreadLifecycleAction action);
  QCoro::Task<> purge(ChatThread thread);

 protected:
  void updateView() override;
  void attachedToScope() override;

 private:
  void showList();
  void buildMoreTiles();
  void syncTiles();

  ChatProject project_;
  ThreadLifecycleFilter filter_ = ThreadLifecycleFilter::active;
  QList<ChatThread> threads_;
  bool loading_ = true;
  QString busyThreadId_;
  int generation_ = 0;
  QButtonGroup* chips_ = nullptr;
  QStackedWidget* stack_ = nullptr;
  QLabel* empty_ = nullptr;
  QWidget* listHost_ = nullptr;
  QVBoxLayout* list_ = nullptr;
  QScrollArea* scroll_ = nullptr;
  int built_ = 0;
  std::optional<ThreadLifecycleFilter> shownFilter_;  // the view whose tiles are shown
  QList<ChatThread> shown_;                           // what they show, also while a reload runs
  std::unique_ptr<core::widgets::KeyedRowList<ThreadLifecycleTile>> tiles_;
};

class ThreadPurgeDialog final {
 public:
  // The current-only choice is selected at first.
  static core::widgets::ResponsiveDialog* open(QWidget* context, const ChatThread& thread);
  static QCoro::Task<std::optional<ThreadPurgeScope>> show(QWidget* context, ChatThread thread);
};

}  // namespace features::agent
