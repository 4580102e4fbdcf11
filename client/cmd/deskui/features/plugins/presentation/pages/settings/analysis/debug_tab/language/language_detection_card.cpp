/*
 * Lets the user type or copy in a text, set a confidence threshold and have the analysis service
 * detect the language. run() takes the inputs as they are at the click, starts a coroutine and
 * returns; the coroutine later stores a report in resultText_ and calls showResult. running_ and
 * the field's text together decide whether the run button is enabled, so updateRunEnabled must
 * follow a change of either. modelId_ is filled by the picker in the card's frame.
 */
#include "features/plugins/presentation/pages/settings/analysis/debug_tab/language/language_detection_card.h"

#include <QBoxLayout>
#include <QPointer>
#include <QPushButton>
#include <QSlider>
#include <QToolButton>

#include "core/feedback/app_feedback_listener.h"
#include "core/i18n/i18n_providers.h"
#include "core/services/public_failure.h"
#include "core/theme/spacing.h"
#include "core/theme/theme_context.h"
#include "core/widgets/page_parts.h"
#include "features/plugins/presentation/pages/settings/analysis/debug_tab/common/debug_utils.h"
#include "features/plugins/presentation/pages/settings/analysis/debug_tab/common/debug_widgets.h"
#include "features/plugins/presentation/pages/settings/analysis/debug_tab/providers/debug_providers.h"
#include "features/plugins/presentation/pages/settings/analysis/dictionary_management_tab/views/dictionary_view_kit.h"
#include "features/plugins/presentation/pages/settings/widgets/plugin_form_widgets.h"
#include "features/plugins/presentation/plugin_style.h"

using core::theme::Insets;
using core::theme::Spacing;

namespace features::plugin_manager::analysis {

using core::theme::TextRole;
using core::theme::ThemeContextX;
using core::theme::toQColor;

LanguageDetectionCard::LanguageDetectionCard(std::function<QString()> getTokenizeText, QWidget* parent)
    : QWidget(parent), getTokenizeText_(std::move(getTokenizeText)) {
  setObjectName(QStringLiteral("analysis_language_card"));
  auto* frame = debugCardFrame(
      this, QStringLiteral("language"), dictText(this, "analysis.debug.language_detection.title", "🌐 语言检测测试"),
      DebugCardModel::fastText, &modelId_,
      {dictText(this, "analysis.debug.language_detection.help_tooltip", "使用 fastText 模型检测文本语言"),
       dictText(this, "analysis.debug.language_detection.help_title", "语言检测"),
       dictText(this, "analysis.debug.language_detection.help_content",
                "使用 fastText 语言检测模型自动识别文本语言，支持 176 种语言的检测。检测结果包含语言名称、语言代码和置信度。")});
  auto* body = frame->body();
  const auto input = addDebugTextInput(
      body, frame,
      {QStringLiteral("analysis_language_text"),
       dictText(this, "analysis.debug.language_detection.input_hint", "请输入需要检测语言的文本..."),
       dictText(this, "analysis.debug.language_detection.input_helper", "支持 176 种语言的自动检测"),
       dictText(this, "analysis.debug.common.clear", "清除"), QStringLiteral("analysis_language_clear_text"), 3, 5000});
  // Kept for the handlers below. The helper has already connected its own listener, which cuts the
  // text to 5000 before updateRunEnabled looks at it.
  input_ = input.field;
  auto* thresholdRow = new QHBoxLayout;
  thresholdRow->addWidget(core::widgets::pageLabel(dictText(this, "analysis.debug.language_detection.confidence_threshold", "置信度阈值:"),
                                  TextRole::bodyMedium, frame));
  auto* slider = new QSlider(Qt::Horizontal, frame);
  slider->setObjectName(QStringLiteral("analysis_language_threshold"));
  slider->setAccessibleName(dictText(this, "analysis.debug.language_detection.confidence_threshold", "置信度阈值:"));
  // The slider counts in steps of 0.05, so 0 to 20 covers 0.00 to 1.00 and 16 stands for 0.80.
  slider->setRange(0, 20);
  slider->setValue(16);
  thresholdRow->addWidget(slider, 1);
  // Written out by hand because valueChanged is connected further down, after setValue(16), and so
  // does not fill the label at the start.
  thresholdValue_ = core::widgets::pageLabel(QStringLiteral("0.80"), TextRole::labelLarge, frame);
  thresholdValue_->setFixedWidth(48);
  thresholdValue_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  thresholdRow->addWidget(thresholdValue_);
  body->addLayout(thresholdRow);
  auto* actions = new QHBoxLayout;
  runButton_ = core::widgets::pageButton(dictText(this, "analysis.debug.language_detection.run", "检测语言"), "tonal", frame, QStringLiteral("search"));
  runButton_->setObjectName(QStringLiteral("analysis_language_run"));
  // Matches the empty field; the first edit brings updateRunEnabled into play.
  runButton_->setEnabled(false);
  auto* copy = core::widgets::pageButton(dictText(this, "analysis.debug.language_detection.copy_from_tokenize", "从分词区复制"), "outlined", frame,
                        QStringLiteral("copy_all"));
  copy->setObjectName(QStringLiteral("analysis_language_copy_from_tokenize"));
  actions->addWidget(runButton_);
  actions->addWidget(copy);
  actions->addStretch(1);
  body->addLayout(actions);
  result_ = new DictionarySlot(frame);
  body->addWidget(result_);
  connect(slider, &QSlider::valueChanged, this, [this](int step) {
    threshold_ = step * 0.05;
    thresholdValue_->setText(QString::number(threshold_, 'f', 2));
  });
  connect(input_, &QPlainTextEdit::textChanged, this, &LanguageDetectionCard::updateRunEnabled);
  connect(input.clear, &QToolButton::clicked, this, [this] {
    // Emits textChanged if there was text, which switches the run button off, so only the result
    // is left to reset here.
    input_->clear();
    resultText_.reset();
    showResult();
  });
  connect(runButton_, &QPushButton::clicked, this, &LanguageDetectionCard::run);
  connect(copy, &QPushButton::clicked, this, &LanguageDetectionCard::copyFromTokenize);
}

void LanguageDetectionCard::updateRunEnabled() { runButton_->setEnabled(!running_ && !input_->toPlainText().isEmpty()); }

// Asks for the tokenize text at the moment of the click. If that is blank the user is warned and
// the present input stays; otherwise it is replaced, and textChanged then applies the limit and
// enables the run button.
void LanguageDetectionCard::copyFromTokenize() {
  const QString text = getTokenizeText_ ? getTokenizeText_() : QString();
  if (text.trimmed().isEmpty()) {
    core::feedback::showWarning(this, dictText(this, "analysis.debug.no_tokenize_text_to_copy", "分词区暂无可复制文本"));
    return;
  }
  input_->setPlainText(text);
}

// Checks everything that can stop it before setting running_, because an early return after that
// would leave the button disabled.
void LanguageDetectionCard::run() {
  const QString text = input_->toPlainText();
  if (text.isEmpty()) {
    core::feedback::showWarning(this, dictText(this, "analysis.debug.enter_language_text_first", "请先输入要检测的文本"));
    return;
  }
  auto* container = core::state::findScope(this);
  if (container == nullptr) {
    return;
  }
  running_ = true;
  updateRunEnabled();
  // Takes the previous report off the screen, so that it is not mistaken for the answer to the new
  // request.
  resultText_.reset();
  showResult();
  QPointer<LanguageDetectionCard> self(this);
  // Everything the coroutine needs comes in as a parameter, which is copied into its frame.
  // Captures would live in the lambda object, and that is gone once run() returns while the
  // coroutine is still waiting.
  auto work = [](QPointer<LanguageDetectionCard> self, std::shared_ptr<AnalysisDebugService> service,
                 std::optional<QString> model, QString text, double threshold,
                 std::optional<core::i18n::I18nService> table) -> QCoro::Task<> {
    QString report;
    try {
      const auto response = co_await service->detectLanguage(model, text, threshold);
      report = buildLanguageReport(response, table);
    } catch (...) {
      report = dictText(self, "analysis.debug.common.error_prefix", "❌ 错误: ") + debugFailureText(std::current_exception());
    }
    // The card may have been destroyed during the wait, so its members are touched only after this
    // check.
    if (!self) {
      co_return;
    }
    self->running_ = false;
    self->resultText_ = report;
    self->updateRunEnabled();
    self->showResult();
  };
  // Text, model and threshold are copied at this point; moving the slider during the request does
  // not affect it. Dropping the returned task does not cancel the work, as a QCoro coroutine runs
  // on without it.
  auto task = work(self, container->read(analysisDebugServiceProvider), modelId_, text, threshold_,
                   container->read(core::i18n::effectiveI18nProvider));
  (void)task;
}

// Brings the slot in line with resultText_: unset empties it, and any set text, even an empty one,
// gets a newly built box.
void LanguageDetectionCard::showResult() {
  if (!resultText_) {
    result_->set(nullptr);
    return;
  }
  auto* box = new RoundedBox(
      [](const QWidget* w) {
        const auto& s = ThemeContextX::statusVisual(w);
        return BoxColors{toQColor(s.successBackground), toQColor(s.successBorder)};
      },
      8, nullptr);
  box->setObjectName(QStringLiteral("analysis_language_result"));
  auto* column = new QVBoxLayout(box);
  column->setContentsMargins(Insets::symmetric(Spacing::lg, Spacing::mdPlus));
  auto* text = debugMonoText(*resultText_);
  colorLabel(text, [](const QWidget* w) { return toQColor(ThemeContextX::statusVisual(w).successText); });
  column->addWidget(text);
  result_->set(box);
}

}  // namespace features::plugin_manager::analysis
