/*
 * Builds the panel that lists the review queue, the tiles in it and the dialog where one item is
 * approved or rejected. The panel's updateView watches the queue's provider and shows a skeleton,
 * a failure body or the list. A tile click and a review id handed to the panel both end in
 * openReview, the id only after its item has been fetched. Fetching, refreshing and voting all go
 * through one notifier, looked up from a widget's state scope at the moment of use. The coroutines
 * written here may outlive the widgets that start them, so they hold QPointers and test them after
 * each wait.
 */
#include "features/classifier_manager/presentation/widgets/review_widgets.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>

#include "core/async/frame.h"
#include "core/feedback/caught_failure.h"
#include "core/async/clock.h"
#include "core/feedback/app_feedback_listener.h"
#include "core/i18n/i18n_providers.h"
#include "core/services/public_failure.h"
#include "core/theme/spacing.h"
#include "core/theme/theme_context.h"
#include "core/widgets/dialog_safety.h"
#include "core/widgets/keyed_rows.h"
#include "core/widgets/plain_text.h"
#include "core/widgets/responsive_dialog.h"
#include "core/widgets/wrap_layout.h"
#include "features/account/identity/domain/profile_space_controller.h"
#include "features/classifier_manager/presentation/providers/classifier_providers.h"
#include "features/classifier_manager/presentation/widgets/classifier_ui.h"

using core::theme::Insets;
using core::theme::Spacing;

namespace features::classifier_manager {

namespace {

using core::theme::TextRole;
using core::theme::ThemeContextX;
using core::theme::toQColor;

// Takes the widget rather than returning a fixed colour, so that it can itself be passed to
// pageIcon, pageTint and the failure body as their colour function.
QColor reviewHint(const QWidget* w) { return toQColor(ThemeContextX::semantic(w).textMuted); }

// A small icon and its text in the hint colour.
QWidget* reviewMeta(const QString& icon, const QString& text, QWidget* parent) {
  auto* box = new QWidget(parent);
  auto* row = new QHBoxLayout(box);
  row->setContentsMargins(Insets::none);
  row->setSpacing(3);
  row->addWidget(pageIcon(icon, 14, reviewHint, box));
  auto* label = pageLabel(text, TextRole::bodySmall, box);
  pageTint(label, reviewHint);
  row->addWidget(label);
  return box;
}

// Null when no state scope is found for the widget, and callers have to test for it: the refresh
// button then does nothing, openInitial ends, and vote returns before it has disabled its buttons.
ReviewItemsNotifier* reviewNotifier(const QWidget* w) {
  auto* scope = core::state::findScope(w);
  return scope != nullptr ? &scope->read(reviewItemsProvider.notifier()) : nullptr;
}

}  // namespace

QString reviewTimeText(const QDateTime& time) {
  // The point in time's own fields, not converted: a sent time reads in UTC.
  const QDate d = time.date();
  const QTime t = time.time();
  // Chained arg calls fill the lowest marker still left, so the values must come in the order
  // year, month, day, hour, minute. The last four are padded to two digits (9 and 7 give 09:07),
  // the year is written as it is.
  return QStringLiteral("%1-%2-%3 %4:%5")
      .arg(d.year())
      .arg(d.month(), 2, 10, QLatin1Char('0'))
      .arg(d.day(), 2, 10, QLatin1Char('0'))
      .arg(t.hour(), 2, 10, QLatin1Char('0'))
      .arg(t.minute(), 2, 10, QLatin1Char('0'));
}

// One review's tile: made once per review id, shown anew on every change of the queue; a click
// opens the item it shows now.
class ReviewTile final : public QWidget {
 public:
  // Lays out the tile with empty texts and a default item; show() has to follow before the tile is
  // of use, which the panel's sync takes care of.
  ReviewTile(std::function<void(const ReviewItem&)> onOpen, QWidget* parent) : QWidget(parent), onOpen_(std::move(onOpen)) {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(Insets::none);
    card_ = new PageCard(this, true);
    outer->addWidget(card_);
    auto* row = new QHBoxLayout(card_);
    row->setContentsMargins(Insets::symmetric(Spacing::lg, Spacing::mdPlus));
    row->setSpacing(Spacing::lg);
    auto* avatar = new PageCard(card_, false,
                                [](const QWidget* w) { return toQColor(ThemeContextX::scheme(w).primaryContainer); },
                                [](const QWidget* w) { return toQColor(ThemeContextX::scheme(w).primaryContainer); });
    avatar->setFixedSize(40, 40);
    auto* avatarLayout = new QVBoxLayout(avatar);
    avatarLayout->setContentsMargins(Insets::none);
    avatarLayout->addWidget(pageIcon(QStringLiteral("rate_review"), 20,
                                     [](const QWidget* w) { return toQColor(ThemeContextX::scheme(w).onPrimaryContainer); },
                                     avatar),
                            0, Qt::AlignCenter);
    row->addWidget(avatar);
    auto* text = new QVBoxLayout;
    text->setSpacing(Spacing::xs);
    heading_ = pageLabel(QString(), TextRole::titleSmall, card_);
    // The heading comes from item data. QLabel would by default guess whether a text is rich, so
    // the format is fixed to show angle brackets as plain characters.
    heading_->setTextFormat(Qt::PlainText);
    text->addWidget(heading_);
    auto* metas = new QWidget(card_);
    auto* wrap = new core::widgets::WrapLayout(metas, 12, 4);
    wrap->setContentsMargins(Insets::none);
    // Returns the text label of the new box, which show() later fills. findChildren lists children
    // in the order they were added and reviewMeta makes the icon first, so the last label is the
    // text; a label added after it in reviewMeta would be picked instead.
    const auto meta = [metas, wrap](const QString& icon) {
      auto* box = reviewMeta(icon, QString(), metas);
      wrap->addWidget(box);
      return box->findChildren<QLabel*>().constLast();
    };
    submitter_ = meta(QStringLiteral("person"));
    model_ = meta(QStringLiteral("memory"));
    samples_ = meta(QStringLiteral("notes"));
    text->addWidget(metas);
    // The stretch gives the texts all spare width and so keeps the chevron at the right edge.
    row->addLayout(text, 1);
    row->addWidget(pageIcon(QStringLiteral("chevron_right"), 20, reviewHint, card_));
    connect(card_, &PageCard::clicked, this, [this] { onOpen_(item_); });
  }

  // May run many times on one tile. The item is replaced as a whole first, then each name or text
  // is written only if it differs, so an unchanged review leaves its labels alone.
  void show(const ReviewItem& item) {
    item_ = item;
    const QString name = QStringLiteral("classifier_review_tile_") + item.reviewId;
    if (card_->objectName() != name) card_->setObjectName(name);
    // A review without a label to display is headed by its id, and the accessible name follows the
    // same choice, so the card is not left nameless as long as the id has text.
    const QString title = item.labelDisplay().isEmpty() ? item.reviewId : item.labelDisplay();
    if (card_->accessibleName() != title) card_->setAccessibleName(title);
    setTextIfChanged(heading_, title);
    setTextIfChanged(submitter_, item.submitterName);
    setTextIfChanged(model_, item.embeddingModel.title());
    // Translated again at each call, since the count sits inside the sentence: three sample texts
    // give "3 条示例" in the fallback wording.
    setTextIfChanged(samples_, ctext(this, "classifier.sampleCount", "{count} 条示例",
                                     {{QStringLiteral("count"), static_cast<int>(item.sampleTexts.size())}}));
  }

 private:
  static void setTextIfChanged(QLabel* label, const QString& text) {
    if (label->text() != text) core::widgets::setPlainText(label, text);
  }

  std::function<void(const ReviewItem&)> onOpen_;
  ReviewItem item_;
  PageCard* card_ = nullptr;
  QLabel* heading_ = nullptr;
  QLabel* submitter_ = nullptr;
  QLabel* model_ = nullptr;
  QLabel* samples_ = nullptr;
};

// Builds the whole structure once, with the list and the empty view hidden; updateView decides
// what is seen. The review id is only stored here and is acted on from updateView.
ReviewItemPanel::ReviewItemPanel(std::optional<QString> reviewId, QWidget* parent)
    : ConsumerWidget(parent), reviewId_(std::move(reviewId)) {
  setObjectName(QStringLiteral("classifier_review_panel"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(Insets::none);
  state_.emplace(this);
  column->addWidget(state_->holder());
  list_ = new QScrollArea(this);
  list_->setObjectName(QStringLiteral("classifier_review_list"));
  list_->setFrameShape(QFrame::NoFrame);
  list_->setWidgetResizable(true);
  // Has no parent until setWidget below hands it to the scroll area, which then owns it along with
  // everything inside.
  auto* holder = new QWidget;
  auto* rows = new QVBoxLayout(holder);
  rows->setContentsMargins(Insets::symmetric(Spacing::xl, Spacing::lg));
  rows->setSpacing(Spacing::md);
  auto* bar = new QHBoxLayout;
  bar->addStretch(1);
  refresh_ = pageIconButton(QStringLiteral("refresh"), QString(), holder);
  refresh_->setObjectName(QStringLiteral("classifier_review_refresh"));
  connect(refresh_, &QAbstractButton::clicked, this, [this] {
    if (auto* n = reviewNotifier(this)) {
      auto task = n->refresh();
      (void)task;
    }
  });
  bar->addWidget(refresh_);
  rows->addLayout(bar);
  empty_ = new QWidget(holder);
  auto* emptyColumn = new QVBoxLayout(empty_);
  emptyColumn->setContentsMargins(Insets::none);
  // Stretch 1 above and 2 below set the empty message a little high: of 300 spare pixels, 100 go
  // over the icon and 200 under the hint.
  emptyColumn->addStretch(1);
  emptyColumn->addWidget(pageIcon(QStringLiteral("rate_review"), 56, reviewHint, empty_), 0, Qt::AlignHCenter);
  emptyTitle_ = pageLabel(QString(), TextRole::titleSmall, empty_);
  emptyTitle_->setAlignment(Qt::AlignCenter);
  emptyColumn->addWidget(emptyTitle_);
  emptyHint_ = pageLabel(QString(), TextRole::bodySmall, empty_, "muted", true);
  emptyHint_->setAlignment(Qt::AlignCenter);
  emptyColumn->addWidget(emptyHint_);
  emptyColumn->addStretch(2);
  empty_->hide();
  rows->addWidget(empty_, 1);
  tiles_.emplace(rows);
  rows->addStretch(1);
  list_->setWidget(holder);
  list_->hide();
  column->addWidget(list_, 1);
}

// An equal id returns at once. Going to no id stores that and opens nothing, but openedReviewId_
// is kept, so giving the same id again afterwards does not open the dialog a second time.
void ReviewItemPanel::setReviewId(std::optional<QString> reviewId) {
  if (reviewId == reviewId_) {
    return;
  }
  reviewId_ = std::move(reviewId);
  maybeOpenInitialReview();
}

// Called from each updateView as well as from setReviewId, so it must be cheap and repeatable. The
// trimmed id is compared with the last one opened: after "r1", the id " r1 " opens nothing, while
// "r2" does.
void ReviewItemPanel::maybeOpenInitialReview() {
  if (!reviewId_) {
    return;
  }
  const QString id = reviewId_->trimmed();
  if (id.isEmpty() || openedReviewId_ == id) {
    return;
  }
  // Marked before the timer is set, not after the fetch, so that updates arriving in between do
  // not schedule the same review again.
  openedReviewId_ = id;
  QPointer<ReviewItemPanel> self(this);
  // The zero delay takes the opening out of the running updateView, which should not itself start
  // a fetch that ends in a dialog.
  core::async::singleShot(core::async::Duration(0), this, [self, id] {
    if (self) {
      auto task = self->openInitial(id);
      (void)task;
    }
  });
}

// The id is taken by value because a coroutine keeps its parameters in its frame; a reference
// could dangle once the caller has returned. After a failure the id stays marked as opened, so
// later updates do not fetch it again.
QCoro::Task<> ReviewItemPanel::openInitial(QString id) {
  QPointer<ReviewItemPanel> self(this);
  auto* notifier = reviewNotifier(this);
  if (notifier == nullptr) {
    co_return;
  }
  try {
    const ReviewItem item = co_await notifier->getById(id);
    // The panel may have been destroyed during the wait, and openReview needs it as the dialog's
    // context.
    if (!self) {
      co_return;
    }
    openReview(item);
  } catch (...) {
    // Without the panel there is nowhere to show the message, so the failure ends here in silence.
    if (self) {
      core::feedback::showFailure(
          self, core::feedback::publicFailureTold(
                    std::current_exception(), ctext(self, "review.load_failed", "审核条目读取失败：{error}",
                                                    {{QStringLiteral("error"), classifierFailureText(std::current_exception())}})));
    }
  }
}

void ReviewItemPanel::openReview(const ReviewItem& item) { showReviewDetailDialog(this, item); }

// Runs again whenever a watched provider changes. The language is watched for its effect alone:
// its value is dropped, but a change of language brings the texts below up to date.
void ReviewItemPanel::updateView() {
  maybeOpenInitialReview();
  (void)watch(core::i18n::effectiveI18nProvider);
  const auto items = watch(reviewItemsProvider);
  const QString space = watch(features::identity::activeSpaceIdProvider);
  // An error wins over a value still held, so a failed refresh replaces the list with the failure
  // body. Loading is chosen only with neither value nor error; a value without an error gives no
  // kind, which means the list.
  const std::optional<Kind> kind = !items.hasValue() && !items.hasError() ? std::optional(Kind::loading)
                                   : items.hasError()                     ? std::optional(Kind::failed)
                                                                          : std::nullopt;
  // The skeleton and the failure are a change of structure: made when their kind comes.
  (void)state_->show(kind, [this, &items, &space](Kind shown, QWidget*) -> QWidget* {
    if (shown == Kind::loading) return classifierSkeleton();
    QPointer<ReviewItemPanel> self(this);
    return classifierFailureBody(
        this, items.error()->exception, space,
        {QStringLiteral("cloud_off"), ctext(this, "review.list_failed", "审核条目读取失败"), nullptr, reviewHint,
         QStringLiteral("classifier_review_error"), QStringLiteral("classifier_review_retry")},
        core::async::bindFrame(
            [](auto self) -> QCoro::Task<void> {
              if (auto* n = self ? reviewNotifier(self) : nullptr) {
                co_await n->refresh();
              }
            },
            self));
  });
  list_->setVisible(!kind);
  // Past this point there is no error and a value is present, which requireValue below depends on.
  if (kind) return;
  const QString refresh = ctext(this, "review.refresh", "刷新");
  // The accessible name doubles as the record of the last text set, so the tooltip is rewritten
  // only when the wording has changed.
  if (refresh_->accessibleName() != refresh) {
    core::widgets::setPlainToolTip(refresh_, refresh);
    refresh_->setAccessibleName(refresh);
  }
  const auto& shown = items.requireValue();
  empty_->setVisible(shown.isEmpty());
  if (shown.isEmpty()) {
    core::widgets::setPlainText(emptyTitle_, ctext(this, "review.empty_title", "暂无审核条目"));
    core::widgets::setPlainText(emptyHint_, ctext(this, "review.empty_hint",
                                                  "新的共享分类审核会通过通知提醒，打开页面后按需拉取详情。"));
  }
  QPointer<ReviewItemPanel> self(this);
  const auto onOpen = [self](const ReviewItem& item) {
    if (self) self->openReview(item);
  };
  // Keyed by review id, so a tile belongs to a review and not to a position. The factory refers to
  // the local onOpen, which is enough while sync runs; each tile stores its own copy, and that
  // copy checks that the panel still exists. An empty queue is synced too.
  tiles_->sync(
      shown, [](const ReviewItem& item) { return item.reviewId; },
      [&onOpen](const ReviewItem&) { return new ReviewTile(onOpen, nullptr); },
      [](ReviewTile& tile, const ReviewItem& item) { tile.show(item); });
}

// The context is kept as a plain pointer and used again in vote() and showDecided(), so it has to
// outlive this widget. It serves the translations, the notifier lookup and the success message.
// The texts are read once: an open dialog does not follow later changes of the queue or the
// language.
ReviewDetailContent::ReviewDetailContent(ReviewItem item, QWidget* context, QWidget* parent)
    : QWidget(parent), item_(std::move(item)), context_(context) {
  setObjectName(QStringLiteral("classifier_review_detail"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(Insets::none);
  column->setSpacing(Spacing::mdPlus);
  // The fixed caption width lines all values up at one left edge, and the top alignment keeps a
  // caption beside the first line when the chips wrap.
  const auto row = [this, column](const QString& caption, QWidget* value) {
    auto* line = new QHBoxLayout;
    line->setSpacing(Spacing::md);
    auto* label = pageLabel(caption, TextRole::bodySmall, this, "muted");
    label->setFixedWidth(80);
    line->addWidget(label, 0, Qt::AlignTop);
    line->addWidget(value, 1);
    column->addLayout(line);
  };
  row(ctext(context, "review.submitter", "Submitter"), pageLabel(item_.submitterName, TextRole::bodyMedium, this));
  auto* chips = new QWidget(this);
  auto* wrap = new core::widgets::WrapLayout(chips, 6, 4);
  wrap->setContentsMargins(Insets::none);
  for (const auto& label : item_.labels) {
    // plain-text-ok: PageChip sets its text as plain text
    wrap->addWidget(new PageChip(label.displayPath(),
                                       [](const QWidget* w) { return toQColor(ThemeContextX::scheme(w).primaryContainer); },
                                       [](const QWidget* w) { return toQColor(ThemeContextX::scheme(w).onPrimaryContainer); },
                                       chips));
  }
  row(ctext(context, "review.label", "Category"), chips);
  row(ctext(context, "review.embeddingModel", "Model"), pageLabel(item_.embeddingModel.title(), TextRole::bodyMedium, this));
  auto* when = pageLabel(reviewTimeText(item_.createdAt), TextRole::bodyMedium, this);
  when->setObjectName(QStringLiteral("classifier_review_time"));
  row(ctext(context, "review.submitTime", "Submitted"), when);
  column->addWidget(core::widgets::pageDivider(this));
  column->addWidget(pageLabel(ctext(context, "review.sampleTexts", "Sample Texts"), TextRole::titleSmall, this));
  for (const auto& text : item_.sampleTexts) {
    auto* box = new PageCard(this);
    auto* boxLayout = new QVBoxLayout(box);
    boxLayout->setContentsMargins(Insets::symmetric(Spacing::lg, Spacing::md));
    boxLayout->addWidget(pageLabel(text, TextRole::bodyMedium, box, nullptr, true));
    column->addWidget(box);
  }
  // The buttons and the result label are made without a parent and are not put in this column;
  // showReviewDetailDialog passes them on as the dialog's actions. The result and the close button
  // start hidden and replace the other two once a vote has succeeded.
  reject_ = pageButton(ctext(context, "review.reject", "Reject"), "text", nullptr);
  reject_->setObjectName(QStringLiteral("classifier_review_reject"));
  core::widgets::setDialogActionRole(reject_, core::widgets::DialogActionRole::destructive);
  approve_ = pageButton(ctext(context, "review.approve", "Approve"), "filled", nullptr);
  approve_->setObjectName(QStringLiteral("classifier_review_approve"));
  core::widgets::setDialogActionRole(approve_, core::widgets::DialogActionRole::approve);
  result_ = pageLabel(QString(), TextRole::labelLarge, nullptr);
  result_->setObjectName(QStringLiteral("classifier_review_result"));
  result_->hide();
  close_ = pageButton(ctext(context, "common.close", "关闭"), "filled", nullptr);
  close_->setObjectName(QStringLiteral("classifier_review_close"));
  close_->hide();
  connect(reject_, &QPushButton::clicked, this, [this] { vote(false); });
  connect(approve_, &QPushButton::clicked, this, [this] { vote(true); });
}

// Sends one vote at a time. The buttons are locked, the notifier is awaited in a coroutine, and
// then either the buttons come back for another try or showDecided closes the matter.
void ReviewDetailContent::vote(bool approve) {
  auto* notifier = reviewNotifier(context_);
  if (notifier == nullptr || voting_) {
    return;
  }
  // Set before the coroutine starts, so that a second call during the wait returns above whatever
  // the state of the buttons.
  voting_ = true;
  reject_->setEnabled(false);
  approve_->setEnabled(false);
  approve_->setText(QStringLiteral("…"));
  QPointer<ReviewDetailContent> self(this);
  QPointer<QWidget> context(context_);
  // Captures nothing on purpose: this closure is a local that is gone when vote() returns, while
  // the coroutine may still be waiting. What it needs, the item included, is passed by value into
  // its frame.
  auto run = [](QPointer<ReviewDetailContent> self, QPointer<QWidget> context, ReviewItemsNotifier* notifier,
                ReviewItem item, bool approve) -> QCoro::Task<> {
    try {
      co_await notifier->vote(approve, item);
    } catch (...) {
      // Undoes each step taken before the call, the flag, both buttons and the approve text, so
      // that the user can vote again.
      if (self) {
        self->voting_ = false;
        self->reject_->setEnabled(true);
        self->approve_->setEnabled(true);
        self->approve_->setText(ctext(self->context_, "review.approve", "Approve"));
        // Whatever the failure, refused or not reached, the user is asked to retry.
        core::feedback::showError(self, ctext(self->context_, "review.voteFailed", "Operation failed, please retry"));
      }
      co_return;
    }
    // Tested apart from the content, because the vote has counted even if the dialog was closed
    // during the wait; the message then still appears over the widget that opened it.
    if (context) {
      core::feedback::showSuccess(context, approve ? ctext(context, "review.approved", "Approved")
                                                   : ctext(context, "review.rejected", "Rejected"));
    }
    if (self) {
      self->voting_ = false;
      self->showDecided(approve);
    }
  };
  auto task = run(self, context, notifier, item_, approve);
  (void)task;
}

// Swaps the two vote buttons for the outcome and a close button. The dialog stays open until the
// user closes it, and with both vote buttons hidden no further vote can be clicked.
void ReviewDetailContent::showDecided(bool approve) {
  reject_->hide();
  approve_->hide();
  core::widgets::setPlainText(result_, approve ? ctext(context_, "review.approved", "Approved")
                                               : ctext(context_, "review.rejected", "Rejected"));
  // The decision is captured by value, as the colour function may be called after this method has
  // returned.
  pageTint(result_, [approve](const QWidget* w) {
    const auto& s = ThemeContextX::statusVisual(w);
    return toQColor(approve ? s.success : s.error);
  });
  result_->show();
  close_->show();
}

// Hands over the hidden result label and close button from the start, so that showDecided only has
// to switch visibility.
void showReviewDetailDialog(QWidget* context, const ReviewItem& item) {
  auto* content = new ReviewDetailContent(item, context);
  auto* dialog = openPageDialog(context, ctext(context, "review.title", "Classification Review"), content,
                                      {content->resultLabel(), content->rejectButton(), content->approveButton(),
                                       content->closeButton()},
                                      QStringLiteral("classifier_review_dialog"), true, true, QStringLiteral("rate_review"));
  // Connected here because the content does not know its dialog. With the dialog as the receiver,
  // the connection ends when the dialog is destroyed.
  QObject::connect(content->closeButton(), &QPushButton::clicked, dialog, [dialog] { dialog->done(0); });
}

}  // namespace features::classifier_manager
