/*
 * Rebuilds a single row of buttons from the watched ancestry of the project's thread, with a
 * chevron between neighbours. setProject only stores the project and schedules an update;
 * updateView does the rest, and it empties the row before any early exit, so no stale entries or
 * count survive. A click hands the thread to the branch controller, and the row itself changes
 * only through a later update.
 */
#include "features/llm/presentation/chat_dialogs/thread_breadcrumb.h"

#include "core/debug/mcp_debug_keys.h"
#include "core/theme/material_icons.h"
#include "core/theme/theme_context.h"
#include "core/widgets/plain_text.h"
#include "features/llm/domain/session/thread_branch_controller.h"
#include "features/llm/domain/session/thread_query_providers.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QToolButton>

namespace features::llm {

ThreadBreadcrumb::ThreadBreadcrumb(QWidget* parent) : ConsumerWidget(parent) {
  auto* outer = new QHBoxLayout(this);
  outer->setContentsMargins(12, 4, 12, 4);
  auto* scroll = new QScrollArea(this);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->setFixedHeight(32);
  auto* strip = new QWidget;
  row_ = new QHBoxLayout(strip);
  row_->setContentsMargins(0, 0, 0, 0);
  row_->setSpacing(2);
  scroll->setWidget(strip);
  outer->addWidget(scroll);
  setObjectName(QStringLiteral("llm_thread_breadcrumb"));
  hide();
}

void ThreadBreadcrumb::setProject(std::optional<ChatProject> project) {
  project_ = std::move(project);
  scheduleUpdate();
}

void ThreadBreadcrumb::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setPen(core::theme::toQColor(core::theme::ThemeContextX::scheme(this).outlineVariant));
  painter.drawLine(0, height() - 1, width(), height() - 1);
}

void ThreadBreadcrumb::updateView() {
  // takeAt gives up the layout item but not its widget, so both are deleted. The closing stretch
  // has no widget, and deleting null does nothing.
  while (auto* item = row_->takeAt(0)) {
    delete item->widget();
    delete item;
  }
  entries_ = 0;
  if (!project_ || project_->threadId.isEmpty()) {
    hide();
    return;
  }
  const auto ancestry = watch(threadAncestryProvider(project_->threadId));
  // valuePtr is read only in the Data state; any other kind leaves null, which hides the strip
  // below.
  const auto* threads = ancestry.kind() == std::remove_cvref_t<decltype(ancestry)>::Kind::Data ? ancestry.valuePtr() : nullptr;
  if (!threads || threads->size() < 2) {
    hide();
    return;
  }
  const QColor muted = core::theme::toQColor(core::theme::ThemeContextX::scheme(this).onSurfaceVariant);
  const QString projectId = project_->id;
  for (qsizetype i = 0; i < threads->size(); ++i) {
    // Copied, because the click handler outlives this pass and the watched list.
    const ChatThread thread = threads->at(i);
    if (i > 0) {
      auto* chevron = new QLabel;
      core::theme::MaterialIcons::setOn(chevron, QStringLiteral("chevron_right"), 16, muted);
      row_->addWidget(chevron);
    }
    auto* entry = new QToolButton;
    entry->setObjectName(QStringLiteral("llm_thread_breadcrumb_") + core::debug::MCPDebugKeys::slug(thread.threadId));
    entry->setAutoRaise(true);
    // Cut to 220 pixels; the tooltip keeps the full title.
    entry->setText(entry->fontMetrics().elidedText(thread.title, Qt::ElideRight, 220));
    core::widgets::setPlainToolTip(entry, thread.title);
    // An untitled thread is announced by its id, so the button still has a name.
    entry->setAccessibleName(thread.title.isEmpty() ? thread.threadId : thread.title);
    entry->setCursor(Qt::PointingHandCursor);
    connect(entry, &QToolButton::clicked, this, [this, projectId, thread] {
      if (auto* s = scope()) (void)s->read(threadBranchControllerProvider.notifier()).selectThread(projectId, thread);
    });
    row_->addWidget(entry);
    ++entries_;
  }
  // Takes the spare width, which keeps the entries packed at the start.
  row_->addStretch(1);
  show();
}

}  // namespace features::llm
