/*
 * Builds the rerank debug form, sends its contents to the rerank client and shows the ranked
 * answer. The constructor creates every widget once, mostly without text, and updateView fills in
 * the translated strings. A click starts the coroutine performRerank, which records its progress
 * in the busy flag, the error, the results, the timing and the model id. renderOutcome turns those
 * fields into what is visible, so each change to them is followed by a call to it. Result tiles
 * are reused between runs and recoloured when their score tier changes.
 */
#include "features/plugins/presentation/pages/settings/rerank/debug_tab/rerank_debug_tab.h"

#include <QBoxLayout>
#include <algorithm>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>

#include "core/i18n/i18n_providers.h"
#include "core/services/public_failure.h"
#include "core/theme/spacing.h"
#include "core/theme/theme_context.h"
#include "core/widgets/accessible_role.h"
#include "core/widgets/outside_text.h"
#include "core/widgets/plain_text.h"
#include "core/widgets/page_parts.h"
#include "features/plugins/presentation/pages/settings/local_plugin_tabs/plugin_tab_parts.h"
#include "features/plugins/presentation/pages/settings/rerank/providers/rerank_client_providers.h"
#include "features/plugins/presentation/pages/settings/widgets/plugin_form_widgets.h"
#include "features/plugins/presentation/plugin_style.h"

using core::theme::Insets;
using core::theme::Spacing;

namespace features::plugin_manager {

namespace {

constexpr char kRerankDebugLog[] = "RerankDebug";

QPlainTextEdit* rerankTextArea(const QString& text, int lines, QWidget* parent) {
  auto* edit = new QPlainTextEdit(text, parent);
  edit->setFixedHeight(pluginTextAreaHeight(edit, lines));
  // A plain text edit would otherwise insert a tab character, and keyboard users could not leave
  // the field with Tab.
  edit->setTabChangesFocus(true);
  return edit;
}

// Returns a colour function rather than a colour; the tile calls it with itself as the widget to
// get the actual value for the progress bar.
PluginColorFn rerankTierColor(RerankTier tier) {
  switch (tier) {
    case RerankTier::success:
      return pluginSuccessColor();
    case RerankTier::warning:
      return pluginWarningColor();
    case RerankTier::error:
      break;
  }
  // The error case breaks out to this return, which also gives a value for anything outside the
  // enum, so every path returns.
  return pluginErrorColor();
}

// The same mapping for the chips, which take their palette from a tone instead of a colour
// function.
StatusTone rerankTierTone(RerankTier tier) {
  switch (tier) {
    case RerankTier::success:
      return StatusTone::success;
    case RerankTier::warning:
      return StatusTone::warning;
    case RerankTier::error:
      break;
  }
  return StatusTone::error;
}

}  // namespace

// One ranked document: its rank and score in the colours of its score's tier, its text and a bar.
class RerankResultTile final : public QWidget {
 public:
  // Builds an empty tile; rank, text, score and colours all arrive through showItem, which must
  // run before the tile has anything to show.
  explicit RerankResultTile(QWidget* parent) : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(Insets::none);
    box_ = new RoundedBox({}, 10, this);
    box_->setObjectName(QStringLiteral("rerank_result_tile"));
    core::widgets::setAccessibleRole(box_, QAccessible::ListItem);
    layout->addWidget(box_);
    auto* tileColumn = new QVBoxLayout(box_);
    tileColumn->setContentsMargins(Insets::symmetric(Spacing::lg, Spacing::mdPlus));
    auto* row = new QHBoxLayout;
    rank_ = new PluginChip(QString(), {}, box_, 12);
    row->addWidget(rank_);
    text_ = pluginOutsideText(core::theme::TextRole::bodyMedium, box_);
    row->addWidget(text_, 1);
    score_ = new PluginChip(QString(), {}, box_, 12);
    row->addWidget(score_);
    tileColumn->addLayout(row);
    bar_ = new PluginProgressBar(4, box_);
    tileColumn->addWidget(bar_);
  }

  // Called for a new tile and again whenever a kept tile gets a new rank or score, so everything
  // that depends on the item is set here.
  void showItem(int rank, const RerankResultItem& item) {
    const RerankTier tier = rerankTierOf(item.score);
    // The tier starts empty, so the first call sets the colours. Later calls skip this while the
    // tier is unchanged: a move from 0.82 to 0.75 stays in success and only updates the texts and
    // the bar.
    if (!tier_ || *tier_ != tier) {
      tier_ = tier;
      // The tier is captured by value because the function outlives this call, and the theme is
      // looked up from the widget passed in at that time, not fixed here.
      box_->setPaint([tier](const QWidget* w) {
        const auto& s = core::theme::ThemeContextX::statusVisual(w);
        switch (tier) {
          case RerankTier::success:
            return BoxColors{core::theme::toQColor(s.successBackground), core::theme::toQColor(s.successBorder)};
          case RerankTier::warning:
            return BoxColors{core::theme::toQColor(s.warningBackground), core::theme::toQColor(s.warningBorder)};
          case RerankTier::error:
            break;
        }
        return BoxColors{core::theme::toQColor(s.errorBackground), core::theme::toQColor(s.errorBorder)};
      });
      rank_->setColors(statusChipPalette(rerankTierTone(tier)));
      score_->setColors(statusChipPalette(rerankTierTone(tier)));
    }
    rank_->setText(QString::number(rank));
    text_->setText(item.document);
    // Four decimals are for display only, the tier uses the unrounded score: 0.69996 reads 0.7000
    // but has the warning colours.
    const QString score = QString::number(item.score, 'f', 4);
    score_->setText(score);
    // The bar is limited to 0 to 1 while the chip keeps the real number, so a score of 1.3 fills
    // the bar and still reads 1.3000. Unlike the box colours, the bar colours are resolved on
    // every call.
    bar_->setValue(std::clamp(item.score, 0.0, 1.0), rerankTierColor(tier)(this),
                   core::theme::toQColor(core::theme::ThemeContextX::statusVisual(this).neutralBackground));
    // Document and score go in through one arg call, so a document that contains "%3" is not
    // itself filled in. Rank 1 with score 0.93 gives "1. text (0.9300)".
    box_->setAccessibleName(QStringLiteral("%1. %2 (%3)").arg(rank).arg(item.document, score));
  }

 private:
  RoundedBox* box_ = nullptr;
  PluginChip* rank_ = nullptr;
  core::widgets::OutsideTextLabel* text_ = nullptr;
  PluginChip* score_ = nullptr;
  PluginProgressBar* bar_ = nullptr;
  std::optional<RerankTier> tier_;
};

// Lays out the query and documents card, the settings card, the run button and the outcome area
// from top to bottom. The English sample texts and default numbers are field contents, not
// translations, so updateView leaves them and any edits alone.
RerankDebugTab::RerankDebugTab(QWidget* parent) : ConsumerWidget(parent) {
  setObjectName(QStringLiteral("rerank_debug_tab"));
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(Insets::none);
  const auto [scroll, holder, column] = pmScrolledColumn(this, QMargins(16, 16, 16, 16), 16);

  queryCard_ = new PluginCard(QStringLiteral("search"), QString(), holder);
  query_ = rerankTextArea(QStringLiteral("What is the capital of China?"), 3, queryCard_);
  query_->setObjectName(QStringLiteral("rerank_query"));
  queryCard_->body()->addWidget(query_);
  auto* docsHeader = new QHBoxLayout;
  docsHeader->addWidget(core::widgets::pageIcon(QStringLiteral("description"), 18, pluginPrimaryColor(), queryCard_));
  documentsTitle_ = pluginText(QString(), core::theme::TextRole::titleSmall, queryCard_);
  docsHeader->addWidget(documentsTitle_, 1);
  queryCard_->body()->addLayout(docsHeader);
  documents_ = rerankTextArea(QStringLiteral("The capital of China is Beijing.\n"
                                             "Gravity is a force that attracts two bodies towards each other.\n"
                                             "China is a country in East Asia.\n"
                                             "The Great Wall is a famous landmark in China."),
                              8, queryCard_);
  documents_->setObjectName(QStringLiteral("rerank_documents"));
  queryCard_->body()->addWidget(documents_);
  documentsHelper_ = pluginText(QString(), core::theme::TextRole::bodySmall, queryCard_, pluginHintColor(), true);
  queryCard_->body()->addWidget(documentsHelper_);
  column->addWidget(queryCard_);

  configCard_ = new PluginCard(QStringLiteral("tune"), QString(), holder);
  instructionLabel_ = pluginText(QString(), core::theme::TextRole::labelMedium, configCard_, pluginHintColor());
  configCard_->body()->addWidget(instructionLabel_);
  instruction_ = rerankTextArea(
      QStringLiteral("Given a web search query, retrieve relevant passages that answer the query"), 2, configCard_);
  instruction_->setObjectName(QStringLiteral("rerank_instruction"));
  instructionLabel_->setBuddy(instruction_);
  configCard_->body()->addWidget(instruction_);
  auto* maxBox = new QWidget(configCard_);
  auto* maxColumn = new QVBoxLayout(maxBox);
  maxColumn->setContentsMargins(Insets::none);
  maxLengthLabel_ = pluginText(QString(), core::theme::TextRole::labelMedium, maxBox, pluginHintColor());
  maxLength_ = new QLineEdit(QStringLiteral("8192"), maxBox);
  maxLength_->setObjectName(QStringLiteral("rerank_max_length"));
  maxLengthLabel_->setBuddy(maxLength_);
  maxColumn->addWidget(maxLengthLabel_);
  maxColumn->addWidget(maxLength_);
  // Both fields start at the top, whatever the helper line under the second one takes.
  maxColumn->addStretch(1);
  auto* topBox = new QWidget(configCard_);
  auto* topColumn = new QVBoxLayout(topBox);
  topColumn->setContentsMargins(Insets::none);
  auto* topLabel = pluginText(QStringLiteral("Top-K"), core::theme::TextRole::labelMedium, topBox, pluginHintColor());
  topK_ = new QLineEdit(QStringLiteral("0"), topBox);
  topK_->setObjectName(QStringLiteral("rerank_top_k"));
  // This name is the same in every language, so it is set once here; the other fields get theirs
  // in updateView.
  topK_->setAccessibleName(QStringLiteral("Top-K"));  // visible-text-ok: the parameter's fixed name
  topLabel->setBuddy(topK_);
  topKHelper_ = pluginText(QString(), core::theme::TextRole::bodySmall, topBox, pluginHintColor(), true);
  topColumn->addWidget(topLabel);
  topColumn->addWidget(topK_);
  topColumn->addWidget(topKHelper_);
  topColumn->addStretch(1);
  configCard_->body()->addWidget(new PluginPairRow(maxBox, topBox, 360, 16, configCard_));
  column->addWidget(configCard_);

  run_ = core::widgets::pageButton(QString(), "filled", holder, QStringLiteral("sort"));
  run_->setObjectName(QStringLiteral("rerank_run"));
  run_->setMinimumHeight(48);
  // The task is dropped on purpose: a QCoro task starts at once and runs on without its handle.
  // Nothing here cancels it, which is why performRerank checks the tab's lifetime after waiting.
  connect(run_, &QPushButton::clicked, this, [this] {
    auto task = performRerank();
    (void)task;
  });
  column->addWidget(run_);
  // Busy, error and results cards share this holder, and renderOutcome shows at most one of them
  // at a time.
  auto* outcomeHolder = new QWidget(holder);
  auto* outcome = new QVBoxLayout(outcomeHolder);
  outcome->setContentsMargins(Insets::none);
  busyCard_ = new PluginCard(QString(), QString(), outcomeHolder);
  busyCard_->body()->addWidget(pluginCenteredSpinner(busyCard_));
  outcome->addWidget(busyCard_);
  errorCard_ = new PluginErrorCard(outcomeHolder);
  outcome->addWidget(errorCard_);
  resultsCard_ = new PluginCard(QStringLiteral("check_circle"), QString(), outcomeHolder);
  resultsCard_->setObjectName(QStringLiteral("rerank_results"));
  timing_ = pluginText(QString(), core::theme::TextRole::labelMedium, resultsCard_, pluginHintColor());
  resultsCard_->header()->addWidget(timing_);
  model_ = pluginText(QString(), core::theme::TextRole::bodySmall, resultsCard_, pluginHintColor());
  resultsCard_->body()->addWidget(model_);
  resultsCard_->body()->addWidget(pluginDivider(resultsCard_));
  tiles_ = std::make_unique<core::widgets::KeyedRowList<RerankResultTile>>(resultsCard_->body());
  outcome->addWidget(resultsCard_);
  // Nothing has run yet, so all three start hidden.
  for (auto* part : {static_cast<QWidget*>(busyCard_), static_cast<QWidget*>(errorCard_),
                     static_cast<QWidget*>(resultsCard_)}) {
    part->hide();
  }
  column->addWidget(outcomeHolder);
  column->addStretch(1);
  scroll->setWidget(holder);
  outer->addWidget(scroll);
}

// Runs one request from the current field contents. Every exit after the first check leaves the
// busy flag cleared and the outcome drawn, except when the tab is gone by the time the answer
// arrives.
QCoro::Task<void> RerankDebugTab::performRerank() {
  auto* container = scope();
  // One run at a time: the disabled button normally prevents a second click, and this check holds
  // for any other caller.
  if (container == nullptr || busy_) {
    co_return;
  }
  const auto& t = table_;
  const QString query = query_->toPlainText().trimmed();
  const QString documentsText = documents_->toPlainText().trimmed();
  // Trimmed text that is not empty has at least one line with content, so rerankDocuments below
  // returns at least one document.
  if (query.isEmpty() || documentsText.isEmpty()) {
    error_ = core::i18n::tr(t, QStringLiteral("plugin_manager.rerank.query_docs_required"));
    renderOutcome();
    co_return;
  }
  const QStringList documents = rerankDocuments(documentsText);
  // The old outcome is dropped before the client is looked up, so a failed lookup shows its own
  // error and no earlier results. That path has to clear the flag again, or no later run could
  // start.
  busy_ = true;
  error_.reset();
  results_.clear();
  const auto client = container->read(rerankClientProvider);
  if (!client) {
    error_ = core::i18n::tr(t, QStringLiteral("plugin_manager.rerank.plugin_disconnected"));
    busy_ = false;
    renderOutcome();
    co_return;
  }
  // Drawn before the wait so that the spinner shows and the button is disabled while the request
  // is under way.
  renderOutcome();
  // Taken before the coroutine suspends, since the tab may be destroyed during the wait. After it,
  // no member may be touched until this token has been checked.
  const auto alive = lifetime_.token();
  try {
    const RerankForm form{query, documentsText, instruction_->toPlainText(), maxLength_->text(), topK_->text()};
    // Inside the try because a number beyond 32 bits throws here, before anything is sent, and
    // then ends in the same error card as a failed call.
    auto request = buildRerankRequest(pluginRequestId(), query, documents, form);
    const auto response = co_await client->rerank(std::move(request));
    if (!alive) {
      co_return;
    }
    // Uses the local list that was sent, not the field, which the user may have edited meanwhile;
    // otherwise a returned index could point at a different line.
    results_ = rerankResultItems(response, documents);
    processingTimeMs_ = response.processingTimeMs;
    modelId_ = response.modelId;
  } catch (...) {
    // Logging comes before the lifetime check because it uses no member, so a failure is recorded
    // even when the tab has gone.
    pluginLogFailure(QStringLiteral("Rerank error: "), kRerankDebugLog, std::current_exception());
    if (!alive) {
      co_return;
    }
    // A refused number or result is not a transport failure: it shows the generic message.
    error_ = core::services::publicErrorMessage(std::current_exception());
    results_.clear();
  }
  // Reached after both success and failure, so the button is enabled again either way.
  busy_ = false;
  renderOutcome();
}

// Sets every translated text from the current table and keeps that table for performRerank and
// renderOutcome. It changes no request state, so it can run during a request or with results on
// screen.
void RerankDebugTab::updateView() {
  table_ = watch(core::i18n::effectiveI18nProvider);
  const auto& t = table_;
  queryCard_->setTitle(core::i18n::tr(t, QStringLiteral("plugin_manager.rerank.query")));
  query_->setPlaceholderText(core::i18n::tr(t, QStringLiteral("plugin_manager.rerank.query_hint")));
  // Accessible names are read back from the titles and labels, so each must follow the line that
  // sets its text.
  query_->setAccessibleName(queryCard_->titleLabel()->text());
  core::widgets::setPlainText(documentsTitle_, core::i18n::tr(t, QStringLiteral("plugin_manager.rerank.candidate_documents")));
  documents_->setPlaceholderText(core::i18n::tr(t, QStringLiteral("plugin_manager.rerank.documents_hint")));
  documents_->setAccessibleName(documentsTitle_->text());
  core::widgets::setPlainText(documentsHelper_, core::i18n::tr(t, QStringLiteral("plugin_manager.rerank.documents_helper")));
  configCard_->setTitle(core::i18n::tr(t, QStringLiteral("plugin_manager.rerank.config")));
  core::widgets::setPlainText(instructionLabel_, core::i18n::tr(t, QStringLiteral("plugin_manager.rerank.instruction")));
  instruction_->setAccessibleName(instructionLabel_->text());
  core::widgets::setPlainText(maxLengthLabel_, core::i18n::tr(t, QStringLiteral("plugin_manager.rerank.max_length")));
  maxLength_->setAccessibleName(maxLengthLabel_->text());
  core::widgets::setPlainText(topKHelper_, core::i18n::tr(t, QStringLiteral("plugin_manager.rerank.top_k_helper")));
  // The button, timing, model and result titles are translated there, so they have to be redrawn
  // with the new table too.
  renderOutcome();
}

// Derives visibility from the stored state in a fixed order: busy hides the rest, then an error
// hides results, then results show if there are any. An answer with no results leaves all three
// cards hidden.
void RerankDebugTab::renderOutcome() {
  const auto& t = table_;
  run_->setEnabled(!busy_);
  run_->setText(busy_ ? core::i18n::tr(t, QStringLiteral("plugin_manager.rerank.reranking"))
                      : core::i18n::tr(t, QStringLiteral("plugin_manager.rerank.run_rerank")));
  run_->setAccessibleName(run_->text());
  busyCard_->setVisible(busy_);
  errorCard_->setVisible(!busy_ && error_.has_value());
  resultsCard_->setVisible(!busy_ && !error_ && !results_.isEmpty());
  if (error_) {
    // The message was translated when it was stored and is shown as it stands.
    errorCard_->setTexts(QString(), *error_);
  }
  // The results card is hidden in these states, so its tiles stay as they were until the next
  // successful run syncs them.
  if (busy_ || error_ || results_.isEmpty()) {
    return;
  }
  resultsCard_->setTitle(core::i18n::tr(t, QStringLiteral("plugin_manager.rerank.results")));
  core::widgets::setPlainText(timing_, QString::number(processingTimeMs_) + QStringLiteral("ms"));
  model_->setVisible(!modelId_.isEmpty());
  core::widgets::setPlainText(model_, core::i18n::tr(t, QStringLiteral("plugin_manager.model_value"), std::nullopt,
                                                     {{QStringLiteral("model"), modelId_}}));
  // Ranks follow the order given; a document keeps its tile as it moves.
  int rank = 0;
  // The document text is the key that matches a result to an existing tile. The counter is raised
  // before use, so the first result in score order gets rank 1; this relies on the update function
  // being called in list order.
  tiles_->sync(
      results_, [](const RerankResultItem& item) { return item.document; },
      [this](const RerankResultItem&) { return new RerankResultTile(resultsCard_); },
      [&rank](RerankResultTile& tile, const RerankResultItem& item) { tile.showItem(++rank, item); });
}

}  // namespace features::plugin_manager
