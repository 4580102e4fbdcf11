/*
 * Builds the debug card that sends one text through the analysis service and shows what comes
 * back. The constructor lays out the controls and ties the toggle chips to boolean members. run()
 * turns those members and the fields into one request, and runTask() awaits the answer. The
 * outcome ends up in report_, response_ and shownFlags_, from which showResult() rebuilds the
 * result panel, so these three must be set before it is called. Two free functions turn a caught
 * failure into its text and its message form.
 */
#include "features/plugins/presentation/pages/settings/analysis/debug_tab/tokenize/tokenize_card.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>

#include "core/feedback/app_feedback_listener.h"
#include "core/i18n/i18n_providers.h"
#include "core/services/public_failure.h"
#include "core/services/state_error.h"
#include "core/theme/spacing.h"
#include "core/theme/theme_context.h"
#include "core/widgets/accessible_role.h"
#include "core/widgets/plain_text.h"
#include "core/widgets/wrap_layout.h"
#include "core/widgets/page_parts.h"
#include "features/plugins/presentation/pages/settings/analysis/debug_tab/common/debug_widgets.h"
#include "features/plugins/presentation/pages/settings/analysis/dictionary_management_tab/providers/query_providers.h"
#include "features/plugins/presentation/pages/settings/analysis/dictionary_management_tab/views/dictionary_view_kit.h"
#include "features/plugins/presentation/pages/settings/widgets/plugin_form_widgets.h"
#include "features/plugins/presentation/plugin_style.h"

using core::theme::Insets;
using core::theme::Spacing;

namespace features::plugin_manager::analysis {

namespace {

using core::theme::TextRole;
using core::theme::ThemeContextX;
using core::theme::toQColor;

// One entry of the language menu: value is stored as the item's data and read back by run(), while
// key and fallback yield the visible label.
struct TokenizeModeRow {
  const char* value;
  const char* key;
  const char* fallback;
};
// The order here is the menu order, and the first row is what a new card starts with, because a
// QComboBox selects the first item it receives. The values are converted as Latin-1, so keep them
// plain ASCII; the labels may hold any text.
constexpr TokenizeModeRow kTokenizeModes[] = {
    {"auto", "analysis.debug.language.auto_detect", "🔍 自动检测"},
    {"auto_segment", "analysis.debug.language.auto_segment", "🔀 自动+分段"},
    {"zh", "analysis.debug.language.zh", "🇨🇳 中文"},
    {"en", "analysis.debug.language.en", "🇺🇸 English"},
    {"ja", "analysis.debug.language.ja", "🇯🇵 日本語"},
    {"de", "analysis.debug.language.de", "🇩🇪 Deutsch"},
    {"fr", "analysis.debug.language.fr", "🇫🇷 Français"},
    {"es", "analysis.debug.language.es", "🇪🇸 Español"},
};

}  // namespace

// An empty mode, as read from a combo box without a current item, counts as automatic too. Other
// values pass through unchecked: "zh" gives "zh", while "auto" gives no language.
std::optional<QString> tokenizeLanguageOf(const QString& mode) {
  if (mode.isEmpty() || mode == QLatin1String("auto") || mode == QLatin1String("auto_segment")) {
    return std::nullopt;
  }
  return mode;
}

// The text form of a failure in the debug console: a public failure's safe message, else the
// failure's own words (the console shows them by design; nothing here holds a secret).
QString debugFailureText(const std::exception_ptr& failure) {
  // Rethrowing is the way to get at the type inside an exception_ptr, and it requires a non-null
  // pointer. Handlers are tried from top to bottom, so the std::exception one has to stay below
  // every more specific type that derives from it.
  try {
    std::rethrow_exception(failure);
  } catch (const core::services::StateError& e) {
    return e.message();
  } catch (const core::services::CommonPublicFailure& e) {
    return e.safeFallbackMessage();
  } catch (const core::services::GrpcPublicFailure& e) {
    return e.safeFallbackMessage();
  } catch (const core::services::GrpcStatusError&) {
    // The status error's own words are not used here; the text comes from the shared public
    // wording instead.
    return core::services::publicErrorMessage(failure);
  } catch (const std::exception& e) {
    return QString::fromUtf8(e.what());
  } catch (...) {
  }
  // Reached only by thrown values that matched no typed handler, since the catch-all above
  // swallows them and falls through.
  return core::services::publicErrorMessage(failure);
}

// Tells how the text from debugFailureText() is to be presented. The handlers mirror that
// function's order, so a new failure type belongs in both. Failures shown in their own words
// (StateError and other std::exception types) are bare; those shown through a public or fallback
// message explain themselves.
core::feedback::AppFeedbackMessageForm debugFailureForm(const std::exception_ptr& failure) {
  try {
    std::rethrow_exception(failure);
  } catch (const core::services::StateError&) {
    return core::feedback::AppFeedbackMessageForm::bare;
  } catch (const core::services::CommonPublicFailure&) {
    return core::feedback::AppFeedbackMessageForm::explainsItself;
  } catch (const core::services::GrpcPublicFailure&) {
    return core::feedback::AppFeedbackMessageForm::explainsItself;
  } catch (const core::services::GrpcStatusError&) {
    return core::feedback::AppFeedbackMessageForm::explainsItself;
  } catch (const std::exception&) {
    return core::feedback::AppFeedbackMessageForm::bare;
  } catch (...) {
    // Read as its public text, as debugFailureText does.
  }
  return core::feedback::AppFeedbackMessageForm::explainsItself;
}

// Creates all controls first and connects the field and buttons last, so building the card
// triggers neither the text callback nor a run.
TokenizeCard::TokenizeCard(std::function<void(const QString&)> onTextChanged, QWidget* parent)
    : ConsumerWidget(parent), onTextChanged_(std::move(onTextChanged)) {
  setObjectName(QStringLiteral("analysis_tokenize_card"));
  // The frame gets the address of modelId_, not a copy, and run() reads that member afresh for
  // each request. The member therefore has to live as long as the frame, which it does as part of
  // the card.
  auto* frame = debugCardFrame(
      this, QStringLiteral("science"), dictText(this, "analysis.debug.tokenize.title", "🔧 分词调试"), DebugCardModel::spacy, &modelId_,
      {dictText(this, "analysis.debug.tokenize.help_tooltip", "测试分词、关键词提取、实体识别等功能"),
       dictText(this, "analysis.debug.tokenize.help_title", "分词调试"),
       dictText(this, "analysis.debug.tokenize.help_content",
                "支持输入任意语言的文本进行分词测试。对于多语言混合文本，建议选择自动检测+多语言分段模式以获得最佳效果。文本长度限制为 10000 字符。")});
  auto* body = frame->body();
  // The 10000 passed here is the same text limit that the help text above promises, so change the
  // two together.
  const auto input = addDebugTextInput(
      body, frame,
      {QStringLiteral("analysis_tokenize_text"),
       dictText(this, "analysis.debug.tokenize.input_hint", "请输入中文、英文或混合语言文本..."),
       dictText(this, "analysis.debug.tokenize.input_helper", "支持多语言混合文本，自动检测时会按语言分段处理"),
       dictText(this, "analysis.debug.common.clear", "清除"), QStringLiteral("analysis_tokenize_clear_text"), 4, 10000});
  input_ = input.field;
  input.counter->setObjectName(QStringLiteral("analysis_tokenize_counter"));

  auto* options = new QWidget(frame);
  auto* wrap = new core::widgets::WrapLayout(options, 12, 12);
  wrap->setContentsMargins(Insets::none);
  auto* modeBox = new QWidget(options);
  auto* modeColumn = new QVBoxLayout(modeBox);
  modeColumn->setContentsMargins(Insets::none);
  modeColumn->setSpacing(Spacing::xxs);
  modeColumn->addWidget(core::widgets::pageLabel(dictText(this, "analysis.debug.tokenize.language_mode", "语言模式"), TextRole::labelSmall, modeBox, "secondary"));
  languageMode_ = new QComboBox(modeBox);
  languageMode_->setObjectName(QStringLiteral("analysis_tokenize_language_mode"));
  core::widgets::setComboBoxTitle(languageMode_, dictText(this, "analysis.debug.tokenize.language_mode", "语言模式"));
  // The translated label is only for display; the untranslated value travels as item data, so the
  // request does not depend on the interface language.
  for (const auto& row : kTokenizeModes) {
    languageMode_->addItem(dictText(this, row.key, row.fallback), QString::fromLatin1(row.value));
  }
  modeColumn->addWidget(languageMode_);
  wrap->addWidget(new ResponsiveDebugControl(180, modeBox));
  // Builds one labelled number field and adds it to the wrapping row, so the order of the calls
  // below is the order on screen. The field starts at "0", and a null helperKey leaves out the
  // line beneath it. Capturing by reference is fine because the lambda is used only inside this
  // constructor.
  const auto lengthField = [&](const char* key, const char* fallback, const char* objectName, const char* helperKey,
                               const char* helper) {
    auto* box = new QWidget(options);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(Insets::none);
    column->setSpacing(Spacing::xxs);
    column->addWidget(core::widgets::pageLabel(dictText(this, key, fallback), TextRole::labelSmall, box, "secondary"));
    auto* edit = new QLineEdit(QStringLiteral("0"), box);
    edit->setObjectName(QString::fromLatin1(objectName));
    edit->setAccessibleName(dictText(this, key, fallback));
    // This is only a hint to on-screen keyboards and input methods; it does not reject other
    // characters. That is why run() parses the text with a fallback of 0.
    edit->setInputMethodHints(Qt::ImhDigitsOnly);
    column->addWidget(edit);
    if (helperKey != nullptr) {
      column->addWidget(core::widgets::pageLabel(dictText(this, helperKey, helper), TextRole::labelSmall, box, "muted"));
    }
    wrap->addWidget(new ResponsiveDebugControl(100, box));
    return edit;
  };
  minLength_ = lengthField("analysis.debug.tokenize.min_token_length", "最小词长", "analysis_tokenize_min_length", nullptr, nullptr);
  maxLength_ = lengthField("analysis.debug.tokenize.max_token_length", "最大词长", "analysis_tokenize_max_length",
                           "analysis.debug.tokenize.max_token_length_helper", "0=无限");
  auto* enforceBox = new QWidget(options);
  auto* enforceRow = new QHBoxLayout(enforceBox);
  enforceRow->setContentsMargins(Insets::none);
  enforceRow->setSpacing(Spacing::xs);
  enforce_ = new QCheckBox(dictText(this, "analysis.debug.tokenize.enforce_length", "强制过滤"), enforceBox);
  enforce_->setObjectName(QStringLiteral("analysis_tokenize_enforce_length"));
  enforceRow->addWidget(enforce_);
  auto* enforceHelp = core::widgets::pageIcon(QStringLiteral("help_outline"), 16,
                             [](const QWidget* w) { return toQColor(ThemeContextX::semantic(w).textSecondary); }, enforceBox);
  core::widgets::setPlainToolTip(enforceHelp, dictText(this, "analysis.debug.tokenize.enforce_length_tooltip",
                                                       "勾选后直接过滤不满足长度的词，否则仅标记"));
  enforceRow->addWidget(enforceHelp);
  wrap->addWidget(enforceBox);
  body->addWidget(options);

  body->addWidget(core::widgets::pageLabel(dictText(this, "analysis.debug.tokenize.features", "分析功能（可多选）:"), TextRole::labelMedium, frame));
  struct ChipRow {
    const char* key;
    const char* label;
    const char* tipKey;
    const char* tip;
    bool TokenizeCard::*flag;
  };
  // Each row points at the member its chip switches, so one loop can serve six flags. Adding a
  // chip takes a row here and a flag in the class, and run() must also pass the new flag on.
  const ChipRow chipRows[] = {
      {"analysis.debug.tokenize.feature_tokenize", "🔤 分词", "analysis.debug.tokenize.feature_tokenize_tooltip",
       "将文本拆分为词元，是其他分析的基础", &TokenizeCard::tokenizeFeature_},
      {"analysis.debug.tokenize.feature_pos", "📝 词性", "analysis.debug.tokenize.feature_pos_tooltip", "标注名词、动词、形容词等词性",
       &TokenizeCard::includePos_},
      {"analysis.debug.tokenize.feature_stopwords", "🚫 停用词", "analysis.debug.tokenize.feature_stopwords_tooltip",
       "包含停用词（如：的、是、the、is等）", &TokenizeCard::includeStopwords_},
      {"analysis.debug.tokenize.feature_keywords", "🔑 关键词", "analysis.debug.tokenize.feature_keywords_tooltip",
       "基于词频和 TF-IDF 提取关键词", &TokenizeCard::keywordsFeature_},
      {"analysis.debug.tokenize.feature_entities", "🏷️ 实体", "analysis.debug.tokenize.feature_entities_tooltip",
       "识别人名、地名、组织等命名实体", &TokenizeCard::entitiesFeature_},
      {"analysis.debug.tokenize.feature_language", "🌐 语言", "analysis.debug.tokenize.feature_language_tooltip",
       "自动检测文本的语言类型", &TokenizeCard::languageFeature_},
  };
  QList<QWidget*> chipWidgets;
  for (const auto& row : chipRows) {
    auto* chip = core::widgets::pageButton(dictText(this, row.key, row.label), "outlined", frame);
    // The object name ends in the last part of the translation key:
    // "analysis.debug.tokenize.feature_pos" gives "analysis_tokenize_chip_feature_pos". Renaming a
    // key therefore renames the widget as well.
    chip->setObjectName(QStringLiteral("analysis_tokenize_chip_") + QString::fromLatin1(row.key).section(u'.', -1));
    chip->setCheckable(true);
    // The starting state comes from the member's default in the class. It is set before toggled is
    // connected, so the handler does not run and the variant has to be set by hand on the next
    // line.
    chip->setChecked(this->*(row.flag));
    chip->setProperty("variant", chip->isChecked() ? QStringLiteral("tonal") : QStringLiteral("outlined"));
    core::widgets::setPlainToolTip(chip, dictText(this, row.tipKey, row.tip));
    // Copied out because the click handler outlives chipRows, which is local to the constructor.
    const auto flag = row.flag;
    connect(chip, &QPushButton::toggled, this, [this, chip, flag](bool on) {
      this->*flag = on;
      chip->setProperty("variant", on ? QStringLiteral("tonal") : QStringLiteral("outlined"));
      // A changed dynamic property does not restyle a widget by itself; unpolishing and polishing
      // again makes the style look at the new variant.
      chip->style()->unpolish(chip);
      chip->style()->polish(chip);
    });
    chips_.append(chip);
    chipWidgets.append(chip);
  }
  body->addWidget(debugWrap(chipWidgets, 8, 4));
  auto* actions = new QHBoxLayout;
  actions->setSpacing(Spacing::md);
  runButton_ = core::widgets::pageButton(dictText(this, "analysis.debug.tokenize.run", "执行分析"), "filled", frame, QStringLiteral("play_arrow"));
  runButton_->setObjectName(QStringLiteral("analysis_tokenize_run"));
  auto* clearAll = core::widgets::pageButton(dictText(this, "analysis.debug.common.clear_all", "Clear"), "outlined", frame, QStringLiteral("clear_all"));
  clearAll->setObjectName(QStringLiteral("analysis_tokenize_clear_all"));
  actions->addWidget(runButton_);
  actions->addWidget(clearAll);
  actions->addStretch(1);
  body->addLayout(actions);
  result_ = new DictionarySlot(frame);
  body->addWidget(result_);

  // The callback is optional, and calling an empty std::function would throw, hence the test.
  connect(input_, &QPlainTextEdit::textChanged, this, [this] {
    if (onTextChanged_) {
      onTextChanged_(input_->toPlainText());
    }
  });
  connect(input.clear, &QToolButton::clicked, this, &TokenizeCard::clear);
  connect(clearAll, &QPushButton::clicked, this, &TokenizeCard::clear);
  connect(runButton_, &QPushButton::clicked, this, &TokenizeCard::run);
}

// Keeps the last list that arrived: while the provider has no value, languages_ stays as it was,
// and it is empty until the first one. runTask() passes the list to the report builder.
void TokenizeCard::updateView() {
  const auto languages = watch(supportedLanguagesProvider);
  if (languages.hasValue()) {
    languages_ = languages.requireValue();
  }
}

// Empties the text and the result but leaves the mode, length limits, model and chips alone. It
// does not touch busy_ or the run button, so a run under way still ends normally and then shows
// its result.
void TokenizeCard::clear() {
  input_->clear();
  if (onTextChanged_) {
    onTextChanged_(QString());
  }
  // Both go before showResult(), which removes the panel when there is no report.
  report_.reset();
  response_.reset();
  showResult();
}

// Takes a snapshot of all controls and starts the request. Only a text of length zero is refused;
// one made of blanks is sent. With the chips at their defaults the feature list holds just
// tokenize, and with all four feature chips off it is empty.
void TokenizeCard::run() {
  const QString text = input_->toPlainText();
  if (text.isEmpty()) {
    core::feedback::showWarning(this, dictText(this, "analysis.debug.enter_text_first", "请先输入要分析的文本"));
    return;
  }
  TokenizeDebugOptions options;
  if (tokenizeFeature_) {
    options.features.append(AnalysisFeature::tokenize);
  }
  if (keywordsFeature_) {
    options.features.append(AnalysisFeature::keywords);
  }
  if (entitiesFeature_) {
    options.features.append(AnalysisFeature::entities);
  }
  if (languageFeature_) {
    options.features.append(AnalysisFeature::detectLanguage);
  }
  // Part of speech and stop words are not features of their own: their chips travel as plain
  // booleans next to the feature list.
  options.includePos = includePos_;
  options.includeStopwords = includeStopwords_;
  options.language = tokenizeLanguageOf(languageMode_->currentData().toString());
  options.modelId = modelId_;
  options.text = text;
  options.minTokenLength = debugIntegerOr(minLength_->text(), 0);
  options.maxTokenLength = debugIntegerOr(maxLength_->text(), 0);
  options.enforceLength = enforce_->isChecked();
  // The display flags are fixed now, together with the request. Chips toggled while the call is
  // pending thus do not change how its answer is reported.
  const TokenizeReportFlags flags{tokenizeFeature_, includePos_, includeStopwords_, enforce_->isChecked()};
  // The task starts at once and runs until its first suspension. Dropping the returned object does
  // not cancel it; the coroutine carries on and finishes on its own.
  auto task = runTask(std::move(options), flags);
  (void)task;
}

// Both parameters are taken by value because run() returns while the coroutine is still suspended;
// references to its locals would dangle.
QCoro::Task<> TokenizeCard::runTask(TokenizeDebugOptions options, TokenizeReportFlags flags) {
  // The card can be destroyed during the await. The guarded pointer turns null in that case, which
  // a plain this would not show.
  QPointer<TokenizeCard> self(this);
  auto* container = scope();
  if (container == nullptr) {
    co_return;
  }
  // Set before the first suspension, thus still within the click that started the run, so the
  // disabled button cannot start a second one. The early return above comes before this line and
  // leaves the card idle.
  busy_ = true;
  runButton_->setEnabled(false);
  // The previous result is removed right away, so an old answer is not taken for the new one while
  // the call is pending.
  report_.reset();
  response_.reset();
  showResult();
  const auto service = container->read(analysisDebugServiceProvider);
  std::optional<AnalysisTokenizeResult> response;
  std::exception_ptr failure;
  try {
    response = co_await service->tokenize(std::move(options));
    // A failure carried inside the answer is thrown here so that it takes the same path as an
    // exception from the call itself.
    if (response->failure) {
      throw *response->failure;
    }
  } catch (...) {
    failure = std::current_exception();
    // Dropped so that exactly one of response and failure is set from here on. The expression
    // below dereferences the response on that ground, and the panel falls back to plain text when
    // there is none.
    response.reset();
  }
  // The card may be gone by now: nothing of it is read before this check.
  if (!self) {
    co_return;
  }
  const QString report =
      failure ? dictText(this, "analysis.debug.common.error_prefix", "❌ 错误: ") + debugFailureText(failure)
              : buildTokenizeReport(*response, languages_, flags, read(core::i18n::effectiveI18nProvider));
  busy_ = false;
  runButton_->setEnabled(true);
  report_ = report;
  response_ = response;
  // Stored with the answer they belong to; the summary in the panel uses these, not the current
  // chips.
  shownFlags_ = flags;
  showResult();
}

// Copies the text report, also when the panel shows the graphical summary instead. On failure the
// report is the error text, and that can be copied too.
void TokenizeCard::copyReport() {
  if (report_ && !report_->isEmpty()) {
    QGuiApplication::clipboard()->setText(*report_);
    core::feedback::showSuccess(this, dictText(this, "analysis.debug.tokenize_copied", "分词分析结果已复制"));
  } else {
    core::feedback::showWarning(this, dictText(this, "analysis.debug.no_copy_content", "没有可复制的内容"));
  }
}

// Builds a new panel from the stored state each time instead of updating the old one. No report
// means no panel, which is the state before a run, during it and after a clear.
void TokenizeCard::showResult() {
  if (!report_) {
    result_->set(nullptr);
    return;
  }
  // The panel keeps both callbacks, so they hold a guarded pointer and do nothing once the card is
  // gone. The input text is fetched when the callback is called, so it is the field's content at
  // that moment.
  QPointer<TokenizeCard> self(this);
  result_->set(new TokenizeResultPanel(
      *report_, response_, [self] { return self ? self->input_->toPlainText() : QString(); }, shownFlags_,
      [self] {
        if (self) {
          self->copyReport();
        }
      },
      result_));
}

}  // namespace features::plugin_manager::analysis
