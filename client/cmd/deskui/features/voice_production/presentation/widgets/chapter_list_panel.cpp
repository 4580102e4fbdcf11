/*
 * Shows a project's chapters as rows to open, with a loading, an error and an empty view in their
 * place when there are none, and a dialog for adding a chapter by hand. buildBody makes all the
 * views once; updateView then runs on provider changes, shows the one that fits and syncs the rows
 * by chapter id. A tap travels from tile to panel as an id and leaves through the onOpen callback.
 * A new chapter isn't put into the list directly: it is created through the gateway and arrives
 * with the reload that follows.
 */
#include "features/voice_production/presentation/widgets/chapter_list_panel.h"

#include "core/i18n/i18n_providers.h"
#include "core/theme/spacing.h"
#include "core/widgets/app_dialog.h"
#include "core/widgets/app_text_field.h"
#include "core/widgets/dialog_safety.h"
#include "core/widgets/dialog_support.h"
#include "core/widgets/elided_text.h"
#include "core/widgets/field_enter.h"
#include "core/widgets/keyed_rows.h"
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
#include <QVBoxLayout>

#include <cmath>

using core::theme::Insets;
using core::theme::Spacing;

namespace features::voice_production {

// Gives a VpTone as an int, which ChapterTile::show casts back. Both working states share one
// tone, so synthesizing looks like llmProcessing; a status not named here, including one added
// later, is neutral.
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

// A row that calls onTap when clicked or pressed with Enter or Space, shown anew in place.
class ChapterTile final : public QFrame {
 public:
  // Builds the layout with empty texts; show fills them, so a tile can be updated without being
  // rebuilt. The tap can come in three ways: a mouse release, a key, or the press action offered
  // to assistive tools.
  ChapterTile(std::function<void()> onTap, QWidget* parent) : QFrame(parent), onTap_(std::move(onTap)) {
    setObjectName(QStringLiteral("voice_chapter_tile"));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    core::widgets::setAccessiblePress(this, [this] {
      if (onTap_) onTap_();
    });
    core::widgets::markAccessibleContent(this);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(Insets::symmetric(Spacing::lg, Spacing::mdPlus));
    row->setSpacing(Spacing::lg);
    badge_ = vpPill(this, QString(), VpTone::onPrimary, VpTone::neutral, 16);
    badge_->setFixedSize(32, 32);
    badge_->setAlignment(Qt::AlignCenter);
    row->addWidget(badge_);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(Spacing::xxs);
    title_ = vpText(this, QString(), core::theme::TextRole::titleSmall);
    texts->addWidget(title_);
    auto* facts = new QHBoxLayout;
    facts->setSpacing(Spacing::lg);
    chars_ = vpTight(vpText(this, QString(), core::theme::TextRole::bodySmall, VpTone::textMuted));
    lines_ = vpTight(vpText(this, QString(), core::theme::TextRole::bodySmall, VpTone::textMuted));
    synthesized_ = vpTight(vpText(this, QString(), core::theme::TextRole::bodySmall, VpTone::primary));
    for (auto* fact : {chars_, lines_, synthesized_}) facts->addWidget(fact);
    facts->addStretch(1);
    texts->addLayout(facts);
    row->addLayout(texts, 1);
    status_ = core::widgets::plainLabel(QString(), this);
    // The style sheet holds fixed colour values, so it has to be written again when the theme
    // changes.
    core::theme::onThemeChange(status_, [this] { styleStatus(); });
    // Keeps the label at the width of its text, so the coloured background stays a small pill
    // while the title column takes the rest of the row.
    status_->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    row->addWidget(status_, 0, Qt::AlignVCenter);
    row->addWidget(vpIcon(this, QStringLiteral("chevron_right"), 20, VpTone::textMuted));
  }

  // Every sync, and after a change of language.
  void show(const VoiceProductionChapter& chapter) {
    chapter_ = chapter;
    setAccessibleName(chapter.title);
    const auto tone = static_cast<VpTone>(chapterStatusToneIndex(chapter.status));
    setVpPill(badge_, QString::number(chapter.sequence), VpTone::onPrimary, tone);
    title_->setText(chapter.title);
    setVpTightText(chars_, QString::number(chapter.charCount) + vpTr(this, "novel.chars_suffix", " 字"));
    lines_->setVisible(chapter.totalLines > 0);
    // With no lines the ratio is 0 instead of a division by zero, and that also hides the progress
    // text. For 3 of 8 lines it is 0.375, which is shown as 38%.
    const double ratio = chapter.totalLines > 0 ? static_cast<double>(chapter.synthesizedLines) / chapter.totalLines : 0;
    synthesized_->setVisible(ratio > 0);
    if (chapter.totalLines > 0) {
      setVpTightText(lines_, QString::number(chapter.totalLines) + vpTr(this, "novel.lines_suffix", " 行"));
    }
    if (ratio > 0) {
      setVpTightText(synthesized_, vpTr(this, "novel.synthesis_progress", "合成 {percent}%",
                                        {{"percent", static_cast<int>(std::lround(ratio * 100))}}));
    }
    const QString status =
        vpTrKey(this, QStringLiteral("novel.chapter_status.") + chapterStatusName(chapter.status), chapterStatusLabel(chapter.status));
    // Compared as translated text, so a change of language gets through even when the status stays
    // the same. The accessible name is set together with the text to keep the two alike.
    if (status_->text() != status) {
      core::widgets::setPlainText(status_, status);
      status_->setAccessibleName(status);
    }
    // Setting a style sheet makes Qt work out the label's style again, so it is done when the tone
    // differs and not on every sync.
    if (tone != tone_) {
      tone_ = tone;
      styleStatus();
    }
  }

 protected:
  // onTap_ comes last: it leads out of the panel, and nothing here uses the tile after it.
  void mouseReleaseEvent(QMouseEvent* event) override {
    QFrame::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton && onTap_) onTap_();
  }
  void keyPressEvent(QKeyEvent* event) override {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space) {
      if (onTap_) onTap_();
      // Returns without calling the base class, so the event stays accepted and the key doesn't
      // travel on to the parent widgets. Other keys go to QFrame.
      return;
    }
    QFrame::keyPressEvent(event);
  }

 private:
  // Text in the tone's colour on the same colour at 10% opacity. HexArgb keeps the alpha in the
  // string; the default name format would drop it and give a solid background.
  void styleStatus() {
    status_->setStyleSheet(QStringLiteral("QLabel { color: %1; background: %2; border-radius: 8px; padding: 2px 8px; }")
                               .arg(vpColor(status_, tone_).name(QColor::HexArgb),
                                    vpAlpha(vpColor(status_, tone_), 0.10).name(QColor::HexArgb)));
  }

  std::function<void()> onTap_;
  VoiceProductionChapter chapter_;
  // The tone last used for status_, kept so that a theme change can restyle the label without a
  // new chapter.
  VpTone tone_ = VpTone::neutral;
  QLabel* badge_ = nullptr;
  core::widgets::ElidedText* title_ = nullptr;
  core::widgets::ElidedText* chars_ = nullptr;
  core::widgets::ElidedText* lines_ = nullptr;
  core::widgets::ElidedText* synthesized_ = nullptr;
  QLabel* status_ = nullptr;
};

// A chapter of the list: the divider above it (none above the first) and its tile.
class ChapterRow final : public QWidget {
 public:
  // The divider is part of the row, so it comes, moves and goes with its chapter when the list is
  // synced.
  ChapterRow(std::function<void()> onTap, QWidget* parent) : QWidget(parent) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(Insets::none);
    column->setSpacing(Spacing::none);
    divider_ = core::widgets::hairline(this, QStringLiteral("vp_divider"));
    divider_->setObjectName(QStringLiteral("voice_chapter_divider"));
    column->addWidget(divider_);
    tile_ = new ChapterTile(std::move(onTap), this);
    column->addWidget(tile_);
  }
  // first depends on the row's place and not on its chapter, so it is passed anew on each sync:
  // when the first chapter is removed, the next row has to lose its divider.
  void show(const VoiceProductionChapter& chapter, bool first) {
    divider_->setVisible(!first);
    tile_->show(chapter);
  }

 private:
  QWidget* divider_ = nullptr;
  ChapterTile* tile_ = nullptr;
};

namespace {

// A project counts as manual when it has no source file name. Without a settled value, so while
// loading, after an error or with no project, the answer is false and the add buttons stay hidden.
// The hasValue test has to come first, as requireValue needs a value.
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
  column->setContentsMargins(Insets::none);
  body_->setFrameShape(QFrame::NoFrame);
  // Lets the content grow to the height of the viewport, which the stretches in the views need to
  // place their texts.
  body_->setWidgetResizable(true);
  body_->viewport()->setAutoFillBackground(false);
  column->addWidget(body_);
  // Has to run before the first updateView, which uses the views and rows_ without checking for
  // null.
  buildBody();
}

// Defined here, where ChapterRow is a complete type, for the destruction of rows_.
ChapterListPanel::~ChapterListPanel() = default;

// Puts the four views into one column, each with stretch 1. A hidden widget takes no room in a
// layout, so the one that updateView shows fills the whole height.
void ChapterListPanel::buildBody() {
  QPointer<ChapterListPanel> self(this);
  auto* content = new QWidget(body_);
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(Spacing::xl, Spacing::lg, Spacing::xl, Spacing::xl);
  column->setSpacing(Spacing::none);
  // Makes the same button for two places, filled in the empty view and outlined below the list;
  // both start addChapter. The task isn't awaited: addChapter watches over the panel's lifetime
  // itself.
  const auto addButton = [this, self](QWidget* parent, const char* variant) {
    auto* add = core::widgets::themedPushButton(parent, QStringLiteral("voice_chapter_add"), QString(),
                                                QStringLiteral("add"), variant);
    followVpText(add, "novel.add_chapter", "添加章节");
    connect(add, &QPushButton::clicked, this, [self] {
      if (self) (void)self->addChapter();
    });
    return add;
  };

  loading_ = new QWidget(content);
  auto* loadingColumn = new QVBoxLayout(loading_);
  loadingColumn->setContentsMargins(Insets::none);
  loadingColumn->addStretch(1);
  loadingColumn->addWidget(new core::widgets::ProgressRing(28, false, loading_), 0, Qt::AlignHCenter);
  loadingColumn->addStretch(1);
  column->addWidget(loading_, 1);

  error_ = new QWidget(content);
  auto* errorColumn = new QVBoxLayout(error_);
  errorColumn->setContentsMargins(Insets::none);
  errorColumn->setSpacing(Spacing::none);
  errorColumn->addStretch(1);
  errorText_ = vpText(error_, QString(), core::theme::TextRole::bodyMedium, VpTone::textSecondary, 0);
  errorText_->setAlignment(Qt::AlignHCenter);
  errorColumn->addWidget(errorText_);
  auto* retry = core::widgets::themedPushButton(error_, QStringLiteral("voice_chapter_retry"), QString(),
                                                QStringLiteral("refresh"), "tonal");
  followVpText(retry, "common.retry", "重试");
  connect(retry, &QPushButton::clicked, this, [self] {
    // Loads the same project again; without a scope a click does nothing.
    if (auto* s = self ? self->scope() : nullptr) (void)s->read(chapterListProvider.notifier()).load(self->projectId_);
  });
  errorColumn->addSpacing(12);
  errorColumn->addWidget(retry, 0, Qt::AlignHCenter);
  errorColumn->addStretch(1);
  column->addWidget(error_, 1);

  empty_ = new QWidget(content);
  auto* emptyColumn = new QVBoxLayout(empty_);
  emptyColumn->setContentsMargins(Insets::none);
  emptyColumn->setSpacing(Spacing::none);
  emptyColumn->addStretch(1);
  emptyColumn->addWidget(vpIcon(empty_, QStringLiteral("article"), 64, VpTone::textMuted), 0, Qt::AlignHCenter);
  emptyText_ = vpText(empty_, QString(), core::theme::TextRole::titleMedium, VpTone::textSecondary);
  emptyText_->setAlignment(Qt::AlignHCenter);
  emptyColumn->addWidget(emptyText_);
  emptyHint_ = vpText(empty_, QString(), core::theme::TextRole::bodyMedium, VpTone::textMuted, 2);
  emptyHint_->setObjectName(QStringLiteral("voice_chapter_empty_hint"));
  emptyHint_->setAlignment(Qt::AlignHCenter);
  emptyColumn->addWidget(emptyHint_);
  // A wrapper that holds the gap above the button as well, so hiding it for projects that aren't
  // manual takes the gap away too. listAdd_ works the same way.
  emptyAdd_ = new QWidget(empty_);
  auto* emptyAddColumn = new QVBoxLayout(emptyAdd_);
  emptyAddColumn->setContentsMargins(Spacing::none, Spacing::lg, Spacing::none, Spacing::none);
  emptyAddColumn->addWidget(addButton(emptyAdd_, "filled"), 0, Qt::AlignHCenter);
  emptyColumn->addWidget(emptyAdd_);
  // One part of the free height above and two below, so the texts stand above the middle. The
  // loading and error views have equal parts and are centred.
  emptyColumn->addStretch(2);
  column->addWidget(empty_, 1);

  list_ = new QWidget(content);
  auto* listColumn = new QVBoxLayout(list_);
  listColumn->setContentsMargins(Insets::none);
  listColumn->setSpacing(Spacing::none);
  auto* rows = new QVBoxLayout;
  rows->setSpacing(Spacing::none);
  listColumn->addLayout(rows);
  // Gets an inner layout of its own, so that syncing the rows leaves the add button and the
  // stretch below them untouched.
  rows_ = std::make_unique<core::widgets::KeyedRowList<ChapterRow>>(rows);
  listAdd_ = new QWidget(list_);
  auto* listAddColumn = new QVBoxLayout(listAdd_);
  listAddColumn->setContentsMargins(Spacing::none, Spacing::lg, Spacing::none, Spacing::none);
  auto* add = addButton(listAdd_, "outlined");
  add->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  listAddColumn->addWidget(add);
  listColumn->addWidget(listAdd_);
  listColumn->addStretch(1);
  column->addWidget(list_, 1);
  body_->setWidget(content);
}

// Looks the chapter up at the time of the tap, so onOpen_ gets the data of the latest sync and not
// what the row was made with. An id that is no longer in the list does nothing.
void ChapterListPanel::openChapter(const QString& chapterId) {
  for (const auto& chapter : chapters_) {
    if (chapter.id == chapterId) {
      if (onOpen_) onOpen_(chapter);
      return;
    }
  }
}

// Runs again when the language, the chapter list or the selected project changes. The four
// conditions exclude each other, so exactly one view is visible: the list whenever there are
// chapters, otherwise loading, then error, then empty.
void ChapterListPanel::updateView() {
  (void)watch(core::i18n::effectiveI18nProvider);
  const auto state = watch(chapterListProvider);
  const auto project = watch(selectedProjectProvider);
  const bool manual = chapterProjectIsManual(project);
  // Loading and failure count while there are no chapters. During a reload the rows stay on
  // screen, and if it fails the old rows stay too, without the error view.
  const bool loading = state.isLoading && state.chapters.isEmpty();
  const bool failed = !loading && state.error && state.chapters.isEmpty();
  const bool empty = !loading && !failed && state.chapters.isEmpty();
  loading_->setVisible(loading);
  error_->setVisible(failed);
  // The stored exception is preferred because its text can be translated; the plain error string
  // is the fallback, and failed guarantees that it is set.
  if (failed) errorText_->setText(state.failure ? vpFailureText(this, state.failure) : *state.error);
  empty_->setVisible(empty);
  // Set on every run and not in buildBody, because these texts change with the language and the
  // hint also depends on manual.
  emptyText_->setText(vpTr(this, "novel.no_chapters", "暂无章节"));
  emptyHint_->setText(manual ? vpTr(this, "novel.add_chapter_hint_manual", "点击下方按钮添加章节")
                             : vpTr(this, "novel.add_chapter_hint_auto", "请先进行章节拆分"));
  emptyAdd_->setVisible(manual);
  list_->setVisible(!state.chapters.isEmpty());
  listAdd_->setVisible(manual);
  chapters_ = state.chapters;
  QPointer<ChapterListPanel> self(this);
  // Counts the rows as they are updated, so sync has to visit them in list order: the row that
  // meets index 0 is shown without a divider.
  int index = 0;
  rows_->sync(
      state.chapters, [](const VoiceProductionChapter& c) { return c.id; },
      [self](const VoiceProductionChapter& c) {
        // The row outlives many syncs while its chapter changes, so its callback keeps the id and
        // not the chapter.
        const QString id = c.id;
        return new ChapterRow([self, id] { if (self) self->openChapter(id); }, nullptr);
      },
      [&index](ChapterRow& row, const VoiceProductionChapter& c) { row.show(c, index++ == 0); });
}

// Asks for a title, creates the chapter and has the list loaded again. The panel can be destroyed
// during either wait, so self is tested after the dialog and before an error is reported.
QCoro::Task<void> ChapterListPanel::addChapter() {
  QPointer<ChapterListPanel> self(this);
  auto* field = new core::widgets::AppTextField;
  field->setKey(QStringLiteral("voice_chapter_title_field"));
  field->setLabel(vpTr(this, "novel.chapter_title", "章节标题"));
  field->setPlaceholder(vpTr(this, "novel.chapter_title_hint", "留空则自动命名（如：第2章）"));
  auto* cancel = core::widgets::themedPushButton(nullptr, QStringLiteral("voice_chapter_add_cancel"),
                                                 vpTr(this, "common.cancel", "取消"), {}, "text");
  core::widgets::setDialogActionRole(cancel, core::widgets::DialogActionRole::cancel);
  auto* confirm = core::widgets::themedPushButton(nullptr, QStringLiteral("voice_chapter_add_confirm"),
                                                  vpTr(this, "common.add", "添加"), {}, "filled");
  const QString title = vpTr(this, "novel.add_chapter", "添加章节");
  core::widgets::ResponsiveDialog::Options options;
  options.title = core::widgets::dialogTitleRow(QStringLiteral("post_add"), title);
  options.content = field;
  options.actions = {cancel, confirm};
  options.semanticLabel = title;
  auto* dialog = new core::widgets::ResponsiveDialog(this, std::move(options));
  dialog->setObjectName(QStringLiteral("voice_add_chapter_dialog"));
  // The dialog deletes itself, and the field with it, when it closes, so the title has to be read
  // before that.
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  core::widgets::shareScope(dialog, this);
  // Shared between this coroutine and the confirm handlers. Confirming with an empty field stores
  // an empty string, while cancelling or closing stores nothing; the test after the wait relies on
  // that difference, since an empty title is allowed and leads to an automatic name.
  auto result = std::make_shared<std::optional<QString>>();
  const auto take = [dialog, field, result] {
    *result = field->text();
    dialog->done(core::widgets::AppDialog::kConfirmed);
  };
  connect(cancel, &QPushButton::clicked, dialog, [dialog] { dialog->reject(); });
  connect(confirm, &QPushButton::clicked, dialog, take);
  // In a QDialog, Enter in a field can also press the default button. Enter is kept in the field
  // here and reaches take through returnPressed.
  core::widgets::keepEnterInField(field->lineEdit());
  connect(field, &core::widgets::AppTextField::returnPressed, dialog, take);
  // open returns at once, so the app keeps running; the coroutine waits on the line after the
  // focus is set.
  dialog->open();
  field->lineEdit()->setFocus(Qt::OtherFocusReason);
  (void)co_await core::widgets::dialogFinished(dialog);
  if (!self || !*result) co_return;
  auto* s = self->scope();
  if (s == nullptr) co_return;
  auto* gateway = s->read(voiceProductionGatewayProvider);
  // A copy in the coroutine's own frame, because the reload after the next wait needs the id
  // without going through the panel.
  const QString projectId = projectId_;
  try {
    (void)co_await gateway->createChapter(projectId, **result);
  } catch (...) {
    // Kept so that vpFailureText can turn it into a message. If the panel has gone in the
    // meantime, nothing is reported, and in both cases the list isn't reloaded.
    const auto failure = std::current_exception();
    if (self) {
      if (auto* feedback = vpFeedback(self)) {
        feedback->error(core::feedback::AppFeedbackMessageForm::namesDiagnosticId,
                        vpTr(self, "novel.add_failed", "添加失败: {error}", {{"error", vpFailureText(self, failure)}}));
      }
    }
    co_return;
  }
  (void)s->read(chapterListProvider.notifier()).load(projectId);
  // The project is read anew as well, so what the app shows of it takes the new chapter into
  // account; updateView runs again through its watch.
  s->invalidate(selectedProjectProvider);
}

}  // namespace features::voice_production
