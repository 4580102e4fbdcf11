/*
 * Shows the ancestry of the current thread as a strip that scrolls sideways, with one button per
 * thread. setProject stores the project and schedules an update; updateView then watches the
 * ancestry, syncs the keyed rows with it and shows or hides the whole widget. A click goes the
 * other way, to the branch controller's selectThread, and leaves the strip's own fields alone.
 */
#include "features/agent/workbench/presentation/chat_dialogs/thread_breadcrumb.h"

#include "core/debug/mcp_debug_keys.h"
#include "core/theme/material_icons.h"
#include "core/theme/spacing.h"
#include "core/theme/theme_context.h"
#include "core/widgets/keyed_rows.h"
#include "core/widgets/plain_text.h"
#include "features/agent/domain/session/thread_branch_controller.h"
#include "features/agent/domain/session/thread_query_providers.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QToolButton>

using core::theme::Insets;
using core::theme::Spacing;

namespace features::agent {

ThreadBreadcrumb::ThreadBreadcrumb(QWidget* parent) : ConsumerWidget(parent) {
  auto* outer = new QHBoxLayout(this);
  outer->setContentsMargins(Insets::symmetric(Spacing::lg, Spacing::xs));
  auto* scroll = new QScrollArea(this);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->setFixedHeight(32);
  // Made without a parent: the scroll area takes ownership in setWidget.
  auto* strip = new QWidget;
  row_ = new QHBoxLayout(strip);
  row_->setContentsMargins(Insets::none);
  row_->setSpacing(Spacing::xxs);
  entryList_ = std::make_unique<core::widgets::KeyedRowList<ThreadBreadcrumbEntry>>(row_);
  // The stretch takes up the spare width, so a short ancestry stays packed at the leading edge.
  row_->addStretch(1);
  scroll->setWidget(strip);
  outer->addWidget(scroll);
  setObjectName(QStringLiteral("llm_thread_breadcrumb"));
  // Hidden until updateView finds at least two threads.
  hide();
}

void ThreadBreadcrumb::setProject(std::optional<ChatProject> project) {
  // Stored before the update is scheduled, because updateView reads project_. Passing nullopt
  // hides the strip.
  project_ = std::move(project);
  scheduleUpdate();
}

void ThreadBreadcrumb::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  // The last pixel row is height() - 1; a line at height() would fall outside the widget.
  painter.setPen(core::theme::toQColor(core::theme::ThemeContextX::scheme(this).outlineVariant));
  painter.drawLine(0, height() - 1, width(), height() - 1);
}

// One thread of the ancestry: a chevron before it (but the first) and its selectable entry.
class ThreadBreadcrumbEntry final : public QWidget {
 public:
  ThreadBreadcrumbEntry(QWidget* parent, std::function<void(const ChatThread&)> select) : QWidget(parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(Insets::none);
    row->setSpacing(Spacing::xxs);
    chevron_ = new QLabel(this);
    row->addWidget(chevron_);
    entry_ = new QToolButton(this);
    entry_->setAutoRaise(true);
    entry_->setCursor(Qt::PointingHandCursor);
    // Passes thread_ as present last stored it, so a reused row selects its current thread without
    // a new connection.
    connect(entry_, &QToolButton::clicked, this, [this, select = std::move(select)] { select(thread_); });
    row->addWidget(entry_);
  }

  void present(const ChatThread& thread, bool first, const QColor& muted) {
    thread_ = thread;
    chevron_->setVisible(!first);
    // The icon is set again only for a new colour. A first entry leaves muted_ invalid, so it
    // still gets its chevron if it later moves down the path.
    if (!first && muted != muted_) {
      muted_ = muted;
      core::theme::MaterialIcons::setOn(chevron_, QStringLiteral("chevron_right"), 16, muted);
    }
    entry_->setObjectName(QStringLiteral("llm_thread_breadcrumb_") + core::debug::MCPDebugKeys::slug(thread.threadId));
    // Elided before escaping: the escape characters are not drawn, so they must not count towards
    // the 220 pixels or be cut apart.
    entry_->setText(
        core::widgets::escapeMnemonics(entry_->fontMetrics().elidedText(thread.title, Qt::ElideRight, 220)));
    core::widgets::setPlainToolTip(entry_, thread.title);
    entry_->setAccessibleName(thread.title.isEmpty() ? thread.threadId : thread.title);
  }

 private:
  ChatThread thread_;
  QLabel* chevron_ = nullptr;
  QToolButton* entry_ = nullptr;
  QColor muted_;
};

// Defined here, where the row types are complete; the header only declares them, and unique_ptr
// needs the full type to delete.
ThreadBreadcrumb::~ThreadBreadcrumb() = default;

void ThreadBreadcrumb::updateView() {
  const auto shown = [this]() -> QList<ChatThread> {
    if (!project_ || project_->threadId.isEmpty()) return {};
    const auto ancestry = watch(threadAncestryProvider(project_->threadId));
    const auto* threads = ancestry.kind() == std::remove_cvref_t<decltype(ancestry)>::Kind::Data ? ancestry.valuePtr() : nullptr;
    // A single thread has no path to show; two give two entries and one chevron.
    if (!threads || threads->size() < 2) return {};
    return *threads;
  }();
  const QColor muted = core::theme::toQColor(core::theme::ThemeContextX::scheme(this).onSurfaceVariant);
  QPointer<ThreadBreadcrumb> self(this);
  // Counts the calls of present, so the chevron rule relies on sync presenting the rows in list
  // order.
  qsizetype index = 0;
  entryList_->sync(
      shown, [](const ChatThread& thread) { return thread.threadId; },
      [this, self](const ChatThread&) {
        return new ThreadBreadcrumbEntry(row_->parentWidget(), [self](const ChatThread& thread) {
          // The project is looked up at the click, not captured, since a row can outlive the
          // project value it was made under. The QPointer covers a breadcrumb that is already
          // gone.
          if (!self || !self->project_) return;
          if (auto* s = self->scope()) (void)s->read(threadBranchControllerProvider.notifier()).selectThread(self->project_->id, thread);
        });
      },
      [&](ThreadBreadcrumbEntry& entry, const ChatThread& thread) { entry.present(thread, index++ == 0, muted); });
  entries_ = static_cast<int>(shown.size());
  setVisible(!shown.isEmpty());
}

}  // namespace features::agent
