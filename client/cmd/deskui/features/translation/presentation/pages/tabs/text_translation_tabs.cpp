/*
 * Builds the tab that translates a list of texts and the tab that detects the language of one
 * text. What they show lives in providers: edits and clicks call a provider's notifier, and
 * updateView() writes the provider's state back into the widgets. Guards on that way back keep a
 * text set by the program from being reported as an edit. The constructors create the panels once,
 * then the arrangement, then place the panels with arrange(), which later moves the same panels
 * between a wide row and a compact column. The detection tab passes its finding on by setting the
 * source language in the text tab's provider.
 */
#include "features/translation/presentation/pages/tabs/text_translation_tabs.h"

#include "core/feedback/app_feedback.h"
#include "core/theme/app_style.h"
#include "core/theme/spacing.h"
#include "core/theme/theme_context.h"
#include "core/utils/number_text.h"
#include "core/utils/text_rules.h"
#include "core/widgets/elided_text.h"
#include "core/widgets/keyed_rows.h"
#include "core/widgets/outside_text.h"
#include "core/widgets/plain_text.h"
#include "core/widgets/themed_parts.h"
#include "features/translation/presentation/pages/tabs/text_translation_rows.h"
#include "features/translation/presentation/providers/translation_providers.h"
#include "features/translation/presentation/translation_text.h"
#include "features/translation/presentation/widgets/translation_parts.h"

#include <QClipboard>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

using core::theme::Insets;
using core::theme::Spacing;

namespace features::translation {


// One source text: its number, the detected language, the editor and, once translated, the result.
class TextInputCard final : public QFrame {
 public:
  // The index is fixed for the life of the card: the object names, the badge and the edit and
  // remove handlers all use it. That holds because the tab adds and deletes cards at the end of
  // its list, so no remaining card ever changes its place.
  TextInputCard(QWidget* parent, int index) : QFrame(parent), index_(index) {
    setObjectName(QStringLiteral("translation_text_card_%1").arg(index));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(Insets::symmetric(Spacing::mdPlus, Spacing::md));
    column->setSpacing(Spacing::sm);
    auto* header = new QHBoxLayout;
    badge_ = core::widgets::plainLabel(QString::number(index + 1), this);
    core::theme::setTextRole(badge_, core::theme::TextRole::labelMedium);
    core::theme::setVariant(badge_, "tone", "primary");
    language_ = translationChip(this, QString());
    remove_ = core::widgets::themedIconButton(this, QStringLiteral("translation_text_remove_%1").arg(index), QStringLiteral("close"), core::theme::IconSize::md, translationPrimary);
    core::widgets::setTipAndName(remove_, ttr(this, "common.delete", "删除"));
    header->addWidget(badge_, 0, Qt::AlignVCenter);
    header->addWidget(language_, 0, Qt::AlignVCenter);
    header->addStretch(1);
    header->addWidget(remove_);
    column->addLayout(header);
    edit_ = new QPlainTextEdit(this);
    edit_->setObjectName(QStringLiteral("translation_text_input_%1").arg(index));
    edit_->setPlaceholderText(ttr(this, "translation.hint_input_text", "输入原文…"));
    edit_->setAccessibleName(ttr(this, "translation.hint_input_text", "输入原文…"));
    // The editor is between two and four text lines high, plus 16 pixels: a line spacing of 20
    // gives 56 to 96. Longer texts scroll inside it.
    const int line = edit_->fontMetrics().lineSpacing();
    edit_->setMinimumHeight(line * 2 + 16);
    edit_->setMaximumHeight(line * 4 + 16);
    column->addWidget(edit_);
    resultBox_ = new QWidget(this);
    auto* resultRow = new QHBoxLayout(resultBox_);
    resultRow->setContentsMargins(Insets::symmetric(Spacing::md, Spacing::sm));
    // A translation is as long as what was pasted: the start shows, the rest on asking.
    result_ = new core::widgets::OutsideTextLabel(resultBox_);
    result_->label()->setTextInteractionFlags(Qt::TextSelectableByMouse);
    core::theme::setVariant(result_->label(), "tone", "primary");
    copy_ = core::widgets::themedIconButton(resultBox_, QStringLiteral("translation_text_copy_%1").arg(index), QStringLiteral("content_copy"), core::theme::IconSize::md, translationPrimary);
    core::widgets::setTipAndName(copy_, ttr(this, "translation.copy_translation", "复制译文"));
    resultRow->addWidget(result_, 1);
    resultRow->addWidget(copy_, 0, Qt::AlignTop);
    column->addWidget(resultBox_);
    connect(edit_, &QPlainTextEdit::textChanged, this, [this] {
      // Set while show() puts the state's text into the editor. Without this test that write would
      // go back to the notifier as if the user had typed it, in the middle of an update.
      if (syncing_) return;
      // Sends the whole text of this card for its place in the list. Outside a scope there is no
      // provider to tell, and the edit stays in the editor.
      if (auto* s = core::state::findScope(this)) s->read(textTranslationProvider.notifier()).updateText(index_, edit_->toPlainText());
    });
    connect(remove_, &QToolButton::clicked, this, [this] {
      if (auto* s = core::state::findScope(this)) s->read(textTranslationProvider.notifier()).removeText(index_);
    });
    connect(copy_, &QToolButton::clicked, this, [this] {
      // The text is taken from the label at the click, so the card needs no copy of the result for
      // this.
      copyTranslationText(this, result_->text(), ttr(this, "common.copied", "已复制"));
    });
  }

  // Brings the card in line with the state; called for each card on every update of the tab. The
  // name hides QWidget::show() for calls made through a TextInputCard.
  void show(const QString& text, const std::optional<QString>& result, const std::optional<QString>& detected, bool removable) {
    // setPlainText() resets the caret and the undo history. After a keystroke the state already
    // holds what the editor holds, so the comparison skips the write and typing goes on
    // undisturbed.
    if (edit_->toPlainText() != text) {
      syncing_ = true;
      edit_->setPlainText(text);
      syncing_ = false;
    }
    core::widgets::setPlainText(language_, detected.value_or(QString()));
    // A missing language and an empty one are treated alike: the chip disappears instead of
    // standing there blank.
    language_->setVisible(detected.has_value() && !detected->isEmpty());
    remove_->setEnabled(removable);
    // An empty result counts as no result. The label then keeps its former text, but the box that
    // holds both it and the copy button is hidden.
    const bool hasResult = result.has_value() && !result->isEmpty();
    resultBox_->setVisible(hasResult);
    if (hasResult) result_->setText(*result);
  }

 private:
  // Counts from 0, as the provider's list does; the badge shows one more.
  int index_;
  // True just for the length of the setPlainText() call in show().
  bool syncing_ = false;
  QLabel* badge_ = nullptr;
  QLabel* language_ = nullptr;
  QToolButton* remove_ = nullptr;
  QPlainTextEdit* edit_ = nullptr;
  QWidget* resultBox_ = nullptr;
  core::widgets::OutsideTextLabel* result_ = nullptr;
  QToolButton* copy_ = nullptr;
};

// Sets up the three panels (inputs, results, history) without their captions. Those are written in
// updateView(), which has the language table, so a change of language needs no new widgets.
TextTranslationTab::TextTranslationTab(QWidget* parent) : ConsumerWidget(parent) {
  setObjectName(QStringLiteral("translation_text_tab"));
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(Insets::none);

  inputPanel_ = new QWidget(this);
  inputPanel_->setObjectName(QStringLiteral("translation_text_inputs"));
  auto* inputColumn = new QVBoxLayout(inputPanel_);
  inputColumn->setContentsMargins(Insets::none);
  auto* inputHead = new QHBoxLayout;
  inputHeader_ = core::widgets::plainLabel(QString(), inputPanel_);
  core::theme::setTextRole(inputHeader_, core::theme::TextRole::titleSmall);
  add_ = core::widgets::themedPushButton(inputPanel_, QStringLiteral("translation_text_add"), {}, QStringLiteral("add"), "text");
  connect(add_, &QPushButton::clicked, this, [this] {
    if (auto* s = scope()) s->read(textTranslationProvider.notifier()).addText();
  });
  inputHead->addWidget(inputHeader_, 1);
  inputHead->addWidget(add_);
  inputColumn->addLayout(inputHead);
  auto* scroll = new QScrollArea(inputPanel_);
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  auto* cardsHolder = new QWidget(scroll);
  cards_ = new QVBoxLayout(cardsHolder);
  cards_->setContentsMargins(Insets::none);
  cards_->setSpacing(Spacing::md);
  // The stretch stays the last item of this layout, and updateView() relies on it: new cards go in
  // at count() - 1, just before it. It also keeps a few cards at the top instead of spreading them
  // over the height.
  cards_->addStretch(1);
  scroll->setWidget(cardsHolder);
  inputColumn->addWidget(scroll, 1);
  error_ = translationErrorBand(inputPanel_, QStringLiteral("translation_text_error"));
  inputColumn->addWidget(error_);
  translate_ = core::widgets::themedPushButton(inputPanel_, QStringLiteral("translation_text_translate"), {}, QStringLiteral("translate"), "filled");
  connect(translate_, &QPushButton::clicked, this, [this] {
    // The return value is dropped on purpose: progress and failure reach the tab through
    // isTranslating and errorMessage in the state.
    if (auto* s = scope()) (void)s->read(textTranslationProvider.notifier()).translate();
  });
  inputColumn->addWidget(translate_);

  resultPanel_ = new QWidget(this);
  resultPanel_->setObjectName(QStringLiteral("translation_text_results"));
  auto* resultColumn = new QVBoxLayout(resultPanel_);
  resultColumn->setContentsMargins(Insets::none);
  auto* resultHead = new QHBoxLayout;
  resultHeader_ = core::widgets::plainLabel(QString(), resultPanel_);
  core::theme::setTextRole(resultHeader_, core::theme::TextRole::titleSmall);
  copyAll_ = core::widgets::themedPushButton(resultPanel_, QStringLiteral("translation_text_copy_all"), {}, QStringLiteral("copy_all"), "text");
  connect(copyAll_, &QPushButton::clicked, this, [this] {
    // Reads the results at the click and joins them with a blank line between, so "A" and "B" are
    // copied as A, an empty line, B.
    if (auto* s = scope()) {
      copyTranslationText(this, s->read(textTranslationProvider).results.join(QStringLiteral("\n\n")),
                          ttr(this, "translation.copied_all_results", "已复制全部译文"));
    }
  });
  resultHead->addWidget(resultHeader_, 1);
  resultHead->addWidget(copyAll_);
  resultColumn->addLayout(resultHead);
  auto* resultScroll = new QScrollArea(resultPanel_);
  resultScroll->setWidgetResizable(true);
  resultScroll->setFrameShape(QFrame::NoFrame);
  auto* resultHolder = new QWidget(resultScroll);
  auto* results = new QVBoxLayout(resultHolder);
  results->setContentsMargins(Insets::none);
  results->setSpacing(Spacing::md);
  // The busy text, the empty text and the list of results share this column; updateView() shows
  // exactly one of the three at a time.
  resultsBusy_ = core::widgets::plainLabel(QString(), resultHolder);
  resultsBusy_->setAlignment(Qt::AlignCenter);
  results->addWidget(resultsBusy_, 1);
  resultsEmpty_ = core::widgets::plainLabel(QString(), resultHolder);
  resultsEmpty_->setAlignment(Qt::AlignCenter);
  core::theme::setVariant(resultsEmpty_, "tone", "secondary");
  results->addWidget(resultsEmpty_, 1);
  resultList_ = new QWidget(resultHolder);
  auto* resultColumnList = new QVBoxLayout(resultList_);
  resultColumnList->setContentsMargins(Insets::none);
  resultColumnList->setSpacing(Spacing::md);
  results_ = std::make_unique<core::widgets::KeyedRowList<TextResultCard>>(resultColumnList);
  // Takes the height the cards leave over, so a short list stays at the top.
  resultColumnList->addStretch(1);
  results->addWidget(resultList_, 1);
  resultScroll->setWidget(resultHolder);
  resultColumn->addWidget(resultScroll, 1);

  historyPanel_ = translationCard(this, QStringLiteral("translation_history_panel"));
  auto* historyColumn = new QVBoxLayout(historyPanel_);
  historyColumn->setContentsMargins(Insets::symmetric(Spacing::mdPlus, Spacing::md));
  historyHead_ = new QWidget(historyPanel_);
  auto* historyHead = new QHBoxLayout(historyHead_);
  historyHead->setContentsMargins(Insets::none);
  auto* historyIcon = new core::widgets::ThemedIcon(historyHead_, QStringLiteral("history"), core::theme::IconSize::md,
                                                    translationPrimary);
  historyHeader_ = core::widgets::plainLabel(QString(), historyHead_);
  core::theme::setTextRole(historyHeader_, core::theme::TextRole::titleSmall);
  clearHistory_ = core::widgets::themedPushButton(historyHead_, QStringLiteral("translation_history_clear"), {}, QStringLiteral("cleaning_services"), "text");
  connect(clearHistory_, &QPushButton::clicked, this, [this] {
    if (auto* s = scope()) s->read(textTranslationProvider.notifier()).clearHistory();
  });
  historyHead->addWidget(historyIcon);
  historyHead->addWidget(historyHeader_, 1);
  historyHead->addWidget(clearHistory_);
  historyColumn->addWidget(historyHead_);
  historyEmpty_ = core::widgets::plainLabel(QString(), historyPanel_);
  historyEmpty_->setObjectName(QStringLiteral("translation_history_empty"));
  historyEmpty_->setAlignment(Qt::AlignCenter);
  core::theme::setVariant(historyEmpty_, "tone", "secondary");
  historyColumn->addWidget(historyEmpty_, 1);
  auto* historyScroll = new QScrollArea(historyPanel_);
  // updateView() finds the scroll area by this name to hide it while the history is empty; the two
  // strings must stay the same.
  historyScroll->setObjectName(QStringLiteral("translation_history_list"));
  historyScroll->setWidgetResizable(true);
  historyScroll->setFrameShape(QFrame::NoFrame);
  auto* historyHolder = new QWidget(historyScroll);
  auto* historyRows = new QVBoxLayout(historyHolder);
  historyRows->setContentsMargins(Insets::none);
  historyRows->setSpacing(Spacing::none);
  history_ = std::make_unique<core::widgets::KeyedRowList<TranslationHistoryTile>>(historyRows);
  historyRows->addStretch(1);
  historyScroll->setWidget(historyHolder);
  historyColumn->addWidget(historyScroll, 1);

  // Must come after the panels are made and before arrange(), which uses both.
  arrangement_.emplace(this, outer, QStringLiteral("translation_text_compact"));
  wideRight_ = new QVBoxLayout;
  wideRight_->setSpacing(Spacing::lg);
  // This column belongs to the wide row for good; arrange() just moves the result and history
  // panels in and out of it. Its stretch of 5 equals that of the input panel, so the two halves
  // share the width evenly.
  arrangement_->row->addLayout(wideRight_, 5);
  // Starts wide, whatever the width turns out to be; the first resize event switches to compact if
  // the tab is narrow.
  arrange(false);
}

// The panels were placed (and styled) before the tab stood in its page: styled again in its look.
void TextTranslationTab::attachedToScope() { core::theme::notifyThemeChanged(this); }

void TextTranslationTab::resizeEvent(QResizeEvent* event) {
  ConsumerWidget::resizeEvent(event);
  const bool compact = TranslationTabArrangement::compactAt(width());
  // Panels are moved when the width crosses the limit, not on every resize step.
  if (compact != compact_) arrange(compact);
}

// Moves the existing panels between the two layouts, so the editors, their carets and the rows
// survive the change.
void TextTranslationTab::arrange(bool compact) {
  compact_ = compact;
  arrangement_->release({inputPanel_, resultPanel_, historyPanel_});
  // In the wide form these two panels sit in the nested column, so they are taken out of it as
  // well. For a widget the layout does not hold, removeWidget() does nothing, which makes the
  // calls harmless when coming from the compact form or on the first call.
  wideRight_->removeWidget(resultPanel_);
  wideRight_->removeWidget(historyPanel_);
  if (compact) {
    // In the compact column each panel gets a height of its own, 880 pixels in all before spacing,
    // instead of a share of the tab's height.
    inputPanel_->setFixedHeight(320);
    resultPanel_->setFixedHeight(280);
    historyPanel_->setFixedHeight(280);
    arrangement_->column->insertWidget(0, inputPanel_);
    arrangement_->column->insertWidget(1, resultPanel_);
    arrangement_->column->insertWidget(2, historyPanel_);
  } else {
    // Inserted at 0 because wideRight_ is already in the row; appending would put the inputs to
    // the right of the results. On the right, results and history divide the height 3 to 2, so 500
    // pixels become about 300 and 200.
    arrangement_->row->insertWidget(0, inputPanel_, 5);
    wideRight_->addWidget(resultPanel_, 3);
    wideRight_->addWidget(historyPanel_, 2);
  }
  arrangement_->show(compact);
  // Whether the result panel is visible depends on compact_, so a later change of form needs an
  // update. The constructor's call comes before arranged_ is set and asks for none.
  if (arranged_) scheduleUpdate();
  arranged_ = true;
}

// Carries the whole state over to the widgets in one pass. It can run at any time and repeatedly,
// since each part compares, overwrites or syncs by key.
void TextTranslationTab::updateView() {
  const auto table = watch(core::i18n::effectiveI18nProvider);
  const auto s = watch(textTranslationProvider);
  core::widgets::setPlainText(inputHeader_, ttr(table, "translation.source_text_count", "原文（{count} 条）",
                                                {{QStringLiteral("count"), s.texts.size()}}));
  add_->setText(ttr(table, "translation.add", "添加"));

  // Cards are kept while their count stays, so typing never loses the editor.
  while (cardList_.size() > s.texts.size()) delete cardList_.takeLast();
  while (cardList_.size() < s.texts.size()) {
    // The new card's index is the current number of cards. With two cards and three texts the
    // layout holds three items, the stretch included, so the card gets index 2 and goes in at
    // position 2. When a text is removed the last card goes, and show() moves the remaining texts
    // up into the cards before it.
    auto* card = new TextInputCard(cards_->parentWidget(), static_cast<int>(cardList_.size()));
    cards_->insertWidget(cards_->count() - 1, card);
    cardList_.append(card);
  }
  // The i-th result belongs to the i-th text that is not blank.
  int resultIndex = 0;
  // For the texts "a", blank, "b" with the results "A" and "B", the first card gets result 0, the
  // blank one gets nothing and does not advance the counter, and the third gets result 1.
  for (qsizetype i = 0; i < s.texts.size(); ++i) {
    std::optional<QString> result;
    std::optional<QString> detected;
    if (!core::utils::isBlank(s.texts.at(i))) {
      // There may be fewer results than texts, for example before the first translation; the cards
      // beyond the end then show none. The two lists are checked separately, as their lengths may
      // differ.
      if (resultIndex < s.results.size()) result = s.results.at(resultIndex);
      if (resultIndex < s.detectedLanguages.size()) detected = s.detectedLanguages.at(resultIndex);
      ++resultIndex;
    }
    // The last remaining card cannot be removed, so at least one editor stays in reach.
    cardList_.at(i)->show(s.texts.at(i), result, detected, s.texts.size() > 1);
  }
  error_->setVisible(s.errorMessage.has_value());
  if (s.errorMessage) error_->setText(*s.errorMessage);
  int nonBlank = 0;
  // The button counts the texts that are not blank, while the heading above counts all of them:
  // three texts, one of them blank, give 3 in the heading and 2 on the button.
  for (const auto& t : s.texts) nonBlank += core::utils::isBlank(t) ? 0 : 1;
  translate_->setEnabled(!s.isTranslating);
  translate_->setText(s.isTranslating ? ttr(table, "translation.translating", "翻译中…")
                                      : ttr(table, "translation.translate_all_count", "翻译全部（{count} 条）",
                                            {{QStringLiteral("count"), nonBlank}}));

  core::widgets::setPlainText(resultHeader_, ttr(table, "translation.translated_text_count", "译文（{count} 条）",
                                                 {{QStringLiteral("count"), s.results.size()}}));
  copyAll_->setVisible(!s.results.isEmpty());
  copyAll_->setText(ttr(table, "translation.copy_all_results", "复制全部译文"));
  core::widgets::setPlainText(resultsBusy_, ttr(table, "translation.translating", "翻译中…"));
  core::widgets::setPlainText(resultsEmpty_, ttr(table, "translation.results_placeholder", "翻译结果将显示在此处"));
  // The three conditions exclude each other: while translating just the busy text shows, even if
  // older results are still in the state; otherwise the list or the empty text does, depending on
  // whether there are results.
  resultsBusy_->setVisible(s.isTranslating);
  resultsEmpty_->setVisible(!s.isTranslating && s.results.isEmpty());
  resultList_->setVisible(!s.isTranslating && !s.results.isEmpty());
  // The list is hidden during a run, so its cards are left as they are and brought up to date once
  // the run has ended.
  if (!s.isTranslating) {
    QList<int> numbers;
    for (int i = 0; i < s.results.size(); ++i) numbers.append(i);
    // A result belongs to its place: the i-th translated text.
    results_->sync(numbers, [](int i) { return QString::number(i); },
                   [this](int) { return new TextResultCard([this](const QString& text) { copyTranslationText(this, text, ttr(this, "common.copied", "已复制")); }); },
                   [&](TextResultCard& card, int i) { card.present(i, s.results.at(i), table); });
  }

  // A narrow tab shows the results only once there are some.
  resultPanel_->setVisible(!compact_ || !s.results.isEmpty() || s.isTranslating);
  // With no history, the heading, its clear button and the list give way to a single line of text.
  historyHead_->setVisible(!s.history.isEmpty());
  historyEmpty_->setVisible(s.history.isEmpty());
  core::widgets::setPlainText(historyEmpty_, ttr(table, "translation.no_history", "暂无翻译历史"));
  core::widgets::setPlainText(historyHeader_, ttr(table, "translation.history_count", "翻译历史（{count} 条）",
                                                  {{QStringLiteral("count"), s.history.size()}}));
  clearHistory_->setText(ttr(table, "common.clear", "清除"));
  if (auto* list = historyPanel_->findChild<QScrollArea*>(QStringLiteral("translation_history_list"))) {
    list->setVisible(!s.history.isEmpty());
  }
  // The sync works on places in the list, and the key and the tile are then taken from the record
  // at that place. Unlike the results, which are keyed by place, history rows are keyed by
  // content, so an entry keeps its tile when another is put above it.
  QList<int> places;
  for (int i = 0; i < s.history.size(); ++i) places.append(i);
  history_->sync(places, [&s](int i) { return historyRecordKey(s.history.at(i)); },
                 [this](int) {
                   // The tile keeps this callback beyond the current update, so it captures just
                   // the tab and none of the locals. The message is looked up at the click, in the
                   // language of that moment.
                   return new TranslationHistoryTile([this](const QString& text) { copyTranslationText(this, text, ttr(this, "common.copied", "已复制")); });
                 },
                 [&](TranslationHistoryTile& tile, int i) { tile.present(i, s.history.at(i), table); });
}

// Builds the input and result panels first and makes the connections last, so setting up the
// widgets does not trigger the handlers.
LanguageDetectTab::LanguageDetectTab(QWidget* parent) : ConsumerWidget(parent) {
  setObjectName(QStringLiteral("translation_detect_tab"));
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(Insets::none);
  inputPanel_ = new QWidget(this);
  inputPanel_->setObjectName(QStringLiteral("translation_detect_input_panel"));
  auto* column = new QVBoxLayout(inputPanel_);
  column->setContentsMargins(Insets::none);
  auto* head = new QHBoxLayout;
  auto* title = core::widgets::plainLabel(QString(), inputPanel_);
  // The title is not kept in a member; updateView() finds it by this name to set its text.
  title->setObjectName(QStringLiteral("translation_detect_title"));
  core::theme::setTextRole(title, core::theme::TextRole::titleSmall);
  clear_ = core::widgets::themedPushButton(inputPanel_, QStringLiteral("translation_detect_clear"), {}, QStringLiteral("clear"), "text");
  paste_ = core::widgets::themedPushButton(inputPanel_, QStringLiteral("translation_detect_paste"), {}, QStringLiteral("content_paste"), "text");
  head->addWidget(title, 1);
  head->addWidget(clear_);
  head->addWidget(paste_);
  column->addLayout(head);
  input_ = new QPlainTextEdit(inputPanel_);
  input_->setObjectName(QStringLiteral("translation_detect_input"));
  column->addWidget(input_, 1);
  detect_ = core::widgets::themedPushButton(inputPanel_, QStringLiteral("translation_detect_run"), {}, QStringLiteral("search"), "filled");
  column->addWidget(detect_);
  error_ = translationErrorBand(inputPanel_, QStringLiteral("translation_detect_error"));
  column->addWidget(error_);
  resultPanel_ = new QWidget(this);
  resultPanel_->setObjectName(QStringLiteral("translation_detect_results"));
  // Needs resultPanel_, and must run before the first update, which writes to the labels and rows
  // it creates.
  setupResults();

  arrangement_.emplace(this, outer, QStringLiteral("translation_detect_compact"));
  arrange(false);
  connect(input_, &QPlainTextEdit::textChanged, this, [this] {
    // Comparing with the state sends on just real changes. If the editor already matches the state
    // there is nothing to report, and the notifier is not called.
    if (auto* s = scope(); s != nullptr && s->read(languageDetectProvider).inputText != input_->toPlainText()) {
      s->read(languageDetectProvider.notifier()).setInputText(input_->toPlainText());
    }
  });
  // Clearing and pasting change the editor alone; its textChanged handler above then carries the
  // new text to the provider, the same way as typing does.
  connect(clear_, &QPushButton::clicked, this, [this] { input_->clear(); });
  connect(paste_, &QPushButton::clicked, this, [this] {
    const QString text = QGuiApplication::clipboard()->text();
    // A clipboard without text, such as one holding an image, gives an empty string; the input is
    // then kept instead of being wiped.
    if (!text.isEmpty()) input_->setPlainText(text);
  });
  connect(detect_, &QPushButton::clicked, this, [this] {
    // The outcome arrives through the state (isDetecting, results, errorMessage), so the return
    // value is not needed here.
    if (auto* s = scope()) (void)s->read(languageDetectProvider.notifier()).detect();
  });
}

void LanguageDetectTab::attachedToScope() { core::theme::notifyThemeChanged(this); }

void LanguageDetectTab::resizeEvent(QResizeEvent* event) {
  ConsumerWidget::resizeEvent(event);
  const bool compact = TranslationTabArrangement::compactAt(width());
  if (compact != compact_) arrange(compact);
}

// The input panel gets a fixed height in the compact form, while the result panel is left to the
// height its contents ask for.
void LanguageDetectTab::arrange(bool compact) {
  compact_ = compact;
  arrangement_->release({inputPanel_, resultPanel_});
  if (compact) {
    inputPanel_->setFixedHeight(260);
    arrangement_->column->insertWidget(0, inputPanel_);
    arrangement_->column->insertWidget(1, resultPanel_);
  } else {
    // The order of these two calls puts the input on the left. The stretches split the width 4 to
    // 6, so 1000 pixels give about 400 and 600, less the spacing.
    arrangement_->row->addWidget(inputPanel_, 4);
    arrangement_->row->addWidget(resultPanel_, 6);
  }
  arrangement_->show(compact);
  if (arranged_) scheduleUpdate();
  arranged_ = true;
}

void LanguageDetectTab::updateView() {
  const auto table = watch(core::i18n::effectiveI18nProvider);
  const auto s = watch(languageDetectProvider);
  if (auto* title = findChild<QLabel*>(QStringLiteral("translation_detect_title"))) {
    core::widgets::setPlainText(title, ttr(table, "translation.input_text", "输入文本"));
  }
  input_->setPlaceholderText(ttr(table, "translation.detect_hint", "输入要检测语言的文本，建议至少 20 个字符以提高准确性…"));
  input_->setAccessibleName(ttr(table, "translation.input_text", "输入文本"));
  // Writes just when the texts differ, which keeps the caret in place while the user types. The
  // blocker silences the editor until the end of this block, so the textChanged handler does not
  // run during the update.
  if (input_->toPlainText() != s.inputText) {
    const QSignalBlocker block(input_);
    input_->setPlainText(s.inputText);
  }
  clear_->setText(ttr(table, "common.clear", "清除"));
  // Follows the state's text, so the button appears with the first character and goes once the
  // input is empty.
  clear_->setVisible(!s.inputText.isEmpty());
  paste_->setText(ttr(table, "translation.paste", "粘贴"));
  detect_->setText(ttr(table, "translation.detect_language", "检测语言"));
  detect_->setEnabled(!s.isDetecting);
  error_->setVisible(s.errorMessage.has_value());
  if (s.errorMessage) error_->setText(*s.errorMessage);
  core::widgets::setPlainText(busy_, ttr(table, "translation.detect_language", "检测语言"));
  core::widgets::setPlainText(emptyTitle_, ttr(table, "translation.detect_results_placeholder", "检测结果将显示在此处"));
  core::widgets::setPlainText(emptyHint_, ttr(table, "translation.detect_support_hint", "支持 100+ 种语言自动识别"));
  // Exactly one of the three parts of the result panel is visible: busy, nothing found yet, or
  // found.
  busy_->setVisible(s.isDetecting);
  empty_->setVisible(!s.isDetecting && s.results.isEmpty());
  found_->setVisible(!s.isDetecting && !s.results.isEmpty());
  // Everything below needs at least one result, as first() may not be called on an empty list. The
  // labels in found_ keep their old texts on this way out, but found_ has just been hidden.
  if (s.isDetecting || s.results.isEmpty()) return;
  // No sorting happens here: the provider's order decides, and its first result is presented as
  // the most likely language.
  const auto& top = s.results.first();
  // Kept in a member because the button that uses it is clicked long after the local state is
  // gone.
  topCode_ = top.code;
  core::widgets::setPlainText(likely_, ttr(table, "translation.most_likely_language", "最可能的语言"));
  core::widgets::setPlainText(topName_, shownLanguageName(this, top.code, top.name));
  core::widgets::setPlainText(topCodeText_, ttr(table, "translation.language_code", "语言代码: {code}", {{QStringLiteral("code"), top.code}}));
  core::widgets::setPlainText(topPercent_, core::utils::formatFixed(top.confidence * 100.0, 1) + u'%');
  core::widgets::setPlainText(confidence_, ttr(table, "translation.confidence", "置信度"));
  go_->setText(ttr(table, "translation.go_translate", "去翻译"));
  core::widgets::setPlainText(candidates_, ttr(table, "translation.candidate_languages", "所有候选语言（{count} 种）",
                                {{QStringLiteral("count"), s.results.size()}}));
  QList<int> ranks;
  for (int i = 0; i < s.results.size(); ++i) ranks.append(i);
  // Rows are keyed by language code, so a language found again in a new detection keeps its line.
  // present() then gives it the new rank, confidence and name, and recolours the bar if it moves
  // into or out of first place.
  lines_->sync(ranks, [&s](int i) { return s.results.at(i).code; }, [](int) { return new DetectedLanguageLine; },
               [&](DetectedLanguageLine& line, int i) {
                 const auto& r = s.results.at(i);
                 line.present(i, r, shownLanguageName(this, r.code, r.name));
               });
}

// Stacks three alternatives in the result panel: a busy text, an empty text and the findings. Each
// has the same stretch, so whichever is visible fills the panel.
void LanguageDetectTab::setupResults() {
  auto* column = new QVBoxLayout(resultPanel_);
  column->setContentsMargins(Insets::none);
  column->setSpacing(Spacing::sm);
  busy_ = core::widgets::plainLabel(QString(), resultPanel_);
  busy_->setAlignment(Qt::AlignCenter);
  column->addWidget(busy_, 1);
  empty_ = new QWidget(resultPanel_);
  auto* emptyColumn = new QVBoxLayout(empty_);
  emptyColumn->setContentsMargins(Insets::none);
  // This stretch and the one after the two labels keep them in the vertical middle.
  emptyColumn->addStretch(1);
  emptyTitle_ = core::widgets::plainLabel(QString(), empty_);
  emptyTitle_->setAlignment(Qt::AlignCenter);
  emptyHint_ = core::widgets::plainLabel(QString(), empty_);
  emptyHint_->setAlignment(Qt::AlignCenter);
  core::theme::setVariant(emptyHint_, "tone", "secondary");
  emptyColumn->addWidget(emptyTitle_);
  emptyColumn->addWidget(emptyHint_);
  emptyColumn->addStretch(1);
  column->addWidget(empty_, 1);
  found_ = new QWidget(resultPanel_);
  auto* foundColumn = new QVBoxLayout(found_);
  foundColumn->setContentsMargins(Insets::none);
  foundColumn->setSpacing(Spacing::sm);
  auto* card = translationCard(found_, QStringLiteral("translation_detect_top"));
  auto* cardRow = new QHBoxLayout(card);
  cardRow->setContentsMargins(Insets::symmetric(Spacing::lgPlus, Spacing::lg));
  auto* left = new QVBoxLayout;
  likely_ = core::widgets::plainLabel(QString(), card);
  core::theme::setVariant(likely_, "tone", "secondary");
  topName_ = core::widgets::plainLabel(QString(), card);
  core::theme::setTextRole(topName_, core::theme::TextRole::headlineSmall);
  topCodeText_ = core::widgets::plainLabel(QString(), card);
  left->addWidget(likely_);
  left->addWidget(topName_);
  left->addWidget(topCodeText_);
  cardRow->addLayout(left, 1);
  auto* right = new QVBoxLayout;
  topPercent_ = core::widgets::plainLabel(QString(), card);
  core::theme::setTextRole(topPercent_, core::theme::TextRole::titleLarge);
  core::theme::setVariant(topPercent_, "tone", "primary");
  confidence_ = core::widgets::plainLabel(QString(), card);
  go_ = core::widgets::themedPushButton(card, QStringLiteral("translation_detect_go_translate"), {}, QStringLiteral("translate"), "text");
  connect(go_, &QPushButton::clicked, this, [this] {
    // Reads topCode_ at the click, so one connection serves every later detection. The button lies
    // inside found_, which updateView() shows just when there are results and so a code to pass
    // on.
    if (auto* sc = scope()) sc->read(textTranslationProvider.notifier()).setSourceLanguage(topCode_);
  });
  right->addWidget(topPercent_, 0, Qt::AlignRight);
  right->addWidget(confidence_, 0, Qt::AlignRight);
  right->addWidget(go_, 0, Qt::AlignRight);
  cardRow->addLayout(right);
  foundColumn->addWidget(card);
  candidates_ = core::widgets::plainLabel(QString(), found_);
  foundColumn->addWidget(candidates_);
  // The candidate rows get a layout of their own, so the heading above and the stretch below are
  // not mixed in with what the row list manages.
  auto* lines = new QVBoxLayout;
  lines->setContentsMargins(Insets::none);
  lines->setSpacing(Spacing::sm);
  // Joined to the column of found_ before the row list gets it: the lines are created without a
  // parent, and a widget added to a layout installed on found_ becomes its child.
  foundColumn->addLayout(lines);
  lines_ = std::make_unique<core::widgets::KeyedRowList<DetectedLanguageLine>>(lines);
  // Keeps the card and the candidate lines at the top when there are few of them.
  foundColumn->addStretch(1);
  column->addWidget(found_, 1);
}

}  // namespace features::translation
