/*
 * Lets a user try out a translation plugin: translate or detect a single text, translate many
 * lines at once, and see the plugin's models and past translations. State lives in member fields,
 * and the render methods rebuild the changing parts of the view from them, so a change shows only
 * after the matching render call. Requests are coroutines that set a busy flag, render, wait for
 * the client, check that the widget still exists, store the answer and render again.
 * TranslationDebugTab owns the language list and passes it, the client and the text table on to
 * BatchTranslateCard, which keeps its own target language and results.
 */
#include "features/plugin_manager/presentation/pages/settings/translation/debug_tab/translation_debug_tab.h"

#include <QApplication>
#include <QBoxLayout>
#include <QClipboard>
#include <QComboBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>

#include "core/widgets/accessible_role.h"
#include "core/feedback/app_feedback.h"
#include "core/i18n/i18n_providers.h"
#include "core/log/log.h"
#include "core/services/public_failure.h"
#include "core/theme/theme_context.h"
#include "core/widgets/plain_text.h"
#include "features/plugin_manager/presentation/pages/settings/local_plugin_tabs/plugin_tab_parts.h"
#include "features/plugin_manager/presentation/pages/settings/plugin_operation_providers.h"
#include "features/plugin_manager/presentation/pages/settings/translation/providers/translation_client_providers.h"
#include "features/plugin_manager/presentation/pages/settings/widgets/plugin_form_widgets.h"
#include "features/plugin_manager/presentation/plugin_style.h"

namespace features::plugin_manager {

namespace {

// Separate log names tell a batch request's entries from those of the rest of the tab.
constexpr char kTranslationDebugLog[] = "TranslationDebug";
constexpr char kTranslationBatchLog[] = "TranslationBatch";

// Looks up a text by key, with a fallback. Keys are plain ASCII, so Latin-1 is enough for them,
// while the fallbacks contain Chinese and must be read as UTF-8.
QString translationText(const std::optional<core::i18n::I18nService>& t, const char* key, const char* fallback,
                        const core::i18n::I18nArgs& args = {}) {
  return core::i18n::tr(t, QString::fromLatin1(key), QString::fromUtf8(fallback), args);
}

QPlainTextEdit* translationTextArea(int lines, QWidget* parent) {
  auto* edit = new QPlainTextEdit(parent);
  edit->setFixedHeight(pluginTextAreaHeight(edit, lines));
  // Tab moves on to the next control instead of typing a tab character, so keyboard users can
  // leave the field.
  edit->setTabChangesFocus(true);
  return edit;
}

// Fills a picker with the languages (after an optional automatic entry) and selects the code;
// an empty code selects nothing.
void translationFillPicker(QComboBox* box, const QList<translation_pb::TranslationLanguageInfo>& languages,
                           const QString& selected, const std::optional<QString>& automatic) {
  box->clear();
  if (automatic) {
    box->addItem(*automatic, QString());
  }
  // The visible text is the language name and the item data is its code. The rest of the tab works
  // with the code, so a translated or changed name does not affect the selection.
  for (const auto& language : languages) {
    box->addItem(QString::fromStdString(language.name()), QString::fromStdString(language.language_code()));
  }
  // An empty source is automatic detection: its entry shows rather than a blank picker.
  const int index = selected.isEmpty() ? (automatic ? 0 : -1) : box->findData(selected);
  box->setCurrentIndex(index);
}

// Shows a short notice through the scope that context sits in. Outside a scope it does nothing, so
// the copy buttons still copy there.
void translationPostInfo(const QWidget* context, const QString& text) {
  if (auto* container = core::state::findScope(context)) {
    container->read(core::feedback::appFeedbackProvider.notifier()).info(text);
  }
}

QWidget* translationInfoRow(const QString& label, const QString& value, QWidget* parent) {
  return new PluginPairRow(pluginText(label, core::theme::TextRole::bodySmall, nullptr, pluginHintColor()),
                           pluginText(value, core::theme::TextRole::labelLarge, nullptr), 280, 8, parent);
}

}  // namespace

// Builds the fixed widgets once, with empty texts that setTable fills in. Only the contents of
// outcome_ are replaced later, so typed text and focus survive a render.
BatchTranslateCard::BatchTranslateCard(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("translation_batch_card"));
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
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
  // activated fires only on a user's choice, unlike currentIndexChanged. Refilling the picker in
  // code therefore cannot overwrite target_.
  connect(targetBox_, &QComboBox::activated, this, [this](int index) { target_ = targetBox_->itemData(index).toString(); });
  row->addWidget(targetBox_, 1);
  run_ = pmButton(QString(), "filled", card_, QStringLiteral("send"));
  run_->setObjectName(QStringLiteral("translation_batch_run"));
  // A QCoro task starts at once and runs on after its handle is dropped, so the handle is not
  // kept. performBatch itself turns away a second click while busy.
  connect(run_, &QPushButton::clicked, this, [this] {
    auto task = performBatch();
    (void)task;
  });
  row->addWidget(run_);
  card_->body()->addLayout(row);
  // The layout gets a widget of its own because render() uses outcome_->parentWidget() as the
  // parent for what it creates.
  auto* outcome = new QWidget(card_);
  outcome_ = new QVBoxLayout(outcome);
  outcome_->setContentsMargins(0, 0, 0, 0);
  card_->body()->addWidget(outcome);
  // The source lines beside held results follow the field as it reads now.
  connect(input_, &QPlainTextEdit::textChanged, this, [this] {
    if (result_) {
      render();
    }
  });
}

// Replaces the client and renders, as the run button is enabled only with a client. A batch
// already under way keeps the client it started with.
void BatchTranslateCard::setClient(std::shared_ptr<const TranslationServiceClient> client) {
  client_ = std::move(client);
  render();
}

// Refills the picker and selects target_ again. If the new list lacks that code, findData gives -1
// and the picker shows blank, while target_ itself stays unchanged.
void BatchTranslateCard::setLanguages(const QList<translation_pb::TranslationLanguageInfo>& languages) {
  languages_ = languages;
  translationFillPicker(targetBox_, languages_, target_, std::nullopt);
}

// Applies the texts of the current language. It ends with render() because the button and any
// shown result carry translated texts too.
void BatchTranslateCard::setTable(const std::optional<core::i18n::I18nService>& table) {
  table_ = table;
  const auto& t = table_;
  card_->setTitle(translationText(t, "plugin_manager.translation.batch.title", "批量翻译"));
  core::widgets::setPlainText(hint_, translationText(t, "plugin_manager.translation.batch.hint",
                                                     "每行一段文本，一次性批量翻译（适合文档/会议记录场景）"));
  input_->setPlaceholderText(translationText(t, "plugin_manager.translation.batch.input_hint",
                                             "每行输入一段待翻译文本...\n例如：\n你好世界\n今天天气很好\n谢谢"));
  // The accessible names are read back from the title and the label, so they have to be set after
  // those have their new text.
  input_->setAccessibleName(card_->titleLabel()->text());
  core::widgets::setPlainText(targetLabel_, translationText(t, "plugin_manager.translation.batch.target", "目标语言"));
  targetBox_->setAccessibleName(targetLabel_->text());
  render();
}

// Sends the field's lines as one request and stores either a result or an error. It does nothing
// while a batch is running, without a client or when there are no lines to send.
QCoro::Task<void> BatchTranslateCard::performBatch() {
  if (busy_ || !client_) {
    co_return;
  }
  const QStringList lines = translationBatchLines(input_->toPlainText());
  if (lines.isEmpty()) {
    co_return;
  }
  // A local copy of the shared pointer keeps the client alive across the wait, even if setClient
  // replaces client_ meanwhile.
  const auto client = client_;
  // The old outcome is cleared and drawn before the wait, so the button is disabled at once and no
  // earlier result stands beside the running request.
  busy_ = true;
  result_.reset();
  error_.reset();
  render();
  // Taken before the wait, because the card may be destroyed while the request is out. Members may
  // be touched after co_await only once this has been tested.
  const auto alive = lifetime_.token();
  core::log::log(QStringLiteral("Sending batch translate: ") + QString::number(lines.size()) + QStringLiteral(" texts"),
                 QString::fromLatin1(kTranslationBatchLog));
  try {
    const auto answer = co_await client->translateBatch(buildTranslateBatchRequest(pluginRequestId(), lines, target_));
    if (!alive) {
      co_return;
    }
    // A reply can arrive and still report an error. It is shown through the same error_ field as
    // an exception, and result_ stays empty.
    if (answer.has_error()) {
      error_ = core::services::safePublicMessage(answer.error());
    } else {
      result_ = answer;
    }
  } catch (...) {
    // Logging comes before the lifetime test because it uses no members, so the failure is
    // recorded even when the card is gone.
    pluginLogFailure(QStringLiteral("Batch translate error: "), kTranslationBatchLog, std::current_exception());
    if (!alive) {
      co_return;
    }
    error_ = core::services::publicErrorMessage(std::current_exception());
  }
  // Reached after success, a reported error and an exception alike, so the button is enabled again
  // in all three cases while the card exists.
  busy_ = false;
  render();
}

// Rebuilds the button state and the outcome from busy_, client_, error_ and result_. It also runs
// on each edit of the input while a result is held, so it must not start requests or change those
// fields.
void BatchTranslateCard::render() {
  const auto& t = table_;
  run_->setEnabled(!busy_ && client_ != nullptr);
  run_->setText(busy_ ? translationText(t, "plugin_manager.translation.translating", "翻译中...")
                      : translationText(t, "plugin_manager.translation.batch.run", "批量翻译"));
  run_->setAccessibleName(run_->text());
  // Everything below is created anew on each call, so the previous widgets have to go first or the
  // outcome would pile up.
  clearLayout(outcome_);
  auto* host = outcome_->parentWidget();
  if (error_) {
    outcome_->addWidget(pluginErrorCard(QString(), *error_, host));
  }
  if (!result_) {
    return;
  }
  auto* summary = new QHBoxLayout;
  summary->addWidget(pmIcon(QStringLiteral("check_circle"), 18, pluginSuccessColor(), host));
  summary->addWidget(pluginText(translationText(t, "plugin_manager.translation.batch.summary",
                                                "{count} 条翻译完成，耗时 {ms} ms",
                                                {{QStringLiteral("count"), result_->results_size()},
                                                 {QStringLiteral("ms"), QString::number(result_->processing_time_ms())}}),
                                core::theme::TextRole::bodyMedium, host),
                     1);
  // The translations are gathered here and captured by value, so the copy button does not depend
  // on result_, which the next batch resets.
  QStringList all;
  for (const auto& r : result_->results()) {
    all.push_back(QString::fromStdString(r.translated_text()));
  }
  auto* copy = pmIconButton(QStringLiteral("content_copy"),
                            translationText(t, "plugin_manager.translation.batch.copy_all", "复制全部译文"), host);
  copy->setObjectName(QStringLiteral("translation_batch_copy"));
  const QString copied = translationText(t, "plugin_manager.translation.copied_all", "已复制全部译文");
  connect(copy, &QToolButton::clicked, this, [this, all, copied] {
    QApplication::clipboard()->setText(all.join(QLatin1Char('\n')));
    translationPostInfo(this, copied);
  });
  summary->addWidget(copy);
  outcome_->addLayout(summary);
  const QStringList lines = translationBatchLines(input_->toPlainText());
  for (int i = 0; i < result_->results_size(); ++i) {
    // Results are matched to lines by position, and the field may have been edited since. With
    // three results and only two lines left, the third is shown as "[2] ..." above its
    // translation.
    const QString source = i < lines.size() ? lines[i] : QStringLiteral("...");
    outcome_->addWidget(pluginText(QStringLiteral("[%1] ").arg(i) + source, core::theme::TextRole::bodySmall, host,
                                   pluginHintColor(), true));
    outcome_->addWidget(pluginText(QString::fromStdString(result_->results(i).translated_text()),
                                   core::theme::TextRole::bodyMedium, host, {}, true));
  }
}

// Lays out the cards once with empty texts; updateView fills those in. The models, outcome and
// history areas are empty holders that the render methods fill and clear.
TranslationDebugTab::TranslationDebugTab(QWidget* parent) : ConsumerWidget(parent) {
  setObjectName(QStringLiteral("translation_debug_tab"));
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  const auto [scroll, holder, column] = pmScrolledColumn(this, QMargins(16, 16, 16, 16), 16);

  modelsCard_ = new PluginCard(QStringLiteral("model_training"), QString(), holder);
  modelsCard_->setObjectName(QStringLiteral("translation_models"));
  modelsSpinner_ = new PluginSpinner(16, modelsCard_);
  modelsCard_->header()->addWidget(modelsSpinner_);
  modelsRefresh_ = pmIconButton(QStringLiteral("refresh"), QString(), modelsCard_);
  modelsRefresh_->setObjectName(QStringLiteral("translation_models_refresh"));
  connect(modelsRefresh_, &QToolButton::clicked, this, [this] {
    auto task = loadModels();
    (void)task;
  });
  modelsCard_->header()->addWidget(modelsRefresh_);
  // Rows go into an inner holder, so renderModels can clear them without touching the card's
  // header or the refresh button.
  auto* modelsHolder = new QWidget(modelsCard_);
  modelsBody_ = new QVBoxLayout(modelsHolder);
  modelsBody_->setContentsMargins(0, 0, 0, 0);
  modelsCard_->body()->addWidget(modelsHolder);
  column->addWidget(modelsCard_);

  inputCard_ = new PluginCard(QStringLiteral("translate"), QString(), holder);
  input_ = translationTextArea(4, inputCard_);
  input_->setObjectName(QStringLiteral("translation_input"));
  inputCard_->body()->addWidget(input_);
  auto* pickers = new QHBoxLayout;
  auto* sourceColumn = new QVBoxLayout;
  sourceLabel_ = pluginText(QString(), core::theme::TextRole::labelMedium, inputCard_, pluginHintColor());
  sourceBox_ = new QComboBox(inputCard_);
  sourceBox_->setObjectName(QStringLiteral("translation_source"));
  sourceLabel_->setBuddy(sourceBox_);
  sourceColumn->addWidget(sourceLabel_);
  sourceColumn->addWidget(sourceBox_);
  pickers->addLayout(sourceColumn, 1);
  swap_ = pmIconButton(QStringLiteral("swap_horiz"), QString(), inputCard_);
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
  // Both pickers report through activated, which only a user's choice triggers. The setters refill
  // the pickers, and with currentIndexChanged that refill would call them again.
  connect(sourceBox_, &QComboBox::activated, this,
          [this](int index) { setSource(sourceBox_->itemData(index).toString()); });
  connect(targetBox_, &QComboBox::activated, this,
          [this](int index) { setTarget(targetBox_->itemData(index).toString()); });
  auto* buttons = new QHBoxLayout;
  translate_ = pmButton(QString(), "filled", inputCard_, QStringLiteral("translate"));
  translate_->setObjectName(QStringLiteral("translation_translate"));
  connect(translate_, &QPushButton::clicked, this, [this] {
    auto task = performTranslation();
    (void)task;
  });
  detect_ = pmButton(QString(), "outlined", inputCard_, QStringLiteral("language"));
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

  // The outcome and the history have separate holders because the batch card sits between them.
  // renderOutcome fills both.
  auto* outcomeHolder = new QWidget(holder);
  outcome_ = new QVBoxLayout(outcomeHolder);
  outcome_->setContentsMargins(0, 0, 0, 0);
  outcome_->setSpacing(16);
  column->addWidget(outcomeHolder);
  batch_ = new BatchTranslateCard(holder);
  column->addWidget(batch_);
  auto* historyHolder = new QWidget(holder);
  historySlot_ = new QVBoxLayout(historyHolder);
  historySlot_->setContentsMargins(0, 0, 0, 0);
  column->addWidget(historyHolder);
  // Takes up spare height so that the cards stay together at the top.
  column->addStretch(1);
  scroll->setWidget(holder);
  outer->addWidget(scroll);
}

// Loading starts here rather than in the constructor, because both loaders get their client from
// the scope and return at once without one. The two requests run side by side, and neither waits
// for the other.
void TranslationDebugTab::attachedToScope() {
  auto languages = loadLanguages();
  (void)languages;
  auto models = loadModels();
  (void)models;
}

// Fetches the languages for all three pickers. A failure is only logged and leaves languages_ as
// it was.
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
    const auto answer = co_await client->getSupportedLanguages({});
    if (!alive) {
      co_return;
    }
    // Copied out of the reply, which ends with this block, since the pickers are refilled from
    // languages_ many times later.
    languages_ = QList<translation_pb::TranslationLanguageInfo>(answer.languages().begin(), answer.languages().end());
    renderPickers();
  } catch (...) {
    pluginLogFailure(QStringLiteral("Load languages error: "), kTranslationDebugLog, std::current_exception(), false);
  }
}

// Fetches the model list, on attaching and from the refresh button. When the request fails or the
// reply reports an error, the models shown before stay in place.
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
  // Rendered before the wait, so the spinner takes the refresh button's place while the request is
  // out.
  loadingModels_ = true;
  renderModels();
  try {
    const auto answer = co_await client->getModels({});
    if (!alive) {
      co_return;
    }
    if (answer.has_error()) {
      core::log::log(QStringLiteral("GetModels error: ") + core::services::safePublicMessage(answer.error()),
                     QString::fromLatin1(kTranslationDebugLog));
    } else {
      models_ = QList<translation_pb::TranslationModelInfo>(answer.models().begin(), answer.models().end());
    }
  } catch (...) {
    pluginLogFailure(QStringLiteral("Load models error: "), kTranslationDebugLog, std::current_exception(), false);
  }
  // Tested again because the exception path gets here without having passed the check after
  // co_await.
  if (!alive) {
    co_return;
  }
  // Cleared after success and failure alike; otherwise the spinner would stay and the refresh
  // button would remain hidden.
  loadingModels_ = false;
  renderModels();
}

// Translates the trimmed text with the chosen languages. Missing text or a missing client is
// reported through the operation provider, before any state changes, so an earlier result stays
// visible. A failed request is shown in the tab as error_ instead.
QCoro::Task<void> TranslationDebugTab::performTranslation() {
  auto* container = scope();
  if (container == nullptr || translating_) {
    co_return;
  }
  const auto& t = table_;
  auto& operations = container->read(translationOperationProvider.notifier());
  const QString text = input_->toPlainText().trimmed();
  if (text.isEmpty()) {
    operations.setError(translationText(t, "plugin_manager.translation.input_required", "请输入要翻译的文本"));
    co_return;
  }
  const auto client = container->read(translationClientProvider);
  if (!client) {
    operations.setError(QStringLiteral("Plugin disconnected"));
    co_return;
  }
  // From here on a second call returns early. The earlier translation, detection and error are all
  // cleared, so what appears next belongs to this request.
  translating_ = true;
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
    if (core::services::hasFailure(answer)) {
      error_ = core::services::safePublicMessage(answer.error());
    } else {
      translation_ = answer;
      // Only successful translations enter the history. The source text is the one that was sent,
      // not what the field holds now.
      history_.append({text, QString::fromStdString(answer.translated_text()), source_, target_,
                       answer.processing_time_ms(), core::async::now().toLocalTime()});
      container->read(translationOperationProvider.notifier())
          .setMessage(translationText(t, "plugin_manager.translation.done", "翻译完成 ({ms}ms)",
                                      {{QStringLiteral("ms"), QString::number(answer.processing_time_ms())}}));
    }
  } catch (...) {
    pluginLogFailure(QStringLiteral("Translate error: "), kTranslationDebugLog, std::current_exception());
    if (!alive) {
      co_return;
    }
    error_ = core::services::publicErrorMessage(std::current_exception());
  }
  // Runs after an error as well, since translating_ disables the button and blocks further calls
  // until it is cleared.
  translating_ = false;
  renderOutcome();
}

// Asks which languages the text may be in. It has its own busy flag, so a running translation does
// not block it, and it clears only the earlier detection, leaving a shown translation or error in
// place.
QCoro::Task<void> TranslationDebugTab::performDetection() {
  auto* container = scope();
  if (container == nullptr || detecting_) {
    co_return;
  }
  const QString text = input_->toPlainText().trimmed();
  if (text.isEmpty()) {
    container->read(translationOperationProvider.notifier())
        .setError(translationText(table_, "plugin_manager.translation.detect_required", "请输入要检测的文本"));
    co_return;
  }
  const auto client = container->read(translationClientProvider);
  if (!client) {
    co_return;
  }
  detecting_ = true;
  detection_.reset();
  renderOutcome();
  const auto alive = lifetime_.token();
  try {
    translation_pb::DetectLanguageRequest request;
    request.set_text(text.toStdString());
    const auto answer = co_await client->detectLanguage(std::move(request));
    if (!alive) {
      co_return;
    }
    detection_ = answer;
  } catch (...) {
    // A failure is logged but not put into error_. As detection_ was reset before the request, the
    // outcome then simply has no detection card.
    pluginLogFailure(QStringLiteral("Detect error: "), kTranslationDebugLog, std::current_exception(), false);
    if (!alive) {
      co_return;
    }
  }
  detecting_ = false;
  renderOutcome();
}

// Exchanges the two codes and shows them in the pickers: zh to en becomes en to zh. The input and
// any shown result are left alone.
void TranslationDebugTab::swapLanguages() {
  std::swap(source_, target_);
  renderPickers();
}

// Stores the code and then refills the pickers from the fields, so source_ decides what is shown
// and not the combo box.
void TranslationDebugTab::setSource(const QString& code) {
  source_ = code;
  renderPickers();
}

void TranslationDebugTab::setTarget(const QString& code) {
  target_ = code;
  renderPickers();
}

// Applies the current text table and client to the whole tab. The table is stored first, because
// the render methods below read table_, and so do the request coroutines long after this call has
// returned.
void TranslationDebugTab::updateView() {
  table_ = watch(core::i18n::effectiveI18nProvider);
  batch_->setClient(watch(translationClientProvider));
  const auto& t = table_;
  modelsCard_->setTitle(translationText(t, "plugin_manager.translation.models_title", "可用翻译模型"));
  const QString refreshTip = translationText(t, "plugin_manager.translation.refresh", "Refresh");
  core::widgets::setPlainToolTip(modelsRefresh_, refreshTip);
  modelsRefresh_->setAccessibleName(refreshTip);
  inputCard_->setTitle(translationText(t, "plugin_manager.translation.test_title", "翻译测试"));
  input_->setPlaceholderText(translationText(t, "plugin_manager.translation.input_hint", "输入要翻译的文本..."));
  // Read back from the title label, so it must follow setTitle above. The picker names below
  // depend on their labels in the same way.
  input_->setAccessibleName(inputCard_->titleLabel()->text());
  core::widgets::setPlainText(sourceLabel_, translationText(t, "plugin_manager.translation.source_language", "源语言"));
  core::widgets::setPlainText(targetLabel_, translationText(t, "plugin_manager.translation.target_language", "目标语言"));
  sourceBox_->setAccessibleName(sourceLabel_->text());
  targetBox_->setAccessibleName(targetLabel_->text());
  const QString swapTip = translationText(t, "plugin_manager.translation.swap_languages", "交换语言");
  core::widgets::setPlainToolTip(swap_, swapTip);
  swap_->setAccessibleName(swapTip);
  // Comes after the language list's owner has stored the table; the batch card gets its own copy
  // and renders itself.
  batch_->setTable(t);
  // The last three calls redraw the parts whose texts are made while rendering, so that a language
  // switch reaches existing results and history too.
  renderPickers();
  renderModels();
  renderOutcome();
}

// Brings all pickers in line with languages_, source_ and target_. The source picker has an extra
// entry with an empty code for automatic detection; the target pickers have none. The batch card
// receives only the list, as its target is chosen separately.
void TranslationDebugTab::renderPickers() {
  translationFillPicker(sourceBox_, languages_, source_,
                        translationText(table_, "plugin_manager.translation.auto_detect", "Auto detect"));
  if (source_.isEmpty()) {
    sourceBox_->setCurrentIndex(-1);
  }
  translationFillPicker(targetBox_, languages_, target_, std::nullopt);
  batch_->setLanguages(languages_);
}

// Rebuilds the model rows from models_ and shows either the spinner or the refresh button.
void TranslationDebugTab::renderModels() {
  const auto& t = table_;
  modelsSpinner_->setVisible(loadingModels_);
  modelsRefresh_->setVisible(!loadingModels_);
  clearLayout(modelsBody_);
  auto* host = modelsBody_->parentWidget();
  // The empty notice waits until loading has ended, so the first load shows just the spinner.
  // During a refresh the known models stay listed below.
  if (models_.isEmpty() && !loadingModels_) {
    modelsBody_->addWidget(pluginText(translationText(t, "plugin_manager.translation.no_models",
                                                      "暂无可用模型（插件可能未连接或未安装模型）"),
                                      core::theme::TextRole::bodyMedium, host, pluginHintColor(), true));
    return;
  }
  for (const auto& model : models_) {
    const auto& d = model.definition();
    auto* row = new QWidget(host);
    row->setObjectName(QStringLiteral("translation_model_row"));
    core::widgets::setAccessibleRole(row, QAccessible::ListItem);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 4, 0, 4);
    layout->addWidget(pmIcon(QStringLiteral("translate"), 20, pluginPrimaryColor(), row), 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    auto* name = pluginText(QString::fromStdString(d.display_name()), core::theme::TextRole::labelLarge, row);
    QFont bold = name->font();
    bold.setBold(true);
    name->setFont(bold);
    texts->addWidget(name);
    // The description and the size label are optional; leaving the widgets out avoids blank lines
    // and an empty chip.
    if (!d.description().empty()) {
      texts->addWidget(pluginText(QString::fromStdString(d.description()), core::theme::TextRole::bodySmall, row,
                                  pluginHintColor(), true));
    }
    layout->addLayout(texts, 1);
    auto* facts = new QVBoxLayout;
    if (!d.parameter_size_label().empty()) {
      facts->addWidget(new PluginChip(QString::fromStdString(d.parameter_size_label()), neutralChipPalette(), row, 10),
                       0, Qt::AlignRight);
    }
    facts->addWidget(pluginText(translationText(t, "plugin_manager.translation.language_count", "{count} 语言",
                                                {{QStringLiteral("count"), model.supported_language_count()}}),
                                core::theme::TextRole::bodySmall, row, pluginHintColor()),
                     0, Qt::AlignRight);
    if (model.supports_auto_detect()) {
      facts->addWidget(pluginText(QStringLiteral("Auto detect"), core::theme::TextRole::bodySmall, row, pluginSuccessColor()),
                       0, Qt::AlignRight);
    }
    layout->addLayout(facts);
    // Gives the list item the model's display name, so assistive tools announce the row by it.
    row->setAccessibleName(name->text());
    modelsBody_->addWidget(row);
  }
}

// Rebuilds the buttons, the outcome and the history from the fields. Error, translation and
// detection are independent, so several cards can appear at once, in that order. Callers change
// the fields first and then call this.
void TranslationDebugTab::renderOutcome() {
  const auto& t = table_;
  translate_->setEnabled(!translating_);
  translate_->setText(translating_ ? translationText(t, "plugin_manager.translation.translating", "翻译中...")
                                   : translationText(t, "plugin_manager.translation.translate", "翻译"));
  translate_->setAccessibleName(translate_->text());
  detect_->setEnabled(!detecting_);
  detect_->setText(translationText(t, "plugin_manager.translation.detect_language", "检测语言"));
  detect_->setAccessibleName(detect_->text());
  // Old cards are removed first, and a card comes back only if its field is still set. Resetting a
  // field and rendering is therefore how a card is closed.
  clearLayout(outcome_);
  auto* host = outcome_->parentWidget();
  if (error_) {
    outcome_->addWidget(pluginErrorCard(QString(), *error_, host,
                                        [this] {
                                          error_.reset();
                                          renderOutcome();
                                        },
                                        translationText(t, "common.close", "关闭")));
  }
  if (translation_) {
    auto* card = new PluginCard(QStringLiteral("check_circle"),
                                translationText(t, "plugin_manager.translation.result_title", "翻译结果"), host);
    card->setObjectName(QStringLiteral("translation_result"));
    const QString translated = QString::fromStdString(translation_->translated_text());
    // The button's handler gets its own copy of the text, so it does not read translation_, which
    // the next request resets.
    auto* copy = pmIconButton(QStringLiteral("content_copy"),
                              translationText(t, "plugin_manager.translation.copy", "复制译文"), card);
    copy->setObjectName(QStringLiteral("translation_copy"));
    const QString copied = translationText(t, "plugin_manager.translation.copied_to_clipboard", "Copied to clipboard");
    connect(copy, &QToolButton::clicked, this, [this, translated, copied] {
      QApplication::clipboard()->setText(translated);
      translationPostInfo(this, copied);
    });
    card->header()->addWidget(copy);
    auto* text = pluginText(translated, core::theme::TextRole::bodyLarge, card, {}, true);
    // Lets a user mark and copy part of the translation, where the button takes the whole of it.
    text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    card->body()->addWidget(text);
    // The row appears only when the reply names a detected language; otherwise it would have a
    // label with no value.
    if (!translation_->detected_source_language().empty()) {
      card->body()->addWidget(translationInfoRow(
          translationText(t, "plugin_manager.translation.detected_source", "检测到的源语言"),
          QString::fromStdString(translation_->detected_source_language()), card));
    }
    card->body()->addWidget(translationInfoRow(translationText(t, "plugin_manager.translation.time", "处理时间"),
                                               QString::number(translation_->processing_time_ms()) + QStringLiteral(" ms"),
                                               card));
    outcome_->addWidget(card);
  }
  if (detection_) {
    auto* card = new PluginCard(QStringLiteral("language"),
                                translationText(t, "plugin_manager.translation.detect_title", "语言检测结果"), host);
    card->setObjectName(QStringLiteral("translation_detection"));
    // An answer without candidates still gets a card with this notice, so it looks different from
    // a detection that failed, which shows no card.
    if (detection_->detected_languages_size() == 0) {
      card->body()->addWidget(pluginText(translationText(t, "plugin_manager.translation.none_detected", "未检测到语言"),
                                         core::theme::TextRole::bodyMedium, card, pluginHintColor()));
    }
    for (const auto& candidate : detection_->detected_languages()) {
      // One decision drives the box colors, the icon and the figure's color, so the three cannot
      // disagree.
      const bool confident = translationConfident(candidate.confidence());
      auto* box = new RoundedBox(
          [confident](const QWidget* w) {
            const auto& s = core::theme::ThemeContextX::statusVisual(w);
            return confident ? BoxColors{core::theme::toQColor(s.successBackground), core::theme::toQColor(s.successBorder)}
                             : BoxColors{core::theme::toQColor(s.neutralBackground), QColor()};
          },
          8, card);
      box->setObjectName(QStringLiteral("translation_candidate"));
      core::widgets::setAccessibleRole(box, QAccessible::ListItem);
      auto* layout = new QHBoxLayout(box);
      layout->setContentsMargins(10, 8, 10, 8);
      const auto color = confident ? pluginSuccessColor() : pluginHintColor();
      layout->addWidget(pmIcon(confident ? QStringLiteral("check_circle") : QStringLiteral("help_outline"), 18, color, box));
      auto* texts = new QVBoxLayout;
      const QString code = QString::fromStdString(candidate.language_code());
      auto* codeLabel = pluginText(code, core::theme::TextRole::labelLarge, box);
      texts->addWidget(codeLabel);
      const QString name = QString::fromStdString(candidate.name());
      // The name is left out when it is empty or equal to the code, which would otherwise show the
      // same word twice.
      if (!name.isEmpty() && name != code) {
        texts->addWidget(pluginText(name, core::theme::TextRole::bodySmall, box, pluginHintColor()));
      }
      layout->addLayout(texts, 1);
      auto* figure = new QVBoxLayout;
      const QString percent = translationConfidenceText(candidate.confidence());
      figure->addWidget(pluginText(percent, core::theme::TextRole::labelMedium, box, color), 0, Qt::AlignRight);
      auto* bar = new PluginProgressBar(4, box);
      // The bar's value is held between 0 and 1: a confidence of 1.2 fills it completely and -0.1
      // leaves it empty. The text beside it is made from the unclamped figure.
      bar->setValue(std::clamp(static_cast<double>(candidate.confidence()), 0.0, 1.0), color(box),
                    core::theme::toQColor(core::theme::ThemeContextX::statusVisual(box).neutralBackground));
      figure->addWidget(bar);
      layout->addLayout(figure);
      // Puts the code and the percentage into one name, so the row can be understood without its
      // icon, colors or bar.
      box->setAccessibleName(code + QStringLiteral(" ") + percent);
      card->body()->addWidget(box);
    }
    outcome_->addWidget(card);
  }
  // Cleared before the check for an empty history, so that the old card disappears after the
  // entries have been cleared.
  clearLayout(historySlot_);
  if (history_.isEmpty()) {
    return;
  }
  auto* historyCard = new PluginCard(QStringLiteral("history"),
                                     translationText(t, "plugin_manager.translation.history_title", "翻译历史"),
                                     historySlot_->parentWidget());
  historyCard->setObjectName(QStringLiteral("translation_history"));
  // The chip counts every entry held, which can be more than the rows listed below.
  historyCard->header()->addWidget(new PluginChip(QString::number(history_.size()), primaryContainerChipPalette(),
                                                  historyCard, 10));
  auto* clear = pmButton(QStringLiteral("Clear"), "text", historyCard, QStringLiteral("clear_all"));
  clear->setObjectName(QStringLiteral("translation_history_clear"));
  // Empties the stored history and renders; the current translation and detection stay, as their
  // fields are untouched.
  connect(clear, &QPushButton::clicked, this, [this] {
    history_.clear();
    renderOutcome();
  });
  historyCard->header()->addWidget(clear);
  const QString copied = translationText(t, "plugin_manager.translation.copied", "已复制译文");
  for (const auto& entry : history_.newest()) {
    auto* row = new QWidget(historyCard);
    row->setObjectName(QStringLiteral("translation_history_entry"));
    core::widgets::setAccessibleRole(row, QAccessible::ListItem);
    auto* column = new QVBoxLayout(row);
    column->setContentsMargins(0, 4, 0, 4);
    auto* first = new QHBoxLayout;
    first->addWidget(pluginText(translationPairText(entry.sourceLanguage, entry.targetLanguage,
                                                    translationText(t, "plugin_manager.translation.automatic", "自动")),
                                core::theme::TextRole::labelMedium, row),
                     1);
    first->addWidget(pluginText(QString::number(entry.processingTimeMs) + QStringLiteral("ms  ") +
                                    entry.timestamp.toString(QStringLiteral("HH:mm:ss")),
                                core::theme::TextRole::bodySmall, row, pluginHintColor()));
    auto* copy = pmIconButton(QStringLiteral("content_copy"), copied, row);
    // Each row's handler captures its own text by value, so it does not refer to an entry that
    // clearing the history would remove.
    const QString translated = entry.translatedText;
    connect(copy, &QToolButton::clicked, this, [this, translated, copied] {
      QApplication::clipboard()->setText(translated);
      translationPostInfo(this, copied);
    });
    first->addWidget(copy);
    column->addLayout(first);
    column->addWidget(pluginText(entry.sourceText, core::theme::TextRole::bodySmall, row, pluginHintColor()));
    column->addWidget(pluginText(entry.translatedText, core::theme::TextRole::bodyMedium, row, {}, true));
    // Joins both texts into one name, with the source in front of the arrow and the translation
    // after it.
    row->setAccessibleName(entry.sourceText + QStringLiteral(" → ") + entry.translatedText);
    historyCard->body()->addWidget(row);
  }
  // Appears only when more than kShown entries are held; at exactly kShown there is nothing left
  // out to mention. The fallback text spells out the number 10, so a change to kShown has to be
  // made there as well.
  if (history_.size() > TranslationHistory::kShown) {
    historyCard->body()->addWidget(pluginText(
        translationText(t, "plugin_manager.translation.history_more", "仅显示最近 10 条（共 {count} 条）",
                        {{QStringLiteral("count"), history_.size()}}),
        core::theme::TextRole::bodySmall, historyCard, pluginHintColor()));
  }
  historySlot_->addWidget(historyCard);
}

}  // namespace features::plugin_manager
