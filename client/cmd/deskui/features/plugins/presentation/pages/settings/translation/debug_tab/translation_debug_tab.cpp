/*
 * Lets a user try the translation plugin by hand: translate or detect one text, translate many
 * lines in one batch, and look through the offered models and the history of this visit. A click
 * starts a coroutine that sets a busy flag, awaits the client, stores the answer in a member and
 * calls a render method, which brings the widgets in line with the members. The tab loads the
 * languages and hands them to the batch card, which keeps its own target. Each coroutine takes a
 * lifetime token before its await and checks it before touching the widget again.
 */
#include "features/plugins/presentation/pages/settings/translation/debug_tab/translation_debug_tab.h"

#include <QApplication>
#include <QBoxLayout>
#include <QClipboard>
#include <QComboBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>

#include "core/feedback/app_feedback.h"
#include "core/i18n/i18n_providers.h"
#include "core/log/log.h"
#include "core/services/public_failure.h"
#include "core/theme/spacing.h"
#include "core/theme/theme_context.h"
#include "core/widgets/accessible_role.h"
#include "core/widgets/outside_text.h"
#include "core/widgets/plain_text.h"
#include "core/widgets/page_parts.h"
#include "features/plugins/data/embedding_plugins/translation_client.h"
#include "features/plugins/presentation/pages/settings/local_plugin_tabs/plugin_tab_parts.h"
#include "features/plugins/presentation/pages/settings/plugin_operation_providers.h"
#include "features/plugins/presentation/pages/settings/translation/providers/translation_client_providers.h"
#include "features/plugins/presentation/pages/settings/widgets/plugin_form_widgets.h"
#include "features/plugins/presentation/plugin_style.h"

using core::theme::Insets;
using core::theme::Spacing;

namespace features::plugin_manager {

namespace {

constexpr char kTranslationDebugLog[] = "TranslationDebug";
constexpr char kTranslationBatchLog[] = "TranslationBatch";

// Keys are plain ASCII, but many fallbacks are Chinese literals, so the fallback has to be decoded
// as UTF-8; reading it as Latin-1 would garble it.
QString translationText(const std::optional<core::i18n::I18nService>& t, const char* key, const char* fallback,
                        const core::i18n::I18nArgs& args = {}) {
  return core::i18n::tr(t, QString::fromLatin1(key), QString::fromUtf8(fallback), args);
}

QPlainTextEdit* translationTextArea(int lines, QWidget* parent) {
  auto* edit = new QPlainTextEdit(parent);
  edit->setFixedHeight(pluginTextAreaHeight(edit, lines));
  // Without this, Tab would type a tab character into the field and a keyboard user could not move
  // on to the next control.
  edit->setTabChangesFocus(true);
  return edit;
}

// Fills a picker with the languages (after an optional automatic entry) and selects the code;
// an empty code selects nothing.
void translationFillPicker(QComboBox* box, const QList<TranslationLanguage>& languages,
                           const QString& selected, const std::optional<QString>& automatic) {
  // The list is rebuilt from nothing and the selection found again by code, so a reordered list
  // keeps the choice. A code not in the list yet, such as a target chosen before the languages
  // have loaded, gives -1 from findData and a blank picker; the caller still holds the code, and
  // the next fill selects it.
  box->clear();
  if (automatic) {
    box->addItem(*automatic, QString());
  }
  for (const auto& language : languages) {
    box->addItem(language.name, language.languageCode);
  }
  // An empty source is automatic detection: its entry shows rather than a blank picker.
  const int index = selected.isEmpty() ? (automatic ? 0 : -1) : box->findData(selected);
  box->setCurrentIndex(index);
}

void translationPostInfo(const QWidget* context, const QString& text) {
  // The rows and the batch card are plain widgets with no scope of their own at hand, so the scope
  // is looked up from the widget given. Without one the message is dropped, but the copy before it
  // has already been made.
  if (auto* container = core::state::findScope(context)) {
    container->read(core::feedback::appFeedbackProvider.notifier()).info(text);
  }
}

// A label beside its value (one above the other when narrow); the two labels are answered.
QWidget* translationInfoRow(QLabel*& label, QLabel*& value, QWidget* parent) {
  // Both pointers are outputs and whatever they held is overwritten, so callers may pass members
  // that are still null. The labels start without a parent and are handed to the pair row.
  label = pluginText(QString(), core::theme::TextRole::bodySmall, nullptr, pluginHintColor());
  value = pluginText(QString(), core::theme::TextRole::labelLarge, nullptr);
  return new PluginPairRow(label, value, 280, 8, parent);
}

void translationSetText(QLabel* label, const QString& text) {
  // Render methods run again on many small state changes; comparing first means an unchanged text
  // leaves the label alone.
  if (label->text() != text) {
    core::widgets::setPlainText(label, text);
  }
}

// The overload lets the render code fill both kinds of label with the same call. Here the text is
// passed on without a comparison.
void translationSetText(core::widgets::OutsideTextLabel* label, const QString& text) { label->setText(text); }

// One line of a batch: its source as the field reads now over its translation.
class TranslationBatchLine final : public QWidget {
 public:
  explicit TranslationBatchLine(QWidget* parent) : QWidget(parent) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(Insets::none);
    source_ = pluginOutsideText(core::theme::TextRole::bodySmall, this, pluginHintColor());
    column->addWidget(source_);
    translated_ = pluginOutsideText(core::theme::TextRole::bodyMedium, this);
    column->addWidget(translated_);
  }
  // A row can be reused for another render, so both texts are set each time and nothing is assumed
  // about what it showed before.
  void showLine(const QString& source, const QString& translated) {
    translationSetText(source_, source);
    translationSetText(translated_, translated);
  }

 private:
  core::widgets::OutsideTextLabel* source_ = nullptr;
  core::widgets::OutsideTextLabel* translated_ = nullptr;
};

// One model the plugin offers: its name, description, size, language count and auto detection.
class TranslationModelRow final : public QWidget {
 public:
  explicit TranslationModelRow(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("translation_model_row"));
    core::widgets::setAccessibleRole(this, QAccessible::ListItem);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(Insets::symmetric(Spacing::none, Spacing::xs));
    layout->addWidget(core::widgets::pageIcon(QStringLiteral("translate"), 20, pluginPrimaryColor(), this), 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    name_ = pluginText(QString(), core::theme::TextRole::labelLarge, this);
    // font() gives read-only access, so the font is copied, made bold and set back on the label.
    QFont bold = name_->font();
    bold.setBold(true);
    name_->setFont(bold);
    texts->addWidget(name_);
    description_ = pluginText(QString(), core::theme::TextRole::bodySmall, this, pluginHintColor(), true);
    texts->addWidget(description_);
    layout->addLayout(texts, 1);
    auto* facts = new QVBoxLayout;
    size_ = new PluginChip(QString(), neutralChipPalette(), this, 10);
    facts->addWidget(size_, 0, Qt::AlignRight);
    languages_ = pluginText(QString(), core::theme::TextRole::bodySmall, this, pluginHintColor());
    facts->addWidget(languages_, 0, Qt::AlignRight);
    autoDetect_ = pluginText(QStringLiteral("Auto detect"), core::theme::TextRole::bodySmall, this, pluginSuccessColor());
    facts->addWidget(autoDetect_, 0, Qt::AlignRight);
    layout->addLayout(facts);
  }
  // Rows are kept by model id across reloads, so each call sets every field again, visibility
  // included: a model that has lost its description must also lose the label, and one that gains
  // it must show it again.
  void showModel(const TranslationModel& model, const std::optional<core::i18n::I18nService>& t) {
    translationSetText(name_, model.displayName);
    description_->setVisible(!model.description.isEmpty());
    translationSetText(description_, model.description);
    size_->setVisible(!model.parameterSizeLabel.isEmpty());
    size_->setText(model.parameterSizeLabel);
    translationSetText(languages_, translationText(t, "plugin_manager.translation.language_count", "{count} 语言",
                                                   {{QStringLiteral("count"), model.supportedLanguageCount}}));
    autoDetect_->setVisible(model.supportsAutoDetect);
    // Read back from the label, so it has to follow the line that sets the name.
    setAccessibleName(name_->text());
  }

 private:
  QLabel* name_ = nullptr;
  QLabel* description_ = nullptr;
  PluginChip* size_ = nullptr;
  QLabel* languages_ = nullptr;
  QLabel* autoDetect_ = nullptr;
};

// One detected language; becoming (or no longer being) confident changes its look in place.
class TranslationCandidateRow final : public QWidget {
 public:
  explicit TranslationCandidateRow(QWidget* parent) : QWidget(parent) {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(Insets::none);
    // The function looks at confident_ each time it is asked for colors, so a changed flag needs
    // only a repaint of the box and no new box.
    box_ = new RoundedBox(
        [this](const QWidget* w) {
          const auto& s = core::theme::ThemeContextX::statusVisual(w);
          return confident_ ? BoxColors{core::theme::toQColor(s.successBackground), core::theme::toQColor(s.successBorder)}
                            : BoxColors{core::theme::toQColor(s.neutralBackground), QColor()};
        },
        8, this);
    box_->setObjectName(QStringLiteral("translation_candidate"));
    core::widgets::setAccessibleRole(box_, QAccessible::ListItem);
    outer->addWidget(box_);
    auto* layout = new QHBoxLayout(box_);
    layout->setContentsMargins(Insets::symmetric(Spacing::mdPlus, Spacing::md));
    // The constructor's look is the one for "not confident" and matches the initial confident_.
    // showCandidate restyles only on a change, so the two must start out in agreement.
    color_ = pluginHintColor();
    icon_ = new PluginIcon(QStringLiteral("help_outline"), 18, color_, box_);
    layout->addWidget(icon_);
    auto* texts = new QVBoxLayout;
    code_ = pluginText(QString(), core::theme::TextRole::labelLarge, box_);
    texts->addWidget(code_);
    name_ = pluginText(QString(), core::theme::TextRole::bodySmall, box_, pluginHintColor());
    texts->addWidget(name_);
    layout->addLayout(texts, 1);
    auto* figure = new QVBoxLayout;
    percent_ = pluginText(QString(), core::theme::TextRole::labelMedium, box_, color_);
    figure->addWidget(percent_, 0, Qt::AlignRight);
    bar_ = new PluginProgressBar(4, box_);
    figure->addWidget(bar_);
    layout->addLayout(figure);
  }
  void showCandidate(const DetectedLanguage& candidate, bool confident) {
    // The icon, the percent color and the box change together, and only when the verdict flips. A
    // new row showing an unconfident candidate skips this, because the constructor has already
    // given it that look.
    if (confident != confident_) {
      confident_ = confident;
      color_ = confident ? pluginSuccessColor() : pluginHintColor();
      icon_->setGlyph(confident ? QStringLiteral("check_circle") : QStringLiteral("help_outline"), color_);
      colorLabel(percent_, color_);
      box_->update();
    }
    const QString& code = candidate.languageCode;
    translationSetText(code_, code);
    const QString& name = candidate.name;
    // A name that merely repeats the code would show the same word twice, so it is hidden then, as
    // is an empty one.
    name_->setVisible(!name.isEmpty() && name != code);
    translationSetText(name_, name);
    const QString percent = translationConfidenceText(candidate.confidence);
    translationSetText(percent_, percent);
    // Only the bar is clamped. A confidence of 1.2 would fill the bar completely while the text
    // beside it reads "120.0%". The color is resolved against the box at each call.
    bar_->setValue(std::clamp(static_cast<double>(candidate.confidence), 0.0, 1.0), color_(box_),
                   core::theme::toQColor(core::theme::ThemeContextX::statusVisual(box_).neutralBackground));
    box_->setAccessibleName(code + QStringLiteral(" ") + percent);
  }

 private:
  bool confident_ = false;
  RoundedBox* box_ = nullptr;
  PluginColorFn color_;
  PluginIcon* icon_ = nullptr;
  QLabel* code_ = nullptr;
  QLabel* name_ = nullptr;
  QLabel* percent_ = nullptr;
  PluginProgressBar* bar_ = nullptr;
};

// One entry of the history: the language pair, time, a copy button, the source and translation.
class TranslationHistoryRow final : public QWidget {
 public:
  explicit TranslationHistoryRow(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("translation_history_entry"));
    core::widgets::setAccessibleRole(this, QAccessible::ListItem);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(Insets::symmetric(Spacing::none, Spacing::xs));
    auto* first = new QHBoxLayout;
    pair_ = pluginText(QString(), core::theme::TextRole::labelMedium, this);
    first->addWidget(pair_, 1);
    time_ = pluginText(QString(), core::theme::TextRole::bodySmall, this, pluginHintColor());
    first->addWidget(time_);
    copy_ = core::widgets::pageIconButton(QStringLiteral("content_copy"), QString(), this, {}, 20);
    // The handler reads the label and copied_ at the time of the click, so a reused row copies the
    // entry it shows now and not the one it was created for.
    QObject::connect(copy_, &QToolButton::clicked, this, [this] {
      QApplication::clipboard()->setText(translated_->text());
      translationPostInfo(this, copied_);
    });
    first->addWidget(copy_);
    column->addLayout(first);
    source_ = pluginOutsideText(core::theme::TextRole::bodySmall, this, pluginHintColor());
    // With wrapping off, a long source line does not spread over several lines and push the
    // translation down.
    source_->label()->setWordWrap(false);
    source_->setLimits(200, 1);
    column->addWidget(source_);
    translated_ = pluginOutsideText(core::theme::TextRole::bodyMedium, this);
    column->addWidget(translated_);
  }
  void showEntry(const TranslationHistoryEntry& entry, const QString& automatic, const QString& copied) {
    translationSetText(pair_, translationPairText(entry.sourceLanguage, entry.targetLanguage, automatic));
    // An entry that took 153 ms and finished at 14:05:09 reads "153ms  14:05:09". The time is
    // printed as stored, so entries must already carry local time.
    translationSetText(time_, QString::number(entry.processingTimeMs) + QStringLiteral("ms  ") +
                                  entry.timestamp.toString(QStringLiteral("HH:mm:ss")));
    // Kept in the row because the click that needs it comes later, when the translation table is
    // no longer at hand.
    copied_ = copied;
    core::widgets::setPlainToolTip(copy_, copied);
    copy_->setAccessibleName(copied);
    translationSetText(source_, entry.sourceText);
    translationSetText(translated_, entry.translatedText);
    // Built from what the two labels hold, so both must have been filled first.
    setAccessibleName(source_->label()->text() + QStringLiteral(" → ") + translated_->label()->text());
  }

 private:
  QLabel* pair_ = nullptr;
  QLabel* time_ = nullptr;
  QToolButton* copy_ = nullptr;
  core::widgets::OutsideTextLabel* source_ = nullptr;
  core::widgets::OutsideTextLabel* translated_ = nullptr;
  QString copied_;
};

}  // namespace

// Builds the card once, with empty texts. setTable fills in the words, setLanguages the picker and
// setClient the connection, so the card is of use only after its owner has called all three.
BatchTranslateCard::BatchTranslateCard(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("translation_batch_card"));
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(Insets::none);
  card_ = new PluginCard(QStringLiteral("checklist"), QString(), this);
  outer->addWidget(card_);
  hint_ = pluginText(QString(), core::theme::TextRole::bodySmall, card_, pluginHintColor(), true);
  card_->body()->addWidget(hint_);
  input_ = translationTextArea(5, card_);
  input_->setObjectName(QStringLiteral("translation_batch_input"));
  card_->body()->addWidget(input_);
  auto* row = new QHBoxLayout;
  targetLabel_ = pluginText(QString(), core::theme::TextRole::labelMedium, card_, pluginHintColor());
  row->addWidget(targetLabel_);
  targetBox_ = new QComboBox(card_);
  targetBox_->setObjectName(QStringLiteral("translation_batch_target"));
  targetLabel_->setBuddy(targetBox_);
  // activated fires for a choice made by the user and not for changes made in code. With
  // currentIndexChanged, clearing and refilling the picker would write an empty code into target_
  // and lose the choice.
  connect(targetBox_, &QComboBox::activated, this, [this](int index) { target_ = targetBox_->itemData(index).toString(); });
  row->addWidget(targetBox_, 1);
  run_ = core::widgets::pageButton(QString(), "filled", card_, QStringLiteral("send"));
  run_->setObjectName(QStringLiteral("translation_batch_run"));
  connect(run_, &QPushButton::clicked, this, [this] {
    // The task can be dropped at once: the coroutine began at the call and carries on without it.
    auto task = performBatch();
    (void)task;
  });
  row->addWidget(run_);
  card_->body()->addLayout(row);
  auto* outcome = new QWidget(card_);
  auto* outcomeColumn = new QVBoxLayout(outcome);
  outcomeColumn->setContentsMargins(Insets::none);
  errorCard_ = new PluginErrorCard(outcome);
  errorCard_->hide();
  outcomeColumn->addWidget(errorCard_);
  summary_ = new QWidget(outcome);
  auto* summary = new QHBoxLayout(summary_);
  summary->setContentsMargins(Insets::none);
  summary->addWidget(core::widgets::pageIcon(QStringLiteral("check_circle"), 18, pluginSuccessColor(), summary_));
  summaryText_ = pluginText(QString(), core::theme::TextRole::bodyMedium, summary_);
  summary->addWidget(summaryText_, 1);
  copyAll_ = core::widgets::pageIconButton(QStringLiteral("content_copy"), QString(), summary_, {}, 20);
  copyAll_->setObjectName(QStringLiteral("translation_batch_copy"));
  connect(copyAll_, &QToolButton::clicked, this, [this] {
    // render prepares allTranslated_ whenever there is a result, and the button sits in the
    // summary that stays hidden without one, so the text is ready before it can be clicked.
    QApplication::clipboard()->setText(allTranslated_);
    translationPostInfo(this, copiedAll_);
  });
  summary->addWidget(copyAll_);
  summary_->hide();
  outcomeColumn->addWidget(summary_);
  lines_ = std::make_unique<core::widgets::KeyedRows>(outcomeColumn);
  card_->body()->addWidget(outcome);
  // The source lines beside held results follow the field as it reads now.
  connect(input_, &QPlainTextEdit::textChanged, this, [this] {
    // Without a result there are no source lines to refresh, so ordinary typing costs no render.
    if (result_) {
      render();
    }
  });
}

// The tab calls this from its updateView. A null client turns the run button off in render; a
// batch already under way holds its own copy and is not affected by the change.
void BatchTranslateCard::setClient(std::shared_ptr<const TranslationServiceClient> client) {
  client_ = std::move(client);
  render();
}

// No render is needed, since only the picker depends on the list. target_ is left as it is, so a
// reload of the languages does not reset the chosen target.
void BatchTranslateCard::setLanguages(const QList<TranslationLanguage>& languages) {
  languages_ = languages;
  translationFillPicker(targetBox_, languages_, target_, std::nullopt);
}

// The table is copied into the card because render also runs on typing and after a batch, outside
// the owner's updateView.
void BatchTranslateCard::setTable(const std::optional<core::i18n::I18nService>& table) {
  table_ = table;
  const auto& t = table_;
  card_->setTitle(translationText(t, "plugin_manager.translation.batch.title", "批量翻译"));
  core::widgets::setPlainText(hint_, translationText(t, "plugin_manager.translation.batch.hint",
                                                     "每行一段文本，一次性批量翻译（适合文档/会议记录场景）"));
  input_->setPlaceholderText(translationText(t, "plugin_manager.translation.batch.input_hint",
                                             "每行输入一段待翻译文本...\n例如：\n你好世界\n今天天气很好\n谢谢"));
  // Taken from the title label, so the title has to be set first; the picker's title below depends
  // on its label in the same way.
  input_->setAccessibleName(card_->titleLabel()->text());
  core::widgets::setPlainText(targetLabel_, translationText(t, "plugin_manager.translation.batch.target", "目标语言"));
  core::widgets::setComboBoxTitle(targetBox_, targetLabel_->text());
  render();
}

// Sends the non-empty lines of the field as one request and keeps either the answer or an error
// message, whichever came, for render to show.
QCoro::Task<void> BatchTranslateCard::performBatch() {
  // The button is disabled while a batch runs, but the guard also stops direct calls, so two
  // batches cannot run side by side and overwrite each other's result.
  if (busy_ || !client_) {
    co_return;
  }
  const QStringList lines = translationBatchLines(input_->toPlainText());
  // Returning before anything is reset means that a run on a blank field leaves the earlier result
  // and its rows in place.
  if (lines.isEmpty()) {
    co_return;
  }
  // A copy local to the coroutine keeps the client alive across the await, even if setClient
  // replaces the member meanwhile.
  const auto client = client_;
  // The flag and the two resets come before render, so the button goes grey and the old outcome
  // disappears while the request is still on its way.
  busy_ = true;
  result_.reset();
  error_.reset();
  render();
  const auto alive = lifetime_.token();
  core::log::log(QStringLiteral("Sending batch translate: ") + QString::number(lines.size()) + QStringLiteral(" texts"),
                 QString::fromLatin1(kTranslationBatchLog));
  try {
    const auto answer = co_await client->translateBatch(buildTranslateBatchRequest(pluginRequestId(), lines, target_));
    // The card may have been destroyed during the await, so this check must stay ahead of the
    // first use of a member.
    if (!alive) {
      co_return;
    }
    // A failure can come in two ways: reported inside the answer, handled here, or thrown, handled
    // below. Both end in error_, and result_ stays empty, so the error and the summary are not
    // shown together.
    if (answer.error) {
      error_ = answer.error;
    } else {
      result_ = answer;
    }
  } catch (...) {
    // Logging uses no member and may therefore precede the check; storing the message does use one
    // and has to wait for it.
    pluginLogFailure(QStringLiteral("Batch translate error: "), kTranslationBatchLog, std::current_exception());
    if (!alive) {
      co_return;
    }
    error_ = core::services::publicErrorMessage(std::current_exception());
  }
  // Success and failure both arrive here. The early returns above skip it only when the card is
  // gone, so a living card does not stay stuck in its busy state.
  busy_ = false;
  render();
}

void BatchTranslateCard::render() {
  const auto& t = table_;
  run_->setEnabled(!busy_ && client_ != nullptr);
  run_->setText(busy_ ? translationText(t, "plugin_manager.translation.translating", "翻译中...")
                      : translationText(t, "plugin_manager.translation.batch.run", "批量翻译"));
  run_->setAccessibleName(run_->text());
  errorCard_->setVisible(error_.has_value());
  if (error_) {
    errorCard_->setTexts(QString(), *error_);
  }
  summary_->setVisible(result_.has_value());
  QStringList keys;
  QStringList all;
  if (result_) {
    all = result_->translatedTexts;
    keys = all;
  }
  // Without a result the key list is empty, which stands for no rows, so this call has to come
  // before the return below or the lines of the last batch would remain.
  lines_->setKeys(keys, [this](qsizetype) -> QWidget* { return new TranslationBatchLine(this); });
  if (!result_) {
    return;
  }
  translationSetText(summaryText_, translationText(t, "plugin_manager.translation.batch.summary",
                                                   "{count} 条翻译完成，耗时 {ms} ms",
                                                   {{QStringLiteral("count"), result_->translatedTexts.size()},
                                                    {QStringLiteral("ms"), QString::number(result_->processingTimeMs)}}));
  allTranslated_ = all.join(QLatin1Char('\n'));
  const QString copyTip = translationText(t, "plugin_manager.translation.batch.copy_all", "复制全部译文");
  core::widgets::setPlainToolTip(copyAll_, copyTip);
  copyAll_->setAccessibleName(copyTip);
  copiedAll_ = translationText(t, "plugin_manager.translation.copied_all", "已复制全部译文");
  // The sources are read from the field as it is now and matched by position. If two lines were
  // sent and the second has since been deleted, row 1 shows "[1] ..." over its translation.
  // Numbering starts at 0, and blank lines are not counted.
  const QStringList lines = translationBatchLines(input_->toPlainText());
  for (int i = 0; i < lines_->count(); ++i) {
    const QString source = i < lines.size() ? lines[i] : QStringLiteral("...");
    // The source is joined on after arg has filled in the number, so a "%1" typed by the user
    // stays as typed.
    static_cast<TranslationBatchLine*>(lines_->at(i))->showLine(QStringLiteral("[%1] ").arg(i) + source, all[i]);
  }
}

// Builds the cards from top to bottom: models, input, outcome, batch and history. Apart from a few
// fixed labels the texts are empty here and come from updateView, which also runs the first full
// render.
TranslationDebugTab::TranslationDebugTab(QWidget* parent) : ConsumerWidget(parent) {
  setObjectName(QStringLiteral("translation_debug_tab"));
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(Insets::none);
  const auto [scroll, holder, column] = pmScrolledColumn(this, QMargins(16, 16, 16, 16), 16);

  modelsCard_ = new PluginCard(QStringLiteral("model_training"), QString(), holder);
  modelsCard_->setObjectName(QStringLiteral("translation_models"));
  // The spinner and the refresh button share the header, and renderModels shows exactly one of
  // them, so a reload cannot be started by click while one is running.
  modelsSpinner_ = new PluginSpinner(16, modelsCard_);
  modelsCard_->header()->addWidget(modelsSpinner_);
  modelsRefresh_ = core::widgets::pageIconButton(QStringLiteral("refresh"), QString(), modelsCard_, {}, 20);
  modelsRefresh_->setObjectName(QStringLiteral("translation_models_refresh"));
  connect(modelsRefresh_, &QToolButton::clicked, this, [this] {
    auto task = loadModels();
    (void)task;
  });
  modelsCard_->header()->addWidget(modelsRefresh_);
  // The notice and the model rows share this holder; renderModels finds it again as the parent of
  // noModels_ when it creates rows.
  auto* modelsHolder = new QWidget(modelsCard_);
  auto* modelsBody = new QVBoxLayout(modelsHolder);
  modelsBody->setContentsMargins(Insets::none);
  noModels_ = pluginText(QString(), core::theme::TextRole::bodyMedium, modelsHolder, pluginHintColor(), true);
  modelsBody->addWidget(noModels_);
  modelRows_ = std::make_unique<core::widgets::KeyedRows>(modelsBody);
  modelsCard_->body()->addWidget(modelsHolder);
  column->addWidget(modelsCard_);

  inputCard_ = new PluginCard(QStringLiteral("translate"), QString(), holder);
  input_ = translationTextArea(4, inputCard_);
  input_->setObjectName(QStringLiteral("translation_input"));
  inputCard_->body()->addWidget(input_);
  inputNotice_ = pluginErrorLine(inputCard_);
  inputNotice_->setObjectName(QStringLiteral("translation_input_notice"));
  inputCard_->body()->addWidget(inputNotice_);
  // The first edit after a refusal takes the notice away, so it does not linger beside a text that
  // is no longer empty.
  connect(input_, &QPlainTextEdit::textChanged, this, [this] { setPluginFieldNotice(input_, inputNotice_, {}); });
  auto* pickers = new QHBoxLayout;
  auto* sourceColumn = new QVBoxLayout;
  sourceLabel_ = pluginText(QString(), core::theme::TextRole::labelMedium, inputCard_, pluginHintColor());
  sourceBox_ = new QComboBox(inputCard_);
  sourceBox_->setObjectName(QStringLiteral("translation_source"));
  sourceLabel_->setBuddy(sourceBox_);
  sourceColumn->addWidget(sourceLabel_);
  sourceColumn->addWidget(sourceBox_);
  pickers->addLayout(sourceColumn, 1);
  swap_ = core::widgets::pageIconButton(QStringLiteral("swap_horiz"), QString(), inputCard_, {}, 20);
  swap_->setObjectName(QStringLiteral("translation_swap"));
  connect(swap_, &QToolButton::clicked, this, &TranslationDebugTab::swapLanguages);
  pickers->addWidget(swap_, 0, Qt::AlignBottom);
  auto* targetColumn = new QVBoxLayout;
  targetLabel_ = pluginText(QString(), core::theme::TextRole::labelMedium, inputCard_, pluginHintColor());
  targetBox_ = new QComboBox(inputCard_);
  targetBox_->setObjectName(QStringLiteral("translation_target"));
  targetLabel_->setBuddy(targetBox_);
  targetColumn->addWidget(targetLabel_);
  targetColumn->addWidget(targetBox_);
  pickers->addLayout(targetColumn, 1);
  inputCard_->body()->addLayout(pickers);
  // As in the batch card, activated reports user choices alone. renderPickers refills these boxes
  // from code, and a signal for that would call setSource or setTarget from inside the refill.
  connect(sourceBox_, &QComboBox::activated, this,
          [this](int index) { setSource(sourceBox_->itemData(index).toString()); });
  connect(targetBox_, &QComboBox::activated, this,
          [this](int index) { setTarget(targetBox_->itemData(index).toString()); });
  auto* buttons = new QHBoxLayout;
  translate_ = core::widgets::pageButton(QString(), "filled", inputCard_, QStringLiteral("translate"));
  translate_->setObjectName(QStringLiteral("translation_translate"));
  connect(translate_, &QPushButton::clicked, this, [this] {
    auto task = performTranslation();
    (void)task;
  });
  detect_ = core::widgets::pageButton(QString(), "outlined", inputCard_, QStringLiteral("language"));
  detect_->setObjectName(QStringLiteral("translation_detect"));
  connect(detect_, &QPushButton::clicked, this, [this] {
    auto task = performDetection();
    (void)task;
  });
  buttons->addWidget(translate_);
  buttons->addWidget(detect_);
  buttons->addStretch(1);
  inputCard_->body()->addLayout(buttons);
  column->addWidget(inputCard_);

  auto* outcomeHolder = new QWidget(holder);
  auto* outcome = new QVBoxLayout(outcomeHolder);
  outcome->setContentsMargins(Insets::none);
  outcome->setSpacing(Spacing::xl);
  setupOutcome(outcomeHolder, outcome);
  column->addWidget(outcomeHolder);
  batch_ = new BatchTranslateCard(holder);
  column->addWidget(batch_);
  // Creates historyCard_, so it must run before the next line adds the card to the column.
  setupHistory(holder);
  column->addWidget(historyCard_);
  column->addStretch(1);
  scroll->setWidget(holder);
  outer->addWidget(scroll);
}

// Creates the error, result and detection cards, all hidden. renderOutcome later decides by the
// members error_, translation_ and detection_ which of them show.
void TranslationDebugTab::setupOutcome(QWidget* holder, QVBoxLayout* outcome) {
  // Closing clears the error itself and not just the card's visibility; otherwise the next
  // renderOutcome would bring the dismissed card back.
  errorCard_ = new PluginErrorCard(holder, [this] {
    error_.reset();
    renderOutcome();
  });
  errorCard_->hide();
  outcome->addWidget(errorCard_);

  resultCard_ = new PluginCard(QStringLiteral("check_circle"), QString(), holder);
  resultCard_->setObjectName(QStringLiteral("translation_result"));
  copy_ = core::widgets::pageIconButton(QStringLiteral("content_copy"), QString(), resultCard_, {}, 20);
  copy_->setObjectName(QStringLiteral("translation_copy"));
  // translated_ is created a few lines further down. The handler reads the member when clicked, by
  // which time it is set.
  connect(copy_, &QToolButton::clicked, this, [this] {
    QApplication::clipboard()->setText(translated_->text());
    translationPostInfo(this, copied_);
  });
  resultCard_->header()->addWidget(copy_);
  translated_ = pluginOutsideText(core::theme::TextRole::bodyLarge, resultCard_);
  translated_->label()->setTextInteractionFlags(Qt::TextSelectableByMouse);
  resultCard_->body()->addWidget(translated_);
  // This row is kept in a member because it is hidden when no source language was detected; the
  // time row shows with each result and needs no handle.
  detectedRow_ = translationInfoRow(detectedLabel_, detectedValue_, resultCard_);
  resultCard_->body()->addWidget(detectedRow_);
  resultCard_->body()->addWidget(translationInfoRow(timeLabel_, timeValue_, resultCard_));
  resultCard_->hide();
  outcome->addWidget(resultCard_);

  detectionCard_ = new PluginCard(QStringLiteral("language"), QString(), holder);
  detectionCard_->setObjectName(QStringLiteral("translation_detection"));
  noneDetected_ = pluginText(QString(), core::theme::TextRole::bodyMedium, detectionCard_, pluginHintColor());
  detectionCard_->body()->addWidget(noneDetected_);
  candidates_ = std::make_unique<core::widgets::KeyedRows>(detectionCard_->body());
  detectionCard_->hide();
  outcome->addWidget(detectionCard_);
}

void TranslationDebugTab::setupHistory(QWidget* holder) {
  historyCard_ = new PluginCard(QStringLiteral("history"), QString(), holder);
  historyCard_->setObjectName(QStringLiteral("translation_history"));
  historyCount_ = new PluginChip(QString(), primaryContainerChipPalette(), historyCard_, 10);
  historyCard_->header()->addWidget(historyCount_);
  auto* clear = core::widgets::pageButton(QStringLiteral("Clear"), "text", historyCard_, QStringLiteral("clear_all"));
  clear->setObjectName(QStringLiteral("translation_history_clear"));
  // Clearing alone would leave the old rows on screen. renderOutcome then finds the history empty,
  // drops the rows and hides the card.
  connect(clear, &QPushButton::clicked, this, [this] {
    history_.clear();
    renderOutcome();
  });
  historyCard_->header()->addWidget(clear);
  historyRows_ = std::make_unique<core::widgets::KeyedRows>(historyCard_->body());
  historyMore_ = pluginText(QString(), core::theme::TextRole::bodySmall, historyCard_, pluginHintColor());
  historyCard_->body()->addWidget(historyMore_);
  historyCard_->hide();
}

// Starts both loads without waiting, so slow or failing languages do not hold up the models, nor
// the other way round. Each of them returns at once when there is no scope, which is why they
// start here.
void TranslationDebugTab::attachedToScope() {
  auto languages = loadLanguages();
  (void)languages;
  auto models = loadModels();
  (void)models;
}

// Fills languages_, which serves both pickers and the batch card. There is no busy flag: until the
// answer comes, the pickers offer no languages.
QCoro::Task<void> TranslationDebugTab::loadLanguages() {
  auto* container = scope();
  if (container == nullptr) {
    co_return;
  }
  const auto client = container->read(translationClientProvider);
  if (!client) {
    co_return;
  }
  const auto alive = lifetime_.token();
  try {
    auto answer = co_await client->getSupportedLanguages();
    if (!alive) {
      co_return;
    }
    languages_ = std::move(answer);
    renderPickers();
  } catch (...) {
    // The failure goes to the log and not to the error card; the languages loaded before stay in
    // use.
    pluginLogFailure(QStringLiteral("Load languages error: "), kTranslationDebugLog, std::current_exception(), false);
  }
}

QCoro::Task<void> TranslationDebugTab::loadModels() {
  auto* container = scope();
  if (container == nullptr) {
    co_return;
  }
  const auto client = container->read(translationClientProvider);
  if (!client) {
    co_return;
  }
  const auto alive = lifetime_.token();
  // Rendered before the await so that the spinner takes the refresh button's place while the
  // request runs. Models already listed stay visible.
  loadingModels_ = true;
  renderModels();
  try {
    auto answer = co_await client->getModels();
    if (!alive) {
      co_return;
    }
    // A reported error leaves models_ untouched, so a failed refresh still shows the models from
    // the last good answer.
    if (answer.error) {
      core::log::log(QStringLiteral("GetModels error: ") + *answer.error, QString::fromLatin1(kTranslationDebugLog));
    } else {
      models_ = std::move(answer.models);
    }
  } catch (...) {
    pluginLogFailure(QStringLiteral("Load models error: "), kTranslationDebugLog, std::current_exception(), false);
  }
  if (!alive) {
    co_return;
  }
  // Reached after an answer, a reported error and an exception alike, so the refresh button comes
  // back in each case.
  loadingModels_ = false;
  renderModels();
}

// Translates the text of the field once. The order matters: the text is checked first, then the
// client, and only when both are there are the old results cleared, so a refused click leaves the
// last outcome on screen.
QCoro::Task<void> TranslationDebugTab::performTranslation() {
  auto* container = scope();
  // The running flag makes a second call return at once, so two answers cannot compete for
  // translation_.
  if (container == nullptr || translating_) {
    co_return;
  }
  const auto& t = table_;
  auto& operations = container->read(translationOperationProvider.notifier());
  // Trimmed here because a text of blanks must count as empty, and because the same trimmed text
  // is what the history entry keeps.
  const QString text = input_->toPlainText().trimmed();
  // Refused here, beside the field: nothing was asked of the worker, so nothing failed.
  if (text.isEmpty()) {
    setPluginFieldNotice(input_, inputNotice_,
                         translationText(t, "plugin_manager.translation.input_required", "请输入要翻译的文本"));
    co_return;
  }
  // Removes a notice left by an earlier refusal, for instance after a detection that was asked for
  // with an empty field.
  setPluginFieldNotice(input_, inputNotice_, {});
  const auto client = container->read(translationClientProvider);
  if (!client) {
    operations.setError(QStringLiteral("Plugin disconnected"));
    co_return;
  }
  translating_ = true;
  // The old detection goes as well as the old translation and error, so candidates found for an
  // earlier text do not stand beside the new result.
  translation_.reset();
  detection_.reset();
  error_.reset();
  renderOutcome();
  const auto alive = lifetime_.token();
  try {
    const auto answer = co_await client->translate(buildTranslateRequest(text, source_, target_));
    if (!alive) {
      co_return;
    }
    if (answer.error) {
      error_ = answer.error;
    } else {
      // Only a successful answer is stored and added to the history; one that carries an error
      // does neither and shows in the error card.
      translation_ = answer;
      history_.append({text, answer.translatedText, source_, target_, answer.processingTimeMs,
                       core::async::now().toLocalTime()});
      container->read(translationOperationProvider.notifier())
          .setMessage(translationText(t, "plugin_manager.translation.done", "翻译完成 ({ms}ms)",
                                      {{QStringLiteral("ms"), QString::number(answer.processingTimeMs)}}));
    }
  } catch (...) {
    pluginLogFailure(QStringLiteral("Translate error: "), kTranslationDebugLog, std::current_exception());
    if (!alive) {
      co_return;
    }
    // The user sees the public wording of the failure, while the log line above receives the
    // exception itself.
    error_ = core::services::publicErrorMessage(std::current_exception());
  }
  translating_ = false;
  renderOutcome();
}

// Runs on its own flag, so a detection and a translation may be under way together. It clears only
// its own earlier answer, so a translation already shown stays beside the candidates.
QCoro::Task<void> TranslationDebugTab::performDetection() {
  auto* container = scope();
  if (container == nullptr || detecting_) {
    co_return;
  }
  const QString text = input_->toPlainText().trimmed();
  if (text.isEmpty()) {
    setPluginFieldNotice(input_, inputNotice_,
                         translationText(table_, "plugin_manager.translation.detect_required", "请输入要检测的文本"));
    co_return;
  }
  setPluginFieldNotice(input_, inputNotice_, {});
  const auto client = container->read(translationClientProvider);
  if (!client) {
    co_return;
  }
  detecting_ = true;
  detection_.reset();
  renderOutcome();
  const auto alive = lifetime_.token();
  try {
    const auto answer = co_await client->detectLanguage(text);
    if (!alive) {
      co_return;
    }
    detection_ = answer;
  } catch (...) {
    // A thrown failure is only logged. detection_ was reset before the request, so the detection
    // card simply stays hidden.
    pluginLogFailure(QStringLiteral("Detect error: "), kTranslationDebugLog, std::current_exception(), false);
    if (!alive) {
      co_return;
    }
  }
  detecting_ = false;
  renderOutcome();
}

void TranslationDebugTab::swapLanguages() {
  std::swap(source_, target_);
  renderPickers();
}

// Takes a code, not a position in the list. Going through renderPickers means a call from code
// moves the picker just as a choice by the user does.
void TranslationDebugTab::setSource(const QString& code) {
  source_ = code;
  renderPickers();
}

void TranslationDebugTab::setTarget(const QString& code) {
  target_ = code;
  renderPickers();
}

// Watching ties this method to the language table and the client, so it runs again when either
// changes. table_ is stored because the coroutines and render methods need texts between those
// runs.
void TranslationDebugTab::updateView() {
  table_ = watch(core::i18n::effectiveI18nProvider);
  // The batch card is a plain widget and cannot watch the provider, so the tab passes each new
  // client on. The tab's own actions read the client at the moment they start.
  batch_->setClient(watch(translationClientProvider));
  const auto& t = table_;
  modelsCard_->setTitle(translationText(t, "plugin_manager.translation.models_title", "可用翻译模型"));
  const QString refreshTip = translationText(t, "plugin_manager.translation.refresh", "Refresh");
  core::widgets::setPlainToolTip(modelsRefresh_, refreshTip);
  modelsRefresh_->setAccessibleName(refreshTip);
  inputCard_->setTitle(translationText(t, "plugin_manager.translation.test_title", "翻译测试"));
  input_->setPlaceholderText(translationText(t, "plugin_manager.translation.input_hint", "输入要翻译的文本..."));
  input_->setAccessibleName(inputCard_->titleLabel()->text());
  core::widgets::setPlainText(sourceLabel_, translationText(t, "plugin_manager.translation.source_language", "源语言"));
  core::widgets::setPlainText(targetLabel_, translationText(t, "plugin_manager.translation.target_language", "目标语言"));
  // The picker titles are copied from their labels, so the labels must already hold the texts in
  // the current language.
  core::widgets::setComboBoxTitle(sourceBox_, sourceLabel_->text());
  core::widgets::setComboBoxTitle(targetBox_, targetLabel_->text());
  const QString swapTip = translationText(t, "plugin_manager.translation.swap_languages", "交换语言");
  core::widgets::setPlainToolTip(swap_, swapTip);
  swap_->setAccessibleName(swapTip);
  batch_->setTable(t);
  // The three render methods look up texts of their own, so they must run after table_ has been
  // replaced or they would show the previous language.
  renderPickers();
  renderModels();
  renderOutcome();
}

void TranslationDebugTab::renderPickers() {
  translationFillPicker(sourceBox_, languages_, source_,
                        translationText(table_, "plugin_manager.translation.auto_detect", "Auto detect"));
  if (source_.isEmpty()) {
    sourceBox_->setCurrentIndex(-1);
  }
  translationFillPicker(targetBox_, languages_, target_, std::nullopt);
  // The batch card offers the same languages but keeps its own target, so a choice in the pickers
  // above does not change the batch.
  batch_->setLanguages(languages_);
}

void TranslationDebugTab::renderModels() {
  const auto& t = table_;
  modelsSpinner_->setVisible(loadingModels_);
  modelsRefresh_->setVisible(!loadingModels_);
  // An empty list counts as "no models" only once loading is over; during the first load the
  // spinner stands alone.
  noModels_->setVisible(models_.isEmpty() && !loadingModels_);
  translationSetText(noModels_, translationText(t, "plugin_manager.translation.no_models",
                                                "暂无可用模型（插件可能未连接或未安装模型）"));
  QStringList keys;
  for (const auto& model : models_) {
    keys.append(model.modelId);
  }
  auto* host = noModels_->parentWidget();
  // Keys are model ids, so a model that is still offered after a refresh stays the same model to
  // the row list, and showModel below brings its texts up to date.
  modelRows_->setKeys(keys, [host](qsizetype) -> QWidget* { return new TranslationModelRow(host); });
  // Row i belongs to models_[i], because the keys were collected in the order of models_. Sorting
  // or filtering one side alone would put facts under the wrong name.
  for (qsizetype i = 0; i < modelRows_->count(); ++i) {
    static_cast<TranslationModelRow*>(modelRows_->at(i))->showModel(models_[i], t);
  }
}

// Brings the two buttons and the error, result, detection and history cards in line with the
// members. Any change to those members has to be followed by a call to this method to be seen.
void TranslationDebugTab::renderOutcome() {
  const auto& t = table_;
  translate_->setEnabled(!translating_);
  translate_->setText(translating_ ? translationText(t, "plugin_manager.translation.translating", "翻译中...")
                                   : translationText(t, "plugin_manager.translation.translate", "翻译"));
  translate_->setAccessibleName(translate_->text());
  detect_->setEnabled(!detecting_);
  detect_->setText(translationText(t, "plugin_manager.translation.detect_language", "检测语言"));
  detect_->setAccessibleName(detect_->text());
  errorCard_->setVisible(error_.has_value());
  errorCard_->setCloseTip(translationText(t, "common.close", "关闭"));
  if (error_) {
    errorCard_->setTexts(QString(), *error_);
  }
  resultCard_->setVisible(translation_.has_value());
  // The optional is read only inside this check. A hidden card keeps its old texts, which are
  // replaced before it shows again.
  if (translation_) {
    resultCard_->setTitle(translationText(t, "plugin_manager.translation.result_title", "翻译结果"));
    const QString copyTip = translationText(t, "plugin_manager.translation.copy", "复制译文");
    core::widgets::setPlainToolTip(copy_, copyTip);
    copy_->setAccessibleName(copyTip);
    // Stored for the copy button, whose handler runs later and has no table lookup of its own.
    copied_ = translationText(t, "plugin_manager.translation.copied_to_clipboard", "Copied to clipboard");
    translationSetText(translated_, translation_->translatedText);
    // An empty detected language means the answer named none, so the whole row goes, label
    // included.
    detectedRow_->setVisible(!translation_->detectedSourceLanguage.isEmpty());
    translationSetText(detectedLabel_, translationText(t, "plugin_manager.translation.detected_source", "检测到的源语言"));
    translationSetText(detectedValue_, translation_->detectedSourceLanguage);
    translationSetText(timeLabel_, translationText(t, "plugin_manager.translation.time", "处理时间"));
    translationSetText(timeValue_, QString::number(translation_->processingTimeMs) + QStringLiteral(" ms"));
  }
  detectionCard_->setVisible(detection_.has_value());
  if (detection_) {
    detectionCard_->setTitle(translationText(t, "plugin_manager.translation.detect_title", "语言检测结果"));
    // An answer with no candidates still shows the card, with this line in it, which tells a
    // finished detection apart from one that has not run.
    noneDetected_->setVisible(detection_->candidates.isEmpty());
    translationSetText(noneDetected_, translationText(t, "plugin_manager.translation.none_detected", "未检测到语言"));
    QStringList keys;
    for (const auto& candidate : detection_->candidates) {
      keys.append(candidate.languageCode);
    }
    candidates_->setKeys(keys, [this](qsizetype) -> QWidget* { return new TranslationCandidateRow(detectionCard_); });
    for (qsizetype i = 0; i < candidates_->count(); ++i) {
      const auto& candidate = detection_->candidates[i];
      // The row is told the verdict and does not judge for itself: 0.5 stays neutral, 0.51 gets
      // the success look.
      static_cast<TranslationCandidateRow*>(candidates_->at(i))
          ->showCandidate(candidate, translationConfident(candidate.confidence));
    }
  }
  historyCard_->setVisible(!history_.isEmpty());
  const auto newest = history_.isEmpty() ? QList<TranslationHistoryEntry>() : history_.newest();
  QStringList keys;
  for (const auto& entry : newest) {
    // The time in milliseconds sets apart two translations of the same text. An entry's key does
    // not depend on its position, so a new entry at the top leaves the keys of the older ones
    // unchanged.
    keys.append(QString::number(entry.timestamp.toMSecsSinceEpoch()) + QLatin1Char('/') + entry.sourceText);
  }
  // Runs before the return below on purpose: after a clear the key list is empty, and this call is
  // what lets go of the old rows.
  historyRows_->setKeys(keys, [this](qsizetype) -> QWidget* { return new TranslationHistoryRow(historyCard_); });
  if (history_.isEmpty()) {
    return;
  }
  historyCard_->setTitle(translationText(t, "plugin_manager.translation.history_title", "翻译历史"));
  // The chip counts everything held, not just the rows shown: with 37 entries it reads 37 above
  // ten rows.
  historyCount_->setText(QString::number(history_.size()));
  const QString automatic = translationText(t, "plugin_manager.translation.automatic", "自动");
  const QString copied = translationText(t, "plugin_manager.translation.copied", "已复制译文");
  for (qsizetype i = 0; i < historyRows_->count(); ++i) {
    static_cast<TranslationHistoryRow*>(historyRows_->at(i))->showEntry(newest[i], automatic, copied);
  }
  // Appears from the 11th entry on. The 10 in the sentence is written out in the text, so a change
  // of kShown has to be carried over to this fallback and to the translations of its key.
  historyMore_->setVisible(history_.size() > TranslationHistory::kShown);
  translationSetText(historyMore_, translationText(t, "plugin_manager.translation.history_more",
                                                   "仅显示最近 10 条（共 {count} 条）",
                                                   {{QStringLiteral("count"), history_.size()}}));
}

}  // namespace features::plugin_manager
