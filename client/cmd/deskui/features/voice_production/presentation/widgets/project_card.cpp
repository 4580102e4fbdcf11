#include "features/voice_production/presentation/widgets/project_card.h"

#include "core/debug/mcp_debug_keys.h"
#include "core/widgets/accessible_role.h"
#include "core/widgets/elided_text.h"
#include "features/voice_production/presentation/widgets/vp_visuals.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QProgressBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace features::voice_production {

namespace {

struct CardChipTones {
  VpTone fg;
  VpTone bg;
};

CardChipTones cardChipTones(ProjectStatus status) {
  switch (status) {
    case ProjectStatus::splitting:
    case ProjectStatus::processing:
    case ProjectStatus::synthesizing:
      return {VpTone::primary, VpTone::primaryContainer};
    case ProjectStatus::completed:
      return {VpTone::success, VpTone::successBackground};
    case ProjectStatus::failed:
      return {VpTone::error, VpTone::errorContainer};
    default:
      return {VpTone::textMuted, VpTone::surfaceHighest};
  }
}

QWidget* cardInfoItem(QWidget* parent, const QString& icon, const QString& text) {
  auto* item = new QWidget(parent);
  auto* row = new QHBoxLayout(item);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(4);
  row->addWidget(vpIcon(item, icon, 16, VpTone::neutral));
  row->addWidget(vpTight(vpText(item, text, core::theme::TextRole::bodySmall, VpTone::neutral)));
  return item;
}

}  // namespace

QString projectStatusText(const QWidget* context, ProjectStatus status) {
  return vpTrKey(context, QStringLiteral("novel.status.") + projectStatusName(status), projectStatusLabel(status));
}

ProjectCard::ProjectCard(VoiceProductionProject project, std::function<void()> onOpen, std::function<void()> onDelete,
                         QWidget* parent)
    : QFrame(parent), project_(std::move(project)), onOpen_(std::move(onOpen)), onDelete_(std::move(onDelete)) {
  setObjectName(QStringLiteral("voice_project_card"));
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::StrongFocus);
  core::widgets::setAccessibleRole(this, QAccessible::Button);
  core::widgets::markAccessibleContent(this);
  setAccessibleName(project_.name);
  setAccessibleDescription(projectStatusText(this, project_.status));
  styleVpCard(this, VpTone::surfaceLow);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(16, 12, 8, 14);
  column->setSpacing(8);

  auto* head = new QHBoxLayout;
  head->setSpacing(8);
  auto* name = vpText(this, project_.name, core::theme::TextRole::titleMedium);
  head->addWidget(name, 1);
  const auto tones = cardChipTones(project_.status);
  head->addWidget(vpPill(this, projectStatusText(this, project_.status), tones.fg, tones.bg, 12));
  actions_ = vpIconButton(this, core::debug::MCPDebugKeys::voiceProjectActions(project_.id), QStringLiteral("more_vert"),
                          vpTr(this, "novel.project_actions", "项目操作"));
  connect(actions_, &QToolButton::clicked, this, [this] { showActions(); });
  head->addWidget(actions_);
  column->addLayout(head);

  auto* info = new QHBoxLayout;
  info->setSpacing(16);
  if (!project_.sourceFileName.isEmpty()) info->addWidget(cardInfoItem(this, QStringLiteral("description"), project_.sourceFileName));
  if (const auto size = project_.fileSizeFormatted(); !size.isEmpty()) {
    info->addWidget(cardInfoItem(this, QStringLiteral("storage"), size));
  }
  if (project_.totalChapters > 0) {
    info->addWidget(cardInfoItem(this, QStringLiteral("library_books"),
                                 QString::number(project_.totalChapters) +
                                     vpTr(this, "novel.chapter_count_suffix", " 章")));
  }
  if (info->count() > 0) {
    info->addStretch(1);
    column->addLayout(info);
  } else {
    delete info;
  }

  if (const auto fraction = projectCardProgress(project_); fraction) {
    switch (project_.status) {
      case ProjectStatus::splitting:
        progressText_ = vpTr(this, "novel.splitting_chapters", "正在拆分章节...");
        break;
      case ProjectStatus::processing:
        progressText_ = vpTr(this, "novel.annotate_progress", "标注进度: {done}/{total} 章",
                             {{"done", project_.processedChapters}, {"total", project_.totalChapters}});
        break;
      case ProjectStatus::synthesizing:
        progressText_ = vpTr(this, "novel.synthesis_chapter_progress", "合成进度: {done}/{total} 章",
                             {{"done", project_.synthesizedChapters}, {"total", project_.totalChapters}});
        break;
      default:
        progressText_ = QString::number(std::lround(*fraction * 100)) + u'%';
    }
    auto* bar = vpProgress(this, *fraction, progressText_);
    bar->setObjectName(QStringLiteral("voice_project_progress"));
    column->addWidget(bar);
    column->addWidget(vpText(this, progressText_, core::theme::TextRole::bodySmall, VpTone::textMuted));
  }

  if (!project_.errorMessage.isEmpty()) {
    auto* row = new QHBoxLayout;
    row->setSpacing(6);
    row->addWidget(vpIcon(this, QStringLiteral("error_outline"), 16, VpTone::error));
    row->addWidget(vpText(this, project_.errorMessage, core::theme::TextRole::bodySmall, VpTone::error), 1);
    column->addLayout(row);
  }
}

void ProjectCard::showActions() {
  auto* menu = new QMenu(actions_);
  menu->setObjectName(QStringLiteral("voice_project_actions_menu"));
  menu->setAttribute(Qt::WA_DeleteOnClose);
  auto* remove = menu->addAction(vpTr(this, "common.delete", "删除"));
  remove->setObjectName(core::debug::MCPDebugKeys::voiceProjectDeleteAction(project_.id));
  remove->setData(QStringLiteral("delete"));
  connect(remove, &QAction::triggered, this, [this] {
    if (onDelete_) onDelete_();
  });
  menu->popup(actions_->mapToGlobal(QPoint(0, actions_->height())));
}

void ProjectCard::mouseReleaseEvent(QMouseEvent* event) {
  QFrame::mouseReleaseEvent(event);
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && onOpen_) onOpen_();
}

void ProjectCard::keyPressEvent(QKeyEvent* event) {
  if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space) && onOpen_) {
    onOpen_();
    return;
  }
  QFrame::keyPressEvent(event);
}

}  // namespace features::voice_production
