#include "features/translation/presentation/pages/tabs/text_translation_tabs.h"

#include "core/feedback/app_feedback.h"
#include "core/theme/app_style.h"
#include "core/theme/material_icons.h"
#include "core/theme/theme_context.h"
#include "core/utils/number_text.h"
#include "core/utils/text_rules.h"
#include "core/widgets/plain_text.h"
#include "features/translation/presentation/providers/translation_providers.h"
#include "features/translation/presentation/translation_text.h"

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

namespace {

void clearTranslationLayout(QLayout* layout) {
  while (auto* item = layout->takeAt(0)) {
    if (auto* w = item->widget()) w->deleteLater();
    delete item;
  }
}

QPushButton* translationButton(QWidget* parent, const char* key, const char* variant, const QString& icon = {}) {
  auto* button = new QPushButton(parent);
  button->setObjectName(QString::fromLatin1(key));
  button->setProperty("variant", QString::fromLatin1(variant));
  button->setAutoDefault(false);
  if (!icon.isEmpty()) {
    const bool filled = qstrcmp(variant, "filled") == 0;
    core::theme::onThemeChange(button, [button, icon, filled] {
      const auto& scheme = core::theme::ThemeContextX::scheme(button);
      button->setIcon(core::theme::MaterialIcons::icon(
          icon, core::theme::toQColor(filled ? scheme.onPrimary : scheme.primary), 18));
    });
  }
  return button;
}

QToolButton* translationIconButton(QWidget* parent, const QString& key, const QString& icon, const QString& tip) {
  auto* button = new QToolButton(parent);
  button->setObjectName(key);
  button->setAutoRaise(true);
  button->setAccessibleName(tip);
  core::widgets::setPlainToolTip(button, tip);
  core::theme::setVariant(button, "variant", "icon");
  core::theme::onThemeChange(button, [button, icon] {
    const auto& scheme = core::theme::ThemeContextX::scheme(button);
    button->setIcon(core::theme::MaterialIcons::icon(icon, core::theme::toQColor(scheme.primary), 16));
  });
  return button;
}

void copyTranslationText(QWidget* context, const QString& text, const QString& message) {
  QGuiApplication::clipboard()->setText(text);
  if (auto* scope = core::state::findScope(context)) scope->read(core::feedback::appFeedbackProvider.notifier()).info(message);
}

QFrame* translationCard(QWidget* parent, const QString& key) {
  auto* card = new QFrame(parent);
  card->setObjectName(key);
  card->setAttribute(Qt::WA_StyledBackground);
  core::theme::onThemeChange(card, [card] {
    const auto& scheme = core::theme::ThemeContextX::scheme(card);
    card->setStyleSheet(QStringLiteral("#%1 { background: %2; border: 1px solid %3; border-radius: 10px; }")
                            .arg(card->objectName(), core::theme::toQColor(scheme.surfaceContainerLow).name(),
                                 core::theme::toQColor(scheme.outlineVariant).name()));
  });
  return card;
}

QLabel* translationErrorBand(QWidget* parent, const char* key) {
  auto* band = core::widgets::plainLabel(QString(), parent);
  band->setObjectName(QString::fromLatin1(key));
  band->setWordWrap(true);
  band->setContentsMargins(12, 8, 12, 8);
  band->setAttribute(Qt::WA_StyledBackground);
  core::theme::setTextRole(band, core::theme::TextRole::bodySmall);
  core::theme::onThemeChange(band, [band] {
    const auto& scheme = core::theme::ThemeContextX::scheme(band);
    band->setStyleSheet(QStringLiteral("#%1 { background: %2; color: %3; border-radius: 8px; }")
                            .arg(band->objectName(), core::theme::toQColor(scheme.errorContainer).name(),
                                 core::theme::toQColor(scheme.onErrorContainer).name()));
  });
  band->hide();
  return band;
}

}  // namespace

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
    language_ = core::widgets::plainLabel(QString(), this);
    core::theme::setTextRole(language_, core::theme::TextRole::labelSmall);
    core::theme::setVariant(language_, "tone", "secondary");
    remove_ = translationIconButton(this, QStringLiteral("translation_text_remove_%1").arg(index), QStringLiteral("close"),
                                    ttr(this, "common.delete", "删除"));
    header->addWidget(badge_);
    header->addWidget(language_);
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
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(16, 12, 16, 12);
  row->setSpacing(16);

  auto* input = new QWidget(this);
  auto* inputColumn = new QVBoxLayout(input);
  inputColumn->setContentsMargins(0, 0, 0, 0);
  auto* inputHead = new QHBoxLayout;
  inputHeader_ = core::widgets::plainLabel(QString(), input);
  core::theme::setTextRole(inputHeader_, core::theme::TextRole::titleSmall);
  add_ = translationButton(input, "translation_text_add", "text", QStringLiteral("add"));
  connect(add_, &QPushButton::clicked, this, [this] {
    if (auto* s = scope()) s->read(textTranslationProvider.notifier()).addText();
  });
  inputHead->addWidget(inputHeader_, 1);
  inputHead->addWidget(add_);
  inputColumn->addLayout(inputHead);
  auto* scroll = new QScrollArea(input);
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  auto* cardsHolder = new QWidget(scroll);
  cards_ = new QVBoxLayout(cardsHolder);
  cards_->setContentsMargins(0, 0, 0, 0);
  cards_->setSpacing(8);
  cards_->addStretch(1);
  scroll->setWidget(cardsHolder);
  inputColumn->addWidget(scroll, 1);
  error_ = translationErrorBand(input, "translation_text_error");
  inputColumn->addWidget(error_);
  translate_ = translationButton(input, "translation_text_translate", "filled", QStringLiteral("translate"));
  connect(translate_, &QPushButton::clicked, this, [this] {
    if (auto* s = scope()) (void)s->read(textTranslationProvider.notifier()).translate();
  });
  inputColumn->addWidget(translate_);
  row->addWidget(input, 5);

  auto* right = new QWidget(this);
  auto* rightColumn = new QVBoxLayout(right);
  rightColumn->setContentsMargins(0, 0, 0, 0);
  auto* resultHead = new QHBoxLayout;
  resultHeader_ = core::widgets::plainLabel(QString(), right);
  core::theme::setTextRole(resultHeader_, core::theme::TextRole::titleSmall);
  copyAll_ = translationButton(right, "translation_text_copy_all", "text", QStringLiteral("copy_all"));
  connect(copyAll_, &QPushButton::clicked, this, [this] {
    if (auto* s = scope()) {
      copyTranslationText(this, s->read(textTranslationProvider).results.join(QStringLiteral("\n\n")),
                          ttr(this, "translation.copied_all_results", "已复制全部译文"));
    }
  });
  resultHead->addWidget(resultHeader_, 1);
  resultHead->addWidget(copyAll_);
  rightColumn->addLayout(resultHead);
  auto* resultScroll = new QScrollArea(right);
  resultScroll->setWidgetResizable(true);
  resultScroll->setFrameShape(QFrame::NoFrame);
  auto* resultHolder = new QWidget(resultScroll);
  results_ = new QVBoxLayout(resultHolder);
  results_->setContentsMargins(0, 0, 0, 0);
  results_->setSpacing(8);
  resultScroll->setWidget(resultHolder);
  rightColumn->addWidget(resultScroll, 3);
  auto* historyHead = new QHBoxLayout;
  historyHeader_ = core::widgets::plainLabel(QString(), right);
  core::theme::setTextRole(historyHeader_, core::theme::TextRole::titleSmall);
  clearHistory_ = translationButton(right, "translation_history_clear", "text", QStringLiteral("cleaning_services"));
  connect(clearHistory_, &QPushButton::clicked, this, [this] {
    if (auto* s = scope()) s->read(textTranslationProvider.notifier()).clearHistory();
  });
  historyHead->addWidget(historyHeader_, 1);
  historyHead->addWidget(clearHistory_);
  rightColumn->addLayout(historyHead);
  auto* historyScroll = new QScrollArea(right);
  historyScroll->setWidgetResizable(true);
  historyScroll->setFrameShape(QFrame::NoFrame);
  auto* historyHolder = new QWidget(historyScroll);
  history_ = new QVBoxLayout(historyHolder);
  history_->setContentsMargins(0, 0, 0, 0);
  history_->setSpacing(0);
  historyScroll->setWidget(historyHolder);
  rightColumn->addWidget(historyScroll, 2);
  row->addWidget(right, 5);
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

  core::widgets::setPlainText(historyHeader_, s.history.isEmpty()
                                                  ? ttr(table, "translation.no_history", "暂无翻译历史")
                                                  : ttr(table, "translation.history_count", "翻译历史（{count} 条）",
                                                        {{QStringLiteral("count"), s.history.size()}}));
  clearHistory_->setVisible(!s.history.isEmpty());
  clearHistory_->setText(ttr(table, "common.clear", "清除"));
  clearTranslationLayout(history_);
  for (qsizetype i = 0; i < s.history.size(); ++i) {
    const auto& record = s.history.at(i);
    auto* tile = new QWidget(history_->parentWidget());
    tile->setObjectName(QStringLiteral("translation_history_%1").arg(i));
    auto* tileRow = new QHBoxLayout(tile);
    tileRow->setContentsMargins(4, 6, 4, 6);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto* source = core::widgets::plainLabel(record.sourceText.section(u'\n', 0, 0), tile);
    auto* translated = core::widgets::plainLabel(record.translatedText.section(u'\n', 0, 0), tile);
    core::theme::setVariant(translated, "tone", "primary");
    auto* meta = core::widgets::plainLabel(record.sourceLanguage + QStringLiteral(" → ") + record.targetLanguage +
                                               QStringLiteral("   ") + QString::number(record.durationMs) + QStringLiteral("ms"),
                                           tile);
    core::theme::setTextRole(meta, core::theme::TextRole::labelSmall);
    core::theme::setVariant(meta, "tone", "secondary");
    texts->addWidget(source);
    texts->addWidget(translated);
    texts->addWidget(meta);
    tileRow->addLayout(texts, 1);
    const QString value = record.translatedText;
    auto* copy = translationIconButton(tile, QStringLiteral("translation_history_copy_%1").arg(i),
                                       QStringLiteral("content_copy"), ttr(table, "translation.copy_translation", "复制译文"));
    QObject::connect(copy, &QToolButton::clicked, this,
                     [this, value] { copyTranslationText(this, value, ttr(this, "common.copied", "已复制")); });
    tileRow->addWidget(copy, 0, Qt::AlignVCenter);
    history_->addWidget(tile);
  }
  history_->addStretch(1);
}

LanguageDetectTab::LanguageDetectTab(QWidget* parent) : ConsumerWidget(parent) {
  setObjectName(QStringLiteral("translation_detect_tab"));
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(16, 12, 16, 12);
  row->setSpacing(16);
  auto* inputPanel = new QWidget(this);
  auto* column = new QVBoxLayout(inputPanel);
  column->setContentsMargins(0, 0, 0, 0);
  auto* head = new QHBoxLayout;
  auto* title = core::widgets::plainLabel(ttr(this, "translation.input_text", "输入文本"), inputPanel);
  core::theme::setTextRole(title, core::theme::TextRole::titleSmall);
  clear_ = translationButton(inputPanel, "translation_detect_clear", "text", QStringLiteral("clear"));
  paste_ = translationButton(inputPanel, "translation_detect_paste", "text", QStringLiteral("content_paste"));
  head->addWidget(title, 1);
  head->addWidget(clear_);
  head->addWidget(paste_);
  column->addLayout(head);
  input_ = new QPlainTextEdit(inputPanel);
  input_->setObjectName(QStringLiteral("translation_detect_input"));
  input_->setPlaceholderText(ttr(this, "translation.detect_hint", "输入要检测语言的文本，建议至少 20 个字符以提高准确性…"));
  input_->setAccessibleName(ttr(this, "translation.input_text", "输入文本"));
  column->addWidget(input_, 1);
  detect_ = translationButton(inputPanel, "translation_detect_run", "filled", QStringLiteral("search"));
  column->addWidget(detect_);
  error_ = translationErrorBand(inputPanel, "translation_detect_error");
  column->addWidget(error_);
  row->addWidget(inputPanel, 4);
  auto* resultPanel = new QWidget(this);
  results_ = new QVBoxLayout(resultPanel);
  results_->setContentsMargins(0, 0, 0, 0);
  results_->setSpacing(6);
  row->addWidget(resultPanel, 6);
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

void LanguageDetectTab::updateView() {
  const auto table = watch(core::i18n::effectiveI18nProvider);
  const auto s = watch(languageDetectProvider);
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
  auto* name = core::widgets::plainLabel(top.name, card);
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
  auto* go = translationButton(card, "translation_detect_go_translate", "text", QStringLiteral("translate"));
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
    auto* rowName = core::widgets::plainLabel(r.name, line);
    rowName->setFixedWidth(120);
    auto* bar = new QProgressBar(line);
    bar->setObjectName(QStringLiteral("translation_detect_bar_%1").arg(i));
    bar->setRange(0, 1000);
    bar->setTextVisible(false);
    bar->setFixedHeight(10);
    const double clamped = std::clamp(r.confidence, 0.0, 1.0);
    bar->setValue(static_cast<int>(clamped * 1000));
    bar->setAccessibleName(r.name);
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
