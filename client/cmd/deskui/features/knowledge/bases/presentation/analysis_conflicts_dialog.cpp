/*
 * Shows the analysis conflicts of one knowledge base in a dialog and sends the user's decision on
 * a candidate. The content widget makes its loading, error, empty and list views once; updateView
 * watches the conflicts provider and the language, fills the view that fits and shows it alone.
 * Each conflict is a keyed row whose tile is built by conflictTile, and the tile's buttons call
 * decide. Refresh and retry only invalidate the provider, so new data comes back through
 * updateView. Provider access needs the scope that showAnalysisResultConflictsDialog shares with
 * the dialog before opening it.
 */
#include "features/knowledge/bases/presentation/analysis_conflicts_dialog.h"

#include "core/feedback/app_feedback.h"
#include "core/i18n/i18n_providers.h"
#include "core/layout/app_layout_constraints.h"
#include "core/paging/paging_failure_text.h"
#include "core/services/public_failure.h"
#include "core/theme/material_icons.h"
#include "core/theme/spacing.h"
#include "core/theme/theme_context.h"
#include "core/widgets/app_dialog.h"
#include "core/widgets/dialog_support.h"
#include "core/widgets/empty_state.h"
#include "core/widgets/keyed_rows.h"
#include "core/widgets/plain_text.h"
#include "core/widgets/progress_ring.h"
#include "core/widgets/responsive_dialog.h"
#include "core/widgets/value_slot.h"
#include "core/widgets/wrap_layout.h"
#include "features/knowledge/bases/presentation/kb_ui.h"

#include <QBoxLayout>
#include <QFrame>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>

using core::theme::Insets;
using core::theme::Spacing;

namespace features::knowledge_base {

namespace {

using core::theme::TextRole;
using core::theme::ThemeContextX;
using core::theme::toQColor;

// The fallback is read as UTF-8 because the literals hold Chinese text; keys are plain Latin-1.
QString t(const QWidget* c, const char* key, const char* fallback, const core::i18n::I18nArgs& args = {}) {
  return core::i18n::tr(c, QString::fromLatin1(key), QString::fromUtf8(fallback), args);
}

// The button has no visible text, so the tip doubles as its accessible name. iconName is kept as a
// bare pointer for later theme changes and must therefore be a string literal or live as long as
// the button.
QToolButton* iconButton(const QString& key, const char* iconName, const QString& tip, QWidget* parent) {
  auto* b = new QToolButton(parent);
  b->setObjectName(key);
  core::widgets::setPlainToolTip(b, tip);
  b->setAccessibleName(tip);
  core::theme::setVariant(b, "variant", "icon");
  // The icon is drawn in a theme colour, so it is set in the theme callback; an icon set once
  // would keep the old colour after a switch.
  core::theme::onThemeChange(b, [b, iconName] {
    b->setIcon(core::theme::MaterialIcons::icon(QString::fromLatin1(iconName), ui::onSurface(b), 20));
  });
  return b;
}

}  // namespace

QString shortHash(const QString& hash) {
  if (hash.size() <= 16) return hash;
  // A 64-character hash becomes 19 characters: 12, the three dots and 4.
  return hash.left(12) + QStringLiteral("...") + hash.right(4);
}

QString candidateModelLabel(const AnalysisResultConflictCandidate& c) {
  const QString engine = c.engine.isEmpty() ? QStringLiteral("unknown") : c.engine;  // visible-text-ok: protocol value
  const QString provider = c.provider.isEmpty() ? QStringLiteral("-") : c.provider;
  // With only modelId "m1" set, the label reads "unknown · - · m1".
  return engine + QStringLiteral(" · ") + provider + QStringLiteral(" · ") + (c.modelName.isEmpty() ? c.modelId : c.modelName);
}

QString conflictTime(const QDateTime& time) {
  // The test is on the instant, before the conversion to local time, so it doesn't depend on the
  // time zone.
  if (time.toMSecsSinceEpoch() == 0) return QStringLiteral("-");
  return time.toLocalTime().toString(QStringLiteral("MM-dd HH:mm"));
}

namespace {

// One conflict: kept while its summary (and the language) stays, made again when it changes.
class ConflictRow final : public QWidget {
 public:
  ConflictRow() : slot_(this) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(Insets::none);
    column->addWidget(slot_.holder());
  }
  core::widgets::ValueSlot<std::pair<AnalysisResultConflictSummary, int>>& slot() { return slot_; }

 private:
  // The language number is part of the value because a tile's texts are translated while it is
  // built. With the summary alone, a language change would leave the old texts standing.
  core::widgets::ValueSlot<std::pair<AnalysisResultConflictSummary, int>> slot_;
};

}  // namespace

// The dialog's states, made once: a change of the page sets them.
struct AnalysisResultConflictsDialog::Parts final {
  QWidget* loading = nullptr;
  core::widgets::EmptyState* error = nullptr;
  QPushButton* retry = nullptr;
  core::widgets::EmptyState* empty = nullptr;
  QWidget* body = nullptr;
  QLabel* total = nullptr;
  // Made in the constructor once the list's layout exists, then synced by updateView with each
  // page.
  std::unique_ptr<core::widgets::KeyedRowList<ConflictRow>> rows;
};

// Builds all views without texts; updateView sets those, so they follow the language.
AnalysisResultConflictsDialog::AnalysisResultConflictsDialog(KnowledgeBase knowledgeBase, QWidget* parent)
    : ConsumerWidget(parent), kb_(std::move(knowledgeBase)), parts_(std::make_unique<Parts>()) {
  setObjectName(QStringLiteral("kb_analysis_conflicts"));
  root_ = new QVBoxLayout(this);
  root_->setContentsMargins(Insets::none);
  auto& p = *parts_;
  p.loading = new QWidget(this);
  auto* l = new QVBoxLayout(p.loading);
  l->addStretch(1);
  l->addWidget(new core::widgets::ProgressRing(28), 0, Qt::AlignHCenter);
  l->addStretch(1);
  p.retry = new QPushButton(this);
  p.retry->setObjectName(QStringLiteral("kb-analysis-conflicts-retry"));
  ui::setButtonIcon(p.retry, QStringLiteral("refresh"), ui::primary);
  connect(p.retry, &QPushButton::clicked, this, [this] {
    // The scope is looked up at the click and may be null, in which case nothing happens. The
    // invalidation makes the watched provider load again, which leads back to updateView.
    if (auto* s = scope()) s->invalidate(analysisResultConflictsProvider(kb_.id));
  });
  p.error = new core::widgets::EmptyState(QStringLiteral("error_outline"), QString(), QString(), p.retry, this);
  p.error->setObjectName(QStringLiteral("kb-analysis-conflicts-error"));
  p.empty = new core::widgets::EmptyState(QStringLiteral("check_circle_outline"), QString(), QString(), nullptr, this);
  p.empty->setObjectName(QStringLiteral("kb-analysis-conflicts-empty"));
  p.body = new QWidget(this);
  auto* column = new QVBoxLayout(p.body);
  column->setContentsMargins(Insets::none);
  column->setSpacing(Spacing::lg);
  p.total = ui::label(QString(), TextRole::labelLarge, p.body);
  column->addWidget(p.total);
  auto* scroll = new QScrollArea(p.body);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  auto* list = new QWidget;
  auto* rows = new QVBoxLayout(list);
  rows->setContentsMargins(Spacing::none, Spacing::none, Spacing::md, Spacing::none);
  rows->setSpacing(Spacing::lg);
  p.rows = std::make_unique<core::widgets::KeyedRowList<ConflictRow>>(rows);
  // The stretch takes the spare height, so a few conflicts sit at the top instead of spreading
  // over the whole area.
  rows->addStretch(1);
  scroll->setWidget(list);
  column->addWidget(scroll, 1);
  // All views share one column and start hidden, so nothing shows until updateView picks one.
  for (QWidget* view : {p.loading, static_cast<QWidget*>(p.error), static_cast<QWidget*>(p.empty), p.body}) {
    view->hide();
    root_->addWidget(view);
  }
}

// Defined here because Parts is incomplete in the header, and unique_ptr needs the full type to
// delete it.
AnalysisResultConflictsDialog::~AnalysisResultConflictsDialog() = default;

void AnalysisResultConflictsDialog::showOnly(QWidget* shown) {
  auto& p = *parts_;
  // Must name the same views as the loop in the constructor; a view left out here would stay
  // visible next to the shown one.
  for (QWidget* view : {p.loading, static_cast<QWidget*>(p.error), static_cast<QWidget*>(p.empty), p.body}) {
    view->setVisible(view == shown);
  }
}

// Builds the whole tile for one summary: a head with hash, count and time, then a box per
// candidate with its details and three buttons. It runs again only when the row's slot gets a
// changed value, so nothing here updates an existing tile.
QWidget* AnalysisResultConflictsDialog::conflictTile(const AnalysisResultConflictSummary& summary, QWidget* holder) {
  auto* tile = new QFrame(holder);
  tile->setObjectName(QStringLiteral("kb_analysis_conflict_tile"));
  tile->setAccessibleName(summary.resultKey);
  core::theme::onThemeChange(tile, [tile] {
    // The selector by object name keeps the border on the tile itself; a bare rule would also
    // reach its child widgets.
    tile->setStyleSheet(QStringLiteral("#kb_analysis_conflict_tile { border: 1px solid %1; border-radius: 8px; }")
                            .arg(ui::css(toQColor(ThemeContextX::scheme(tile).outlineVariant))));
  });
  auto* tileColumn = new QVBoxLayout(tile);
  tileColumn->setContentsMargins(Spacing::lg, Spacing::mdPlus, Spacing::lg, Spacing::lg);
  tileColumn->setSpacing(Spacing::md);
  auto* head = new QHBoxLayout;
  auto* titles = new QVBoxLayout;
  titles->setSpacing(Spacing::xxs);
  titles->addWidget(ui::label(shortHash(summary.contentHash), TextRole::titleSmall, tile));
  titles->addWidget(ui::label(t(this, "kb.conflicts.sha_count", "{count} 个 sha · {schema}",
                                {{QStringLiteral("count"), QVariant(QString::number(summary.distinctShaCount))},
                                 {QStringLiteral("schema"), QVariant(summary.schemaVersion)}}),
                              TextRole::bodySmall, tile, "secondary"));
  head->addLayout(titles, 1);
  head->addWidget(ui::label(conflictTime(summary.lastSeenAt), TextRole::labelSmall, tile, "muted"), 0, Qt::AlignTop);
  tileColumn->addLayout(head);
  for (const auto& candidate : summary.candidates) {
    auto* row = new QFrame(tile);
    row->setObjectName(QStringLiteral("kb_conflict_candidate"));
    core::theme::onThemeChange(row, [row] {
      row->setStyleSheet(QStringLiteral("#kb_conflict_candidate { background: %1; border-radius: 8px; }")
                             .arg(ui::css(toQColor(ThemeContextX::scheme(row).surfaceContainerHighest))));
    });
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(Insets::all(Spacing::lg));
    line->setSpacing(Spacing::md);
    auto* info = new QVBoxLayout;
    info->setSpacing(Spacing::xs);
    auto* chips = new QWidget(row);
    auto* wrap = new core::widgets::WrapLayout(chips, 8, 8);
    wrap->setContentsMargins(Insets::none);
    // The confidence is shown with two decimals, so 0.876 reads "confidence 0.88".
    for (const auto& text : {candidate.sourceChannel, candidate.status,
                             QStringLiteral("confidence ") + QString::number(candidate.confidence, 'f', 2)}) {  // visible-text-ok: metric name
      wrap->addWidget(ui::pill(text, chips, ui::onSurface,
                               [](const QWidget* w) { return toQColor(ThemeContextX::scheme(w).surface); }, 4));
    }
    info->addWidget(chips);
    auto* model = ui::label(candidateModelLabel(candidate), TextRole::bodyMedium, row);
    model->setWordWrap(true);
    info->addWidget(model);
    info->addWidget(ui::label(candidate.producerNodeId + QStringLiteral(" · ") + shortHash(candidate.resultSha),
                              TextRole::bodySmall, row, "secondary"));
    if (!candidate.reason.isEmpty()) {
      auto* reason = ui::label(candidate.reason, TextRole::bodySmall, row, "secondary");
      reason->setWordWrap(true);
      info->addWidget(reason);
    }
    line->addLayout(info, 1);
    // Tells the candidates' buttons apart by object name. It takes the full resultSha, not the
    // shortened one, so two hashes that look alike when shortened still differ.
    const QString k = candidate.sourceChannel + QLatin1Char('-') + candidate.producerNodeId + QLatin1Char('-') + candidate.resultSha;
    struct Action {
      const char* prefix;
      const char* icon;
      const char* key;
      const char* fallback;
      AnalysisResultConflictCandidateAction action;
    };
    const Action actions[] = {
        {"kb-analysis-conflict-accept-", "check_circle_outline", "kb.conflicts.accept", "接受候选",
         AnalysisResultConflictCandidateAction::accept},
        {"kb-analysis-conflict-reject-", "block", "kb.conflicts.reject", "拒绝候选", AnalysisResultConflictCandidateAction::reject},
        {"kb-analysis-conflict-keep-", "warning_amber", "kb.conflicts.keep", "保持冲突",
         AnalysisResultConflictCandidateAction::keepConflict},
    };
    for (const auto& a : actions) {
      // The array is gone after this call, but its strings are literals, so iconButton may keep
      // the icon pointer.
      auto* b = iconButton(QString::fromLatin1(a.prefix) + k, a.icon, t(this, a.key, a.fallback), row);
      const auto action = a.action;
      const QString resultKey = summary.resultKey;
      // Captures copies, because the click comes long after summary and the loop variables are
      // gone. The task can be dropped since decide reports its own success or failure.
      connect(b, &QToolButton::clicked, this, [this, action, candidate, resultKey] { (void)decide(action, candidate, resultKey); });
      line->addWidget(b, 0, Qt::AlignTop);
    }
    tileColumn->addWidget(row);
  }
  return tile;
}

// Picks the view in a fixed order: keep the current one during a refresh, then value, then error,
// then loading. Both providers are watched before any return, so each pass depends on them.
void AnalysisResultConflictsDialog::updateView() {
  const auto texts = watch(core::i18n::effectiveI18nProvider);
  // Without a text service the number is -1, so its arrival also counts as a language change and
  // remakes the tiles.
  const int language = texts ? static_cast<int>(texts->language()) : -1;
  const auto value = watch(analysisResultConflictsProvider(kb_.id));
  auto& p = *parts_;
  p.retry->setText(t(this, "common.retry", "重试"));
  // An invalidation keeps what is shown until its outcome is known.
  if (value.isLoading() && value.isRefreshing() && (!p.body->isHidden() || !p.empty->isHidden())) return;
  // A value kept beside an error doesn't count when the state's kind is Error, so a failed reload
  // shows the error view. In other states the value wins.
  if (value.hasValue() && !(value.hasError() && value.kind() == core::state::AsyncValue<AnalysisResultConflictPage>::Kind::Error)) {
    const auto& page = value.requireValue();
    if (page.conflicts.isEmpty()) {
      p.empty->setTexts(t(this, "kb.conflicts.empty", "暂无分析结果冲突"));
      showOnly(p.empty);
      return;
    }
    // The number is the page's own totalCount, not a count of the rows below.
    p.total->setText(t(this, "kb.conflicts.total", "共 {count} 个冲突 key",
                       {{QStringLiteral("count"), QVariant(QString::number(page.totalCount))}}));
    // Rows are matched by resultKey: a known key keeps its row widget, and its slot then decides
    // whether the tile inside must be rebuilt.
    p.rows->sync(
        page.conflicts, [](const AnalysisResultConflictSummary& c) { return c.resultKey; },
        [](const AnalysisResultConflictSummary&) { return new ConflictRow; },
        [this, language](ConflictRow& row, const AnalysisResultConflictSummary& c) {
          row.slot().show(std::make_optional(std::pair(c, language)),
                          [this](const auto& shown, QWidget* holder) { return conflictTile(shown.first, holder); });
        });
    showOnly(p.body);
    return;
  }
  // An error that is being retried shows as loading, not as the old error.
  if (value.hasError() && !value.isLoading()) {
    p.error->setTexts(t(this, "common.load_failed", "加载失败"), core::paging::listFailureText(this, value.error()->exception));
    showOnly(p.error);
    return;
  }
  showOnly(p.loading);
}

// Sends one decision and reports the outcome as feedback. The arguments are taken by value because
// the coroutine goes on after the clicked tile may have been rebuilt.
QCoro::Task<void> AnalysisResultConflictsDialog::decide(AnalysisResultConflictCandidateAction action,
                                                        AnalysisResultConflictCandidate candidate, QString resultKey) {
  auto* container = scope();
  if (container == nullptr) co_return;
  // Indexed by the number of the action, so the texts must follow the order of the enum's values,
  // and a new action needs an entry here.
  static const char* const feedbackTexts[] = {"manual accept", "manual reject", "manual keep conflict"};
  // Texts and feedback are fetched before the await, so the code after it touches no member of the
  // dialog, which may be closed by then.
  const auto texts = container->read(core::i18n::effectiveI18nProvider);
  auto& feedback = container->read(core::feedback::appFeedbackProvider.notifier());
  try {
    const QString note = QString::fromLatin1(feedbackTexts[static_cast<int>(action)]);
    const QString kbId = kb_.id;
    co_await container->read(analysisResultConflictActionProvider)->updateCandidate(action, candidate, kbId, resultKey, note);
    feedback.success(ui::tr(texts, "kb.conflicts.updated", "冲突候选状态已更新"));
  } catch (...) {
    // Any exception ends here as a message, which matters because the button's click handler drops
    // the task and nobody else would see it.
    feedback.error(core::feedback::AppFeedbackMessageForm::explainsItself,
                   ui::tr(texts, "kb.conflicts.update_failed", "更新冲突候选失败: {error}",
                          {{QStringLiteral("error"), QVariant(core::services::publicErrorMessage(std::current_exception()))}}));
  }
}

QCoro::Task<void> showAnalysisResultConflictsDialog(QWidget* context, KnowledgeBase knowledgeBase) {
  // The id and the title are taken first, because knowledgeBase is moved into the form below.
  const QString id = knowledgeBase.id;
  const QString title = knowledgeBase.name + core::i18n::tr(context, QStringLiteral("kb.conflicts.title_suffix"),
                                                            QString::fromUtf8(" · 分析结果冲突"));
  auto* form = new AnalysisResultConflictsDialog(std::move(knowledgeBase));
  form->setFixedSize(static_cast<int>(core::layout::AppLayoutConstraints::dialogWidthForContext(context)), 560);
  auto* titleRow = new QWidget;
  auto* row = new QHBoxLayout(titleRow);
  row->setContentsMargins(Insets::none);
  row->addWidget(core::widgets::dialogTitleRow(QStringLiteral("merge_type"), title), 1);
  auto* refresh = iconButton(QStringLiteral("kb-analysis-conflicts-refresh"), "refresh",
                             core::i18n::tr(context, QStringLiteral("common.refresh"), QString::fromUtf8("刷新")), titleRow);
  row->addWidget(refresh);
  auto* close = new QPushButton(core::i18n::tr(context, QStringLiteral("common.close"), QString::fromUtf8("关闭")));
  close->setObjectName(QStringLiteral("kb-analysis-conflicts-close"));
  core::theme::setVariant(close, "variant", "text");
  core::widgets::ResponsiveDialog::Options o;
  o.title = titleRow;
  o.content = form;
  o.actions = {close};
  o.semanticLabel = title;
  auto* dialog = new core::widgets::ResponsiveDialog(context, std::move(o));
  dialog->setObjectName(QStringLiteral("kb_analysis_conflicts_dialog"));
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  // Must come before the dialog opens: the form finds its providers through this scope.
  core::widgets::shareScope(dialog, context);
  QObject::connect(close, &QPushButton::clicked, dialog, [dialog] { dialog->done(QDialog::Accepted); });
  // The container is looked up once and captured, so the refresh button doesn't depend on the
  // context widget later.
  auto* container = core::state::findScope(context);
  QObject::connect(refresh, &QToolButton::clicked, dialog, [container, id] {
    if (container != nullptr) container->invalidate(analysisResultConflictsProvider(id));
  });
  dialog->open();
  // The caller resumes only when the dialog has finished; open itself returns at once.
  co_await core::widgets::dialogFinished(dialog);
}

}  // namespace features::knowledge_base
