#include "features/translation/presentation/pages/tabs/text_translation_tabs.h"

#include "core/feedback/app_feedback.h"
#include "core/theme/app_style.h"
#include "core/theme/material_icons.h"
#include "core/theme/theme_context.h"
#include "core/utils/number_text.h"
#include "core/utils/text_rules.h"
#include "core/widgets/elided_text.h"
#include "core/widgets/plain_text.h"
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

namespace features::translation {


// One source text: its number, the detected language, the editor and, once translated, the result.
class TextInputCard final : public QFrame {
 public:
  TextInputCard(QWidget* parent, int index) : QFrame(parent), index_(index) {
    setObjectName(QStringLiteral("translation_text_card_%1").arg(index));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(10, 8, 10, 8);
    column->setSpacing(6);
    auto* header = new QHBoxLayout;
    badge_ = core::widgets::plainLabel(QString::number(index + 1), this);
    core::theme::setTextRole(badge_, core::theme::TextRole::labelMedium);
    core::theme::setVariant(badge_, "tone", "primary");
    language_ = translationChip(this, QString());
    remove_ = translationIconButton(this, QStringLiteral("translation_text_remove_%1").arg(index), QStringLiteral("close"),
                                    ttr(this, "common.delete", "删除"));
    header->addWidget(badge_, 0, Qt::AlignVCenter);
    header->addWidget(language_, 0, Qt::AlignVCenter);
    header->addStretch(1);
    header->addWidget(remove_);
    column->addLayout(header);
    edit_ = new QPlainTextEdit(this);
    edit_->setObjectName(QStringLiteral("translation_text_input_%1").arg(index));
    edit_->setPlaceholderText(ttr(this, "translation.hint_input_text", "输入原文…"));
    edit_->setAccessibleName(ttr(this, "translation.hint_input_text", "输入原文…"));
    const int line = edit_->fontMetrics().lineSpacing();
    edit_->setMinimumHeight(line * 2 + 16);
    edit_->setMaximumHeight(line * 4 + 16);
    column->addWidget(edit_);
    resultBox_ = new QWidget(this);
    auto* resultRow = new QHBoxLayout(resultBox_);
    resultRow->setContentsMargins(8, 6, 8, 6);
    result_ = core::widgets::plainLabel(QString(), resultBox_);
    result_->setWordWrap(true);
    result_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    core::theme::setVariant(result_, "tone", "primary");
    copy_ = translationIconButton(resultBox_, QStringLiteral("translation_text_copy_%1").arg(index),
                                  QStringLiteral("content_copy"), ttr(this, "translation.copy_translation", "复制译文"));
    resultRow->addWidget(result_, 1);
    resultRow->addWidget(copy_, 0, Qt::AlignTop);
    column->addWidget(resultBox_);
    connect(edit_, &QPlainTextEdit::textChanged, this, [this] {
      if (syncing_) return;
      if (auto* s = core::state::findScope(this)) s->read(textTranslationProvider.notifier()).updateText(index_, edit_->toPlainText());
    });
    connect(remove_, &QToolButton::clicked, this, [this] {
      if (auto* s = core::state::findScope(this)) s->read(textTranslationProvider.notifier()).removeText(index_);
    });
    connect(copy_, &QToolButton::clicked, this, [this] {
      copyTranslationText(this, result_->text(), ttr(this, "common.copied", "已复制"));
    });
  }

  void show(const QString& text, const std::optional<QString>& result, const std::optional<QString>& detected, bool removable) {
    if (edit_->toPlainText() != text) {
      syncing_ = true;
      edit_->setPlainText(text);
      syncing_ = false;
    }
    core::widgets::setPlainText(language_, detected.value_or(QString()));
    language_->setVisible(detected.has_value() && !detected->isEmpty());
    remove_->setEnabled(removable);
    const bool hasResult = result.has_value() && !result->isEmpty();
    resultBox_->setVisible(hasResult);
    if (hasResult) core::widgets::setPlainText(result_, *result);
  }

 private:
  int index_;
  bool syncing_ = false;
  QLabel* badge_ = nullptr;
  QLabel* language_ = nullptr;
  QToolButton* remove_ = nullptr;
  QPlainTextEdit* edit_ = nullptr;
  QWidget* resultBox_ = nullptr;
  QLabel* result_ = nullptr;
  QToolButton* copy_ = nullptr;
};

TextTranslationTab::TextTranslationTab(QWidget* parent) : ConsumerWidget(parent) {
  setObjectName(QStringLiteral("translation_text_tab"));
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);

  inputPanel_ = new QWidget(this);
  inputPanel_->setObjectName(QStringLiteral("translation_text_inputs"));
  auto* inputColumn = new QVBoxLayout(inputPanel_);
  inputColumn->setContentsMargins(0, 0, 0, 0);
  auto* inputHead = new QHBoxLayout;
  inputHeader_ = core::widgets::plainLabel(QString(), inputPanel_);
  core::theme::setTextRole(inputHeader_, core::theme::TextRole::titleSmall);
  add_ = translationButton(inputPanel_, QStringLiteral("translation_text_add"), "text", QStringLiteral("add"));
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
  cards_->setContentsMargins(0, 0, 0, 0);
  cards_->setSpacing(8);
  cards_->addStretch(1);
  scroll->setWidget(cardsHolder);
  inputColumn->addWidget(scroll, 1);
  error_ = translationErrorBand(inputPanel_, QStringLiteral("translation_text_error"));
  inputColumn->addWidget(error_);
  translate_ = translationButton(inputPanel_, QStringLiteral("translation_text_translate"), "filled", QStringLiteral("translate"));
  connect(translate_, &QPushButton::clicked, this, [this] {
    if (auto* s = scope()) (void)s->read(textTranslationProvider.notifier()).translate();
  });
  inputColumn->addWidget(translate_);

  resultPanel_ = new QWidget(this);
  resultPanel_->setObjectName(QStringLiteral("translation_text_results"));
  auto* resultColumn = new QVBoxLayout(resultPanel_);
  resultColumn->setContentsMargins(0, 0, 0, 0);
  auto* resultHead = new QHBoxLayout;
  resultHeader_ = core::widgets::plainLabel(QString(), resultPanel_);
  core::theme::setTextRole(resultHeader_, core::theme::TextRole::titleSmall);
  copyAll_ = translationButton(resultPanel_, QStringLiteral("translation_text_copy_all"), "text", QStringLiteral("copy_all"));
  connect(copyAll_, &QPushButton::clicked, this, [this] {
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
  results_ = new QVBoxLayout(resultHolder);
  results_->setContentsMargins(0, 0, 0, 0);
  results_->setSpacing(8);
  resultScroll->setWidget(resultHolder);
  resultColumn->addWidget(resultScroll, 1);

  historyPanel_ = translationCard(this, QStringLiteral("translation_history_panel"));
  auto* historyColumn = new QVBoxLayout(historyPanel_);
  historyColumn->setContentsMargins(10, 8, 10, 8);
  historyHead_ = new QWidget(historyPanel_);
  auto* historyHead = new QHBoxLayout(historyHead_);
  historyHead->setContentsMargins(0, 0, 0, 0);
  auto* historyIcon = new QLabel(historyHead_);
  historyIcon->setFixedSize(18, 18);
  core::theme::onThemeChange(historyIcon, [historyIcon] {
    const auto& scheme = core::theme::ThemeContextX::scheme(historyIcon);
    historyIcon->setPixmap(core::theme::MaterialIcons::pixmap(QStringLiteral("history"), 18,
                                                              core::theme::toQColor(scheme.primary), historyIcon->devicePixelRatioF()));
  });
  historyHeader_ = core::widgets::plainLabel(QString(), historyHead_);
  core::theme::setTextRole(historyHeader_, core::theme::TextRole::titleSmall);
  clearHistory_ = translationButton(historyHead_, QStringLiteral("translation_history_clear"), "text", QStringLiteral("cleaning_services"));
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
  historyScroll->setObjectName(QStringLiteral("translation_history_list"));
  historyScroll->setWidgetResizable(true);
  historyScroll->setFrameShape(QFrame::NoFrame);
  auto* historyHolder = new QWidget(historyScroll);
  history_ = new QVBoxLayout(historyHolder);
  history_->setContentsMargins(0, 0, 0, 0);
  history_->setSpacing(0);
  historyScroll->setWidget(historyHolder);
  historyColumn->addWidget(historyScroll, 1);

  arrangement_.emplace(this, outer, QStringLiteral("translation_text_compact"));
  wideRight_ = new QVBoxLayout;
  wideRight_->setSpacing(12);
  arrangement_->row->addLayout(wideRight_, 5);
  arrange(false);
}

void TextTranslationTab::resizeEvent(QResizeEvent* event) {
  ConsumerWidget::resizeEvent(event);
  const bool compact = TranslationTabArrangement::compactAt(width());
  if (compact != compact_) arrange(compact);
}

void TextTranslationTab::arrange(bool compact) {
  compact_ = compact;
  arrangement_->release({inputPanel_, resultPanel_, historyPanel_});
  wideRight_->removeWidget(resultPanel_);
  wideRight_->removeWidget(historyPanel_);
  if (compact) {
    inputPanel_->setFixedHeight(320);
    resultPanel_->setFixedHeight(280);
    historyPanel_->setFixedHeight(280);
    arrangement_->column->insertWidget(0, inputPanel_);
    arrangement_->column->insertWidget(1, resultPanel_);
    arrangement_->column->insertWidget(2, historyPanel_);
  } else {
    arrangement_->row->insertWidget(0, inputPanel_, 5);
    wideRight_->addWidget(resultPanel_, 3);
    wideRight_->addWidget(historyPanel_, 2);
  }
  arrangement_->show(compact);
  if (arranged_) scheduleUpdate();
  arranged_ = true;
}

void TextTranslationTab::updateView() {
  const auto table = watch(core::i18n::effectiveI18nProvider);
  const auto s = watch(textTranslationProvider);
  core::widgets::setPlainText(inputHeader_, ttr(table, "translation.source_text_count", "原文（{count} 条）",
                                                {{QStringLiteral("count"), s.texts.size()}}));
  add_->setText(ttr(table, "translation.add", "添加"));

  // Cards are kept while their count stays, so typing never loses the editor.
  while (cardList_.size() > s.texts.size()) delete cardList_.takeLast();
  while (cardList_.size() < s.texts.size()) {
    auto* card = new TextInputCard(cards_->parentWidget(), static_cast<int>(cardList_.size()));
    cards_->insertWidget(cards_->count() - 1, card);
    cardList_.append(card);
  }
  // The i-th result belongs to the i-th text that is not blank.
  int resultIndex = 0;
  for (qsizetype i = 0; i < s.texts.size(); ++i) {
    std::optional<QString> result;
    std::optional<QString> detected;
    if (!core::utils::isBlank(s.texts.at(i))) {
      if (resultIndex < s.results.size()) result = s.results.at(resultIndex);
      if (resultIndex < s.detectedLanguages.size()) detected = s.detectedLanguages.at(resultIndex);
      ++resultIndex;
    }
    cardList_.at(i)->show(s.texts.at(i), result, detected, s.texts.size() > 1);
  }
  error_->setVisible(s.errorMessage.has_value());
  if (s.errorMessage) core::widgets::setPlainText(error_, *s.errorMessage);
  int nonBlank = 0;
  for (const auto& t : s.texts) nonBlank += core::utils::isBlank(t) ? 0 : 1;
  translate_->setEnabled(!s.isTranslating);
  translate_->setText(s.isTranslating ? ttr(table, "translation.translating", "翻译中…")
                                      : ttr(table, "translation.translate_all_count", "翻译全部（{count} 条）",
                                            {{QStringLiteral("count"), nonBlank}}));

  core::widgets::setPlainText(resultHeader_, ttr(table, "translation.translated_text_count", "译文（{count} 条）",
                                                 {{QStringLiteral("count"), s.results.size()}}));
  copyAll_->setVisible(!s.results.isEmpty());
  copyAll_->setText(ttr(table, "translation.copy_all_results", "复制全部译文"));
  clearTranslationLayout(results_);
  if (s.isTranslating) {
    auto* busy = core::widgets::plainLabel(ttr(table, "translation.translating", "翻译中…"), results_->parentWidget());
    busy->setAlignment(Qt::AlignCenter);
    results_->addWidget(busy, 1);
  } else if (s.results.isEmpty()) {
    auto* empty = core::widgets::plainLabel(ttr(table, "translation.results_placeholder", "翻译结果将显示在此处"),
                                            results_->parentWidget());
    empty->setAlignment(Qt::AlignCenter);
    core::theme::setVariant(empty, "tone", "secondary");
    results_->addWidget(empty, 1);
  } else {
    for (qsizetype i = 0; i < s.results.size(); ++i) {
      auto* card = translationCard(results_->parentWidget(), QStringLiteral("translation_result_%1").arg(i));
      auto* line = new QHBoxLayout(card);
      line->setContentsMargins(10, 8, 10, 8);
      auto* number = core::widgets::plainLabel(QString::number(i + 1), card);
      core::theme::setVariant(number, "tone", "primary");
      auto* text = core::widgets::plainLabel(s.results.at(i), card);
      text->setWordWrap(true);
      text->setTextInteractionFlags(Qt::TextSelectableByMouse);
      const QString value = s.results.at(i);
      auto* copy = translationIconButton(card, QStringLiteral("translation_result_copy_%1").arg(i),
                                         QStringLiteral("content_copy"), ttr(table, "translation.copy_translation", "复制译文"));
      QObject::connect(copy, &QToolButton::clicked, this,
                       [this, value] { copyTranslationText(this, value, ttr(this, "common.copied", "已复制")); });
      line->addWidget(number, 0, Qt::AlignTop);
      line->addWidget(text, 1);
      line->addWidget(copy, 0, Qt::AlignTop);
      results_->addWidget(card);
    }
    results_->addStretch(1);
  }

  // A narrow tab shows the results only once there are some.
  resultPanel_->setVisible(!compact_ || !s.results.isEmpty() || s.isTranslating);
  historyHead_->setVisible(!s.history.isEmpty());
  historyEmpty_->setVisible(s.history.isEmpty());
  core::widgets::setPlainText(historyEmpty_, ttr(table, "translation.no_history", "暂无翻译历史"));
  core::widgets::setPlainText(historyHeader_, ttr(table, "translation.history_count", "翻译历史（{count} 条）",
                                                  {{QStringLiteral("count"), s.history.size()}}));
  clearHistory_->setText(ttr(table, "common.clear", "清除"));
  if (auto* list = historyPanel_->findChild<QScrollArea*>(QStringLiteral("translation_history_list"))) {
    list->setVisible(!s.history.isEmpty());
  }
  clearTranslationLayout(history_);
  for (qsizetype i = 0; i < s.history.size(); ++i) {
    const auto& record = s.history.at(i);
    auto* tile = new QWidget(history_->parentWidget());
    tile->setObjectName(QStringLiteral("translation_history_%1").arg(i));
    auto* tileRow = new QHBoxLayout(tile);
    tileRow->setContentsMargins(4, 6, 4, 6);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto* source = new core::widgets::ElidedText(record.sourceText, tile);
    source->setMaxLines(1);
    source->setAccessibleName(record.sourceText);
    auto* translated = new core::widgets::ElidedText(record.translatedText, tile);
    translated->setMaxLines(1);
    translated->setAccessibleName(record.translatedText);
    translated->setColorOf([](const QWidget* w) { return core::theme::toQColor(core::theme::ThemeContextX::scheme(w).primary); });
    auto* meta = new QHBoxLayout;
    meta->setSpacing(4);
    meta->addWidget(translationChip(tile, record.sourceLanguage));
    auto* arrow = core::widgets::plainLabel(QStringLiteral("→"), tile);
    core::theme::setVariant(arrow, "tone", "secondary");
    meta->addWidget(arrow);
    meta->addWidget(translationChip(tile, record.targetLanguage));
    meta->addStretch(1);
    auto* duration = core::widgets::plainLabel(QString::number(record.durationMs) + QStringLiteral("ms"), tile);
    core::theme::setTextRole(duration, core::theme::TextRole::labelSmall);
    core::theme::setVariant(duration, "tone", "secondary");
    meta->addWidget(duration);
    texts->addWidget(source);
    texts->addWidget(translated);
    texts->addLayout(meta);
    tileRow->addLayout(texts, 1);
    const QString value = record.translatedText;
    auto* copy = translationIconButton(tile, QStringLiteral("translation_history_copy_%1").arg(i),
                                       QStringLiteral("content_copy"), ttr(table, "translation.copy_translation", "复制译文"));
    QObject::connect(copy, &QToolButton::clicked, this,
                     [this, value] { copyTranslationText(this, value, ttr(this, "common.copied", "已复制")); });
    tileRow->addWidget(copy, 0, Qt::AlignVCenter);
    if (i > 0) history_->addWidget(translationRule(history_->parentWidget()));
    history_->addWidget(tile);
  }
  history_->addStretch(1);
}

LanguageDetectTab::LanguageDetectTab(QWidget* parent) : ConsumerWidget(parent) {
  setObjectName(QStringLiteral("translation_detect_tab"));
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  inputPanel_ = new QWidget(this);
  inputPanel_->setObjectName(QStringLiteral("translation_detect_input_panel"));
  auto* column = new QVBoxLayout(inputPanel_);
  column->setContentsMargins(0, 0, 0, 0);
  auto* head = new QHBoxLayout;
  auto* title = core::widgets::plainLabel(QString(), inputPanel_);
  title->setObjectName(QStringLiteral("translation_detect_title"));
  core::theme::setTextRole(title, core::theme::TextRole::titleSmall);
  clear_ = translationButton(inputPanel_, QStringLiteral("translation_detect_clear"), "text", QStringLiteral("clear"));
  paste_ = translationButton(inputPanel_, QStringLiteral("translation_detect_paste"), "text", QStringLiteral("content_paste"));
  head->addWidget(title, 1);
  head->addWidget(clear_);
  head->addWidget(paste_);
  column->addLayout(head);
  input_ = new QPlainTextEdit(inputPanel_);
  input_->setObjectName(QStringLiteral("translation_detect_input"));
  column->addWidget(input_, 1);
  detect_ = translationButton(inputPanel_, QStringLiteral("translation_detect_run"), "filled", QStringLiteral("search"));
  column->addWidget(detect_);
  error_ = translationErrorBand(inputPanel_, QStringLiteral("translation_detect_error"));
  column->addWidget(error_);
  resultPanel_ = new QWidget(this);
  resultPanel_->setObjectName(QStringLiteral("translation_detect_results"));
  results_ = new QVBoxLayout(resultPanel_);
  results_->setContentsMargins(0, 0, 0, 0);
  results_->setSpacing(6);

  arrangement_.emplace(this, outer, QStringLiteral("translation_detect_compact"));
  arrange(false);
  connect(input_, &QPlainTextEdit::textChanged, this, [this] {
    if (auto* s = scope(); s != nullptr && s->read(languageDetectProvider).inputText != input_->toPlainText()) {
      s->read(languageDetectProvider.notifier()).setInputText(input_->toPlainText());
    }
  });
  connect(clear_, &QPushButton::clicked, this, [this] { input_->clear(); });
  connect(paste_, &QPushButton::clicked, this, [this] {
    const QString text = QGuiApplication::clipboard()->text();
    if (!text.isEmpty()) input_->setPlainText(text);
  });
  connect(detect_, &QPushButton::clicked, this, [this] {
    if (auto* s = scope()) (void)s->read(languageDetectProvider.notifier()).detect();
  });
}

void LanguageDetectTab::resizeEvent(QResizeEvent* event) {
  ConsumerWidget::resizeEvent(event);
  const bool compact = TranslationTabArrangement::compactAt(width());
  if (compact != compact_) arrange(compact);
}

void LanguageDetectTab::arrange(bool compact) {
  compact_ = compact;
  arrangement_->release({inputPanel_, resultPanel_});
  if (compact) {
    inputPanel_->setFixedHeight(260);
    arrangement_->column->insertWidget(0, inputPanel_);
    arrangement_->column->insertWidget(1, resultPanel_);
  } else {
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
  if (input_->toPlainText() != s.inputText) {
    const QSignalBlocker block(input_);
    input_->setPlainText(s.inputText);
  }
  clear_->setText(ttr(table, "common.clear", "清除"));
  clear_->setVisible(!s.inputText.isEmpty());
  paste_->setText(ttr(table, "translation.paste", "粘贴"));
  detect_->setText(ttr(table, "translation.detect_language", "检测语言"));
  detect_->setEnabled(!s.isDetecting);
  error_->setVisible(s.errorMessage.has_value());
  if (s.errorMessage) core::widgets::setPlainText(error_, *s.errorMessage);
  clearTranslationLayout(results_);
  auto* parent = results_->parentWidget();
  if (s.isDetecting) {
    auto* busy = core::widgets::plainLabel(ttr(table, "translation.detect_language", "检测语言"), parent);
    busy->setAlignment(Qt::AlignCenter);
    results_->addWidget(busy, 1);
    return;
  }
  if (s.results.isEmpty()) {
    results_->addStretch(1);
    auto* empty = core::widgets::plainLabel(ttr(table, "translation.detect_results_placeholder", "检测结果将显示在此处"), parent);
    empty->setAlignment(Qt::AlignCenter);
    auto* hint = core::widgets::plainLabel(ttr(table, "translation.detect_support_hint", "支持 100+ 种语言自动识别"), parent);
    hint->setAlignment(Qt::AlignCenter);
    core::theme::setVariant(hint, "tone", "secondary");
    results_->addWidget(empty);
    results_->addWidget(hint);
    results_->addStretch(1);
    return;
  }
  const auto& top = s.results.first();
  auto* card = translationCard(parent, QStringLiteral("translation_detect_top"));
  auto* cardRow = new QHBoxLayout(card);
  cardRow->setContentsMargins(14, 12, 14, 12);
  auto* left = new QVBoxLayout;
  auto* likely = core::widgets::plainLabel(ttr(table, "translation.most_likely_language", "最可能的语言"), card);
  core::theme::setVariant(likely, "tone", "secondary");
  auto* name = core::widgets::plainLabel(shownLanguageName(this, top.code, top.name), card);
  core::theme::setTextRole(name, core::theme::TextRole::headlineSmall);
  auto* code = core::widgets::plainLabel(ttr(table, "translation.language_code", "语言代码: {code}", {{QStringLiteral("code"), top.code}}), card);
  left->addWidget(likely);
  left->addWidget(name);
  left->addWidget(code);
  cardRow->addLayout(left, 1);
  auto* right = new QVBoxLayout;
  auto* percent = core::widgets::plainLabel(core::utils::formatFixed(top.confidence * 100.0, 1) + u'%', card);
  core::theme::setTextRole(percent, core::theme::TextRole::titleLarge);
  core::theme::setVariant(percent, "tone", "primary");
  auto* confidence = core::widgets::plainLabel(ttr(table, "translation.confidence", "置信度"), card);
  auto* go = translationButton(card, QStringLiteral("translation_detect_go_translate"), "text", QStringLiteral("translate"));
  go->setText(ttr(table, "translation.go_translate", "去翻译"));
  const QString topCode = top.code;
  connect(go, &QPushButton::clicked, this, [this, topCode] {
    if (auto* sc = scope()) sc->read(textTranslationProvider.notifier()).setSourceLanguage(topCode);
  });
  right->addWidget(percent, 0, Qt::AlignRight);
  right->addWidget(confidence, 0, Qt::AlignRight);
  right->addWidget(go, 0, Qt::AlignRight);
  cardRow->addLayout(right);
  results_->addWidget(card);
  results_->addWidget(core::widgets::plainLabel(ttr(table, "translation.candidate_languages", "所有候选语言（{count} 种）",
                                                    {{QStringLiteral("count"), s.results.size()}}),
                                                parent));
  for (qsizetype i = 0; i < s.results.size(); ++i) {
    const auto& r = s.results.at(i);
    auto* line = new QWidget(parent);
    auto* lineRow = new QHBoxLayout(line);
    lineRow->setContentsMargins(0, 0, 0, 0);
    auto* number = core::widgets::plainLabel(QString::number(i + 1) + u'.', line);
    number->setFixedWidth(28);
    const QString shownName = shownLanguageName(this, r.code, r.name);
    auto* rowName = core::widgets::plainLabel(shownName, line);
    rowName->setFixedWidth(120);
    auto* bar = new QProgressBar(line);
    bar->setObjectName(QStringLiteral("translation_detect_bar_%1").arg(i));
    bar->setRange(0, 1000);
    bar->setTextVisible(false);
    bar->setFixedHeight(10);
    const double clamped = std::clamp(r.confidence, 0.0, 1.0);
    bar->setValue(static_cast<int>(clamped * 1000));
    bar->setAccessibleName(shownName);
    // The most likely language in the primary colour, the others in the secondary one.
    core::theme::onThemeChange(bar, [bar, first = i == 0] {
      const auto& scheme = core::theme::ThemeContextX::scheme(bar);
      bar->setStyleSheet(QStringLiteral("QProgressBar { background: %1; border: none; border-radius: 5px; }"
                                        "QProgressBar::chunk { background: %2; border-radius: 5px; }")
                             .arg(core::theme::toQColor(scheme.surfaceContainerHighest).name(),
                                  core::theme::toQColor(first ? scheme.primary : scheme.secondary).name()));
    });
    auto* value = core::widgets::plainLabel(core::utils::formatFixed(clamped * 100.0, 1) + u'%', line);
    value->setFixedWidth(50);
    value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    auto* rowCode = core::widgets::plainLabel(r.code, line);
    rowCode->setFixedWidth(40);
    rowCode->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    core::theme::setVariant(rowCode, "tone", "muted");
    lineRow->addWidget(number);
    lineRow->addWidget(rowName);
    lineRow->addWidget(bar, 1);
    lineRow->addWidget(value);
    lineRow->addWidget(rowCode);
    results_->addWidget(line);
  }
  results_->addStretch(1);
}

}  // namespace features::translation
