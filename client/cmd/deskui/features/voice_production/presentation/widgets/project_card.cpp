/*
 * Builds the card's widgets once, with empty texts, and refills them whenever the project's state
 * or the reader's language changes. show() writes the texts, tones and visibility; it skips a
 * project equal to the one already shown, and the language hook resets shown_ to get past that
 * check. A left click, an activating key and the accessible press lead to the open callback, the
 * menu leads to the delete callback, and the card itself changes nothing about the project.
 */
#include "features/voice_production/presentation/widgets/project_card.h"

#include "core/debug/mcp_debug_keys.h"
#include "core/i18n/i18n_providers.h"
#include "core/theme/spacing.h"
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

#include <algorithm>
#include <cmath>

using core::theme::Insets;
using core::theme::Spacing;

namespace features::voice_production {

namespace {

struct CardChipTones {
  VpTone fg;
  VpTone bg;
};

// The three statuses at work share one pair, so the chip's text, not its colour, tells them apart.
// A status without a case of its own gets the muted pair.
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

// The three items give their text the same object name. That works because setCardInfo() searches
// inside one item, not from the card.
QWidget* cardInfoItem(QWidget* parent, const QString& icon) {
  auto* item = new QWidget(parent);
  auto* row = new QHBoxLayout(item);
  row->setContentsMargins(Insets::none);
  row->setSpacing(Spacing::xs);
  row->addWidget(vpIcon(item, icon, 16, VpTone::neutral));
  auto* text = vpTight(vpText(item, QString(), core::theme::TextRole::bodySmall, VpTone::neutral));
  text->setObjectName(QStringLiteral("voice_project_info_text"));
  row->addWidget(text);
  return item;
}

// An empty text hides the whole item, icon included, and show() reads that hidden flag to decide
// whether the row is needed at all.
void setCardInfo(QWidget* item, const QString& text) {
  item->setVisible(!text.isEmpty());
  setVpTightText(item->findChild<core::widgets::ElidedText*>(QStringLiteral("voice_project_info_text")), text);
}

}  // namespace

// The key is joined from projectStatusName(), so changing one of those names also changes the
// translation key that is looked up.
QString projectStatusText(const QWidget* context, ProjectStatus status) {
  return vpTrKey(context, QStringLiteral("novel.status.") + projectStatusName(status), projectStatusLabel(status));
}

ProjectCard::ProjectCard(VoiceProductionProject project, std::function<void()> onOpen, std::function<void()> onDelete,
                         QWidget* parent)
    : QFrame(parent), project_(std::move(project)), onOpen_(std::move(onOpen)), onDelete_(std::move(onDelete)) {
  setObjectName(QStringLiteral("voice_project_card"));
  setCursor(Qt::PointingHandCursor);
  // A plain frame takes no focus and has no press action of its own; both are added here so that
  // the card can be opened without a mouse.
  setFocusPolicy(Qt::StrongFocus);
  core::widgets::setAccessiblePress(this, [this] { open(); });
  core::widgets::markAccessibleContent(this);
  styleVpCard(this, VpTone::surfaceLow);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(Spacing::xl, Spacing::lg, Spacing::md, Spacing::lgPlus);
  column->setSpacing(Spacing::md);

  auto* head = new QHBoxLayout;
  head->setSpacing(Spacing::md);
  name_ = vpText(this, QString(), core::theme::TextRole::titleMedium);
  head->addWidget(name_, 1);
  status_ = vpPill(this, QString(), VpTone::textMuted, VpTone::surfaceHighest, 12);
  head->addWidget(status_);
  actions_ = vpIconButton(this, core::debug::MCPDebugKeys::voiceProjectActions(project_.id), QStringLiteral("more_vert"),
                          vpTr(this, "novel.project_actions", "项目操作"));
  connect(actions_, &QToolButton::clicked, this, [this] { showActions(); });
  head->addWidget(actions_);
  column->addLayout(head);

  info_ = new QWidget(this);
  auto* info = new QHBoxLayout(info_);
  info->setContentsMargins(Insets::none);
  info->setSpacing(Spacing::xl);
  source_ = cardInfoItem(info_, QStringLiteral("description"));
  size_ = cardInfoItem(info_, QStringLiteral("storage"));
  chapters_ = cardInfoItem(info_, QStringLiteral("library_books"));
  for (auto* item : {source_, size_, chapters_}) info->addWidget(item);
  info->addStretch(1);
  column->addWidget(info_);

  bar_ = vpProgress(this, 0, QString());
  bar_->setObjectName(QStringLiteral("voice_project_progress"));
  column->addWidget(bar_);
  progress_ = vpText(this, QString(), core::theme::TextRole::bodySmall, VpTone::textMuted);
  column->addWidget(progress_);

  error_ = new QWidget(this);
  auto* row = new QHBoxLayout(error_);
  row->setContentsMargins(Insets::none);
  row->setSpacing(Spacing::sm);
  row->addWidget(vpIcon(error_, QStringLiteral("error_outline"), 16, VpTone::error));
  errorText_ = vpText(error_, QString(), core::theme::TextRole::bodySmall, VpTone::error);
  row->addWidget(errorText_, 1);
  column->addWidget(error_);
  // Every text follows the reader's language; the first call shows the project.
  core::i18n::followTexts(this, [this](const auto&) {
    // A change of language leaves the project equal to the one held, so shown_ is reset or show()
    // would return at once. The copy keeps the argument separate from project_, which show()
    // assigns to.
    const VoiceProductionProject shown = project_;
    shown_ = false;
    show(shown);
  });
}

void ProjectCard::show(const VoiceProductionProject& project) {
  // The flag is needed beside the comparison: the constructor has already stored the project, so
  // the first call would find it equal and leave the card blank.
  if (shown_ && project == project_) return;
  shown_ = true;
  project_ = project;
  setAccessibleName(project_.name);
  setAccessibleDescription(projectStatusText(this, project_.status));
  name_->setText(project_.name);
  const auto tones = cardChipTones(project_.status);
  setVpPill(status_, projectStatusText(this, project_.status), tones.fg, tones.bg);
  // The object name carries the project id, so it has to follow when the card is given another
  // project.
  actions_->setObjectName(core::debug::MCPDebugKeys::voiceProjectActions(project_.id));
  core::widgets::setTipAndName(actions_, vpTr(this, "novel.project_actions", "项目操作"));

  setCardInfo(source_, project_.sourceFileName);
  setCardInfo(size_, project_.fileSizeFormatted());
  setCardInfo(chapters_, project_.totalChapters > 0 ? QString::number(project_.totalChapters) +
                                                          vpTr(this, "novel.chapter_count_suffix", " 章")
                                                    : QString());
  // isHidden() tells what setCardInfo() asked for. isVisible() would be false for every item while
  // the card itself is not on screen yet, and the row would stay hidden.
  info_->setVisible(!source_->isHidden() || !size_->isHidden() || !chapters_->isHidden());

  const auto fraction = projectCardProgress(project_);
  // Cleared first, so that progressText() is empty for a project without a fraction. The bar and
  // its label keep their old contents then, but are hidden below.
  progressText_.clear();
  if (fraction) {
    // Annotation and synthesis count chapters, so 3 processed of 12 reads "3/12"; splitting has
    // only a fixed text. Other statuses with a fraction show a rounded percentage: 0.256 gives
    // "26%".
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
    // The bar is set in thousandths, finer than whole percents: 0.256 becomes 256, and a fraction
    // above 1 stops at 1000.
    bar_->setValue(static_cast<int>(std::lround(std::clamp(*fraction, 0.0, 1.0) * 1000)));
    bar_->setAccessibleName(progressText_);
    progress_->setText(progressText_);
  }
  bar_->setVisible(fraction.has_value());
  progress_->setVisible(fraction.has_value());

  errorText_->setText(project_.errorMessage);
  error_->setVisible(!project_.errorMessage.isEmpty());
}

void ProjectCard::open() {
  if (onOpen_) onOpen_();
}

// A new menu is made for each click and deletes itself on closing, so its text and the id in the
// action's name are current. popup() returns at once; the choice arrives later through the signal.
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

// The card opens on release, and only if the pointer is still inside, so a press can be called off
// by dragging away. The callback comes last, and no member is touched after it.
void ProjectCard::mouseReleaseEvent(QMouseEvent* event) {
  QFrame::mouseReleaseEvent(event);
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && onOpen_) onOpen_();
}

// Without an open callback even Return, Enter and Space go on to the base class, so a parent can
// still handle them.
void ProjectCard::keyPressEvent(QKeyEvent* event) {
  if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space) && onOpen_) {
    open();
    return;
  }
  QFrame::keyPressEvent(event);
}

}  // namespace features::voice_production
