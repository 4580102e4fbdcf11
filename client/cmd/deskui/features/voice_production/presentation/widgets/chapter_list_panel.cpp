#include "features/voice_production/presentation/widgets/chapter_list_panel.h"

#include "core/i18n/i18n_providers.h"
#include "core/widgets/app_dialog.h"
#include "core/widgets/app_text_field.h"
#include "core/widgets/dialog_safety.h"
#include "core/widgets/dialog_support.h"
#include "core/widgets/elided_text.h"
#include "core/widgets/accessible_role.h"
#include "core/widgets/plain_text.h"
#include "core/widgets/progress_ring.h"
#include "core/feedback/app_feedback.h"
#include "features/voice_production/presentation/providers/voice_production_providers.h"
#include "features/voice_production/presentation/widgets/vp_visuals.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <cmath>

namespace features::voice_production {

int chapterStatusToneIndex(ChapterStatus status) {
  switch (status) {
    case ChapterStatus::llmProcessing:
    case ChapterStatus::synthesizing:
      return static_cast<int>(VpTone::primary);
    case ChapterStatus::ready:
      return static_cast<int>(VpTone::tertiary);
    case ChapterStatus::completed:
      return static_cast<int>(VpTone::success);
    case ChapterStatus::failed:
      return static_cast<int>(VpTone::error);
    default:
      return static_cast<int>(VpTone::neutral);
  }
}

namespace {

// A row that calls onTap when clicked or pressed with Enter or Space.
class ChapterTile final : public QFrame {
 public:
  ChapterTile(const VoiceProductionChapter& chapter, std::function<void()> onTap, QWidget* parent)
      : QFrame(parent), onTap_(std::move(onTap)) {
    setObjectName(QStringLiteral("voice_chapter_tile"));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    core::widgets::setAccessibleRole(this, QAccessible::Button);
    core::widgets::markAccessibleContent(this);
    setAccessibleName(chapter.title);
    const auto tone = static_cast<VpTone>(chapterStatusToneIndex(chapter.status));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 10, 12, 10);
    row->setSpacing(12);
    auto* badge = vpPill(this, QString::number(chapter.sequence), VpTone::onPrimary, tone, 16);
    badge->setFixedSize(32, 32);
    badge->setAlignment(Qt::AlignCenter);
    row->addWidget(badge);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(vpText(this, chapter.title, core::theme::TextRole::titleSmall));
    auto* facts = new QHBoxLayout;
    facts->setSpacing(12);
    facts->addWidget(vpTight(vpText(this, QString::number(chapter.charCount) + vpTr(parent, "novel.chars_suffix", " 字"),
                                    core::theme::TextRole::bodySmall, VpTone::textMuted)));
    if (chapter.totalLines > 0) {
      facts->addWidget(vpTight(vpText(this, QString::number(chapter.totalLines) + vpTr(parent, "novel.lines_suffix", " 行"),
                                      core::theme::TextRole::bodySmall, VpTone::textMuted)));
      const double ratio = static_cast<double>(chapter.synthesizedLines) / chapter.totalLines;
      if (ratio > 0) {
        facts->addWidget(vpTight(vpText(this,
                                vpTr(parent, "novel.synthesis_progress", "合成 {percent}%",
                                     {{"percent", static_cast<int>(std::lround(ratio * 100))}}),
                                core::theme::TextRole::bodySmall, VpTone::primary)));
      }
    }
    facts->addStretch(1);
    texts->addLayout(facts);
    row->addLayout(texts, 1);
    auto* status = core::widgets::plainLabel(
        vpTrKey(parent, QStringLiteral("novel.chapter_status.") + chapterStatusName(chapter.status), chapterStatusLabel(chapter.status)),
        this);
    status->setAccessibleName(status->text());
    core::theme::onThemeChange(status, [status, tone] {
      status->setStyleSheet(QStringLiteral("QLabel { color: %1; background: %2; border-radius: 8px; padding: 2px 8px; }")
                                .arg(vpColor(status, tone).name(QColor::HexArgb),
                                     vpAlpha(vpColor(status, tone), 0.10).name(QColor::HexArgb)));
    });
    status->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    row->addWidget(status, 0, Qt::AlignVCenter);
    row->addWidget(vpIcon(this, QStringLiteral("chevron_right"), 20, VpTone::textMuted));
  }

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override {
    QFrame::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton && onTap_) onTap_();
  }
  void keyPressEvent(QKeyEvent* event) override {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space) {
      if (onTap_) onTap_();
      return;
    }
    QFrame::keyPressEvent(event);
  }

 private:
  std::function<void()> onTap_;
};

bool chapterProjectIsManual(const core::state::AsyncValue<std::optional<VoiceProductionProject>>& project) {
  return project.hasValue() && !project.hasError() && !project.isLoading() && project.requireValue() &&
         project.requireValue()->sourceFileName.isEmpty();
}

}  // namespace

ChapterListPanel::ChapterListPanel(QString projectId, std::function<void(const VoiceProductionChapter&)> onOpen,
                                   QWidget* parent)
    : ConsumerWidget(parent), projectId_(std::move(projectId)), onOpen_(std::move(onOpen)), body_(new QScrollArea(this)) {
  setObjectName(QStringLiteral("voice_chapter_list_panel"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  body_->setFrameShape(QFrame::NoFrame);
  body_->setWidgetResizable(true);
  body_->viewport()->setAutoFillBackground(false);
  column->addWidget(body_);
}

void ChapterListPanel::updateView() {
  (void)watch(core::i18n::effectiveI18nProvider);
  const auto state = watch(chapterListProvider);
  const auto project = watch(selectedProjectProvider);
  const bool manual = chapterProjectIsManual(project);
  QPointer<ChapterListPanel> self(this);
  auto* content = new QWidget(body_);
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(16, 12, 16, 16);
  column->setSpacing(0);
  const auto addButton = [&](const char* variant) {
    auto* add = vpButton(content, QStringLiteral("voice_chapter_add"), vpTr(this, "novel.add_chapter", "添加章节"),
                         QStringLiteral("add"), variant);
    connect(add, &QPushButton::clicked, this, [self] {
      if (self) (void)self->addChapter();
    });
    return add;
  };
  if (state.isLoading && state.chapters.isEmpty()) {
    column->addStretch(1);
    column->addWidget(new core::widgets::ProgressRing(28, false, content), 0, Qt::AlignHCenter);
    column->addStretch(1);
  } else if (state.error && state.chapters.isEmpty()) {
    column->addStretch(1);
    auto* text = vpText(content, state.failure ? vpFailureText(this, state.failure) : *state.error, core::theme::TextRole::bodyMedium, VpTone::textSecondary, 0);
    text->setAlignment(Qt::AlignHCenter);
    column->addWidget(text);
    auto* retry = vpButton(content, QStringLiteral("voice_chapter_retry"), vpTr(this, "common.retry", "重试"),
                           QStringLiteral("refresh"), "tonal");
    connect(retry, &QPushButton::clicked, this, [self] {
      if (auto* s = self ? self->scope() : nullptr) (void)s->read(chapterListProvider.notifier()).load(self->projectId_);
    });
    column->addSpacing(12);
    column->addWidget(retry, 0, Qt::AlignHCenter);
    column->addStretch(1);
  } else if (state.chapters.isEmpty()) {
    column->addStretch(1);
    auto* icon = vpIcon(content, QStringLiteral("article"), 64, VpTone::textMuted);
    column->addWidget(icon, 0, Qt::AlignHCenter);
    auto* empty = vpText(content, vpTr(this, "novel.no_chapters", "暂无章节"), core::theme::TextRole::titleMedium,
                         VpTone::textSecondary);
    empty->setAlignment(Qt::AlignHCenter);
    column->addWidget(empty);
    auto* hint = vpText(content,
                        manual ? vpTr(this, "novel.add_chapter_hint_manual", "点击下方按钮添加章节")
                               : vpTr(this, "novel.add_chapter_hint_auto", "请先进行章节拆分"),
                        core::theme::TextRole::bodyMedium, VpTone::textMuted, 2);
    hint->setObjectName(QStringLiteral("voice_chapter_empty_hint"));
    hint->setAlignment(Qt::AlignHCenter);
    column->addWidget(hint);
    if (manual) {
      column->addSpacing(12);
      column->addWidget(addButton("filled"), 0, Qt::AlignHCenter);
    }
    column->addStretch(2);
  } else {
    for (int i = 0; i < state.chapters.size(); ++i) {
      const auto chapter = state.chapters.at(i);
      if (i > 0) {
        auto* line = vpDivider(content);
        line->setObjectName(QStringLiteral("voice_chapter_divider"));
        column->addWidget(line);
      }
      column->addWidget(new ChapterTile(chapter, [self, chapter] {
        if (self && self->onOpen_) self->onOpen_(chapter);
      }, content));
    }
    if (manual) {
      column->addSpacing(12);
      auto* add = addButton("outlined");
      add->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
      column->addWidget(add);
    }
    column->addStretch(1);
  }
  const int scrollValue = body_->verticalScrollBar()->value();
  if (auto* old = body_->takeWidget()) old->deleteLater();
  body_->setWidget(content);
  body_->verticalScrollBar()->setValue(scrollValue);
}

QCoro::Task<void> ChapterListPanel::addChapter() {
  QPointer<ChapterListPanel> self(this);
  auto* field = new core::widgets::AppTextField;
  field->setKey(QStringLiteral("voice_chapter_title_field"));
  field->setLabel(vpTr(this, "novel.chapter_title", "章节标题"));
  field->setPlaceholder(vpTr(this, "novel.chapter_title_hint", "留空则自动命名（如：第2章）"));
  auto* cancel = vpButton(nullptr, QStringLiteral("voice_chapter_add_cancel"), vpTr(this, "common.cancel", "取消"), {}, "text");
  core::widgets::setDialogActionRole(cancel, core::widgets::DialogActionRole::cancel);
  auto* confirm = vpButton(nullptr, QStringLiteral("voice_chapter_add_confirm"), vpTr(this, "common.add", "添加"), {}, "filled");
  const QString title = vpTr(this, "novel.add_chapter", "添加章节");
  core::widgets::ResponsiveDialog::Options options;
  options.title = core::widgets::dialogTitleRow(QStringLiteral("post_add"), title);
  options.content = field;
  options.actions = {cancel, confirm};
  options.semanticLabel = title;
  auto* dialog = new core::widgets::ResponsiveDialog(this, std::move(options));
  dialog->setObjectName(QStringLiteral("voice_add_chapter_dialog"));
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  core::widgets::shareScope(dialog, this);
  auto result = std::make_shared<std::optional<QString>>();
  const auto take = [dialog, field, result] {
    *result = field->text();
    dialog->done(core::widgets::AppDialog::kConfirmed);
  };
  connect(cancel, &QPushButton::clicked, dialog, [dialog] { dialog->reject(); });
  connect(confirm, &QPushButton::clicked, dialog, take);
  connect(field, &core::widgets::AppTextField::returnPressed, dialog, take);
  dialog->open();
  field->lineEdit()->setFocus(Qt::OtherFocusReason);
  (void)co_await core::widgets::dialogFinished(dialog);
  if (!self || !*result) co_return;
  auto* s = self->scope();
  if (s == nullptr) co_return;
  auto* gateway = s->read(voiceProductionGatewayProvider);
  const QString projectId = projectId_;
  try {
    (void)co_await gateway->createChapter(projectId, **result);
  } catch (...) {
    const auto failure = std::current_exception();
    if (self) {
      if (auto* feedback = vpFeedback(self)) {
        feedback->error(vpTr(self, "novel.add_failed", "添加失败: {error}", {{"error", vpFailureText(self, failure)}}));
      }
    }
    co_return;
  }
  (void)s->read(chapterListProvider.notifier()).load(projectId);
  s->invalidate(selectedProjectProvider);
}

}  // namespace features::voice_production
