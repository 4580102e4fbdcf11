/*
 * Builds the quick set-up form and runs the preparation of the engines behind it. The constructor
 * lays out the step rows, the progress bar and the message, and prepare() runs the set-up as a
 * coroutine. State lives in preparing_, completed_, progress_ and failure_; a change to them shows
 * once refresh() has derived the widgets from them again. showKnowledgeQuickSetupDialog() puts the
 * form into a modal dialog, which closes when the form emits closeRequested.
 */
#include "features/knowledge/bases/presentation/knowledge_quick_setup_dialog.h"

#include "core/i18n/i18n_providers.h"
#include "core/layout/app_layout_constraints.h"
#include "core/state/consumer.h"
#include "core/theme/material_icons.h"
#include "core/theme/spacing.h"
#include "core/theme/theme_context.h"
#include "core/widgets/app_dialog.h"
#include "core/widgets/dialog_support.h"
#include "core/widgets/responsive_dialog.h"
#include "features/knowledge/bases/presentation/kb_ui.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>

#include <algorithm>

using core::theme::Insets;
using core::theme::Spacing;

namespace features::knowledge_base {

namespace {

using core::theme::TextRole;
using core::theme::ThemeContextX;
using core::theme::toQColor;

// Keys are plain ASCII, but the fallbacks are Chinese literals, so they have to be read as UTF-8;
// fromLatin1 would garble them.
QString quickSetupText(const QWidget* c, const char* key, const char* fallback, const core::i18n::I18nArgs& args = {}) {
  return core::i18n::tr(c, QString::fromLatin1(key), QString::fromUtf8(fallback), args);
}

// Image recognition leaves the switch and shares the last return, so a value outside the enum also
// gets a text and each path returns.
QString capabilityText(KnowledgeEngineCapability c, const QWidget* w) {
  switch (c) {
    case KnowledgeEngineCapability::searchableContent: return quickSetupText(w, "kb.quick_setup.searchable", "可检索内容（文本嵌入）");
    case KnowledgeEngineCapability::contentUnderstanding: return quickSetupText(w, "kb.quick_setup.understanding", "内容理解（文本分析）");
    case KnowledgeEngineCapability::imageTextRecognition: break;
  }
  return quickSetupText(w, "kb.quick_setup.image_text", "图片文字识别（OCR）");
}

}  // namespace

// With the fallback texts, the ids "analysis" and "foo" give "文本分析（analysis）、foo". An empty list
// gives an empty string.
QString knowledgeComponentLabels(const QWidget* context, const QStringList& pluginIds) {
  static const char* const known[][3] = {
      {"text_embedding", "kb.quick_setup.component.text_embedding", "文本嵌入"},
      {"analysis", "kb.quick_setup.component.analysis", "文本分析"},
      {"image_ocr", "kb.quick_setup.component.image_ocr", "图片文字识别"},
  };
  QStringList labels;
  for (const auto& id : pluginIds) {
    QString label = id;
    for (const auto& entry : known) {
      if (id == QLatin1String(entry[0])) {
        label = quickSetupText(context, entry[1], entry[2]) + QStringLiteral("（") + id + QStringLiteral("）");
      }
    }
    labels << label;
  }
  return labels.join(QStringLiteral("、"));
}

// The two buttons are created without a parent and stay out of this layout; whoever shows the form
// has to place them, as showKnowledgeQuickSetupDialog() does through the dialog's actions. The
// intro text is set once here, while the texts that depend on state are left to refresh().
KnowledgeQuickSetupDialog::KnowledgeQuickSetupDialog(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("knowledge_quick_setup"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(Insets::none);
  column->setSpacing(Spacing::lg);
  auto* intro = ui::label(quickSetupText(parent, "kb.quick_setup.description",
                            "知识库需要三个本地插件：文本嵌入、文本分析和图片文字识别。一键准备会安装缺少的插件并启动已安装的插件。"),
                          TextRole::bodyMedium, this, "secondary");
  intro->setWordWrap(true);
  column->addWidget(intro);
  auto* rows = new QVBoxLayout;
  rows->setSpacing(Spacing::md);
  for (const auto capability : kKnowledgeEngineCapabilities) {
    auto* row = new QWidget(this);
    auto* l = new QHBoxLayout(row);
    l->setContentsMargins(Insets::none);
    l->setSpacing(Spacing::md);
    Step step;
    step.capability = capability;
    step.icon = new QLabel(row);
    step.icon->setFixedSize(18, 18);
    l->addWidget(step.icon);
    step.text = ui::label(capabilityText(capability, this), TextRole::bodyMedium, row);
    l->addWidget(step.text, 1);
    rows->addWidget(row);
    steps_.append(step);
  }
  column->addLayout(rows);
  // Icon colours are taken from the theme at the time of painting, so a theme change must repaint
  // steps whose state stayed the same too.
  core::theme::onThemeChange(this, [this] { paintStepIcons(true); });
  bar_ = new QProgressBar(this);
  bar_->setObjectName(QStringLiteral("knowledge_quick_setup_progress"));
  bar_->setTextVisible(false);
  bar_->setFixedHeight(6);
  column->addWidget(bar_);
  progressText_ = ui::label(QString(), TextRole::bodySmall, this, "secondary");
  progressText_->setObjectName(QStringLiteral("knowledge_quick_setup_progress_text"));
  progressText_->setWordWrap(true);
  column->addWidget(progressText_);
  message_ = ui::label(QString(), TextRole::bodySmall, this);
  message_->setObjectName(QStringLiteral("knowledge_quick_setup_message"));
  message_->setWordWrap(true);
  column->addWidget(message_);
  later_ = new QPushButton;
  later_->setObjectName(QStringLiteral("knowledge_quick_setup_later"));
  core::theme::setVariant(later_, "variant", "text");
  // Repeats the rule that refresh() expresses by disabling the button: no close request while the
  // preparation runs.
  connect(later_, &QPushButton::clicked, this, [this] {
    if (!preparing_) emit closeRequested();
  });
  start_ = new QPushButton;
  start_->setObjectName(QStringLiteral("knowledge_quick_setup_start"));
  core::theme::setVariant(start_, "variant", "filled");
  // One button starts, retries and finishes. After a failure completed_ is still false, so a click
  // prepares again. The returned task can be dropped, because a QCoro task starts at once and runs
  // on without its handle.
  connect(start_, &QPushButton::clicked, this, [this] {
    if (completed_) {
      emit closeRequested();
    } else {
      (void)prepare();
    }
  });
  refresh();
}

// Runs one preparation from start to result. It sets preparing_ before its first suspension, so a
// second call meanwhile returns at once instead of starting a parallel run.
QCoro::Task<void> KnowledgeQuickSetupDialog::prepare() {
  if (preparing_) co_return;
  auto* container = core::state::findScope(this);
  // The form can be destroyed while the coroutine is suspended. After the co_await, members may be
  // touched only once this pointer has been checked.
  QPointer<KnowledgeQuickSetupDialog> self(this);
  preparing_ = true;
  // A retry begins clean: without these resets the old error and the old step count would stay
  // visible until new progress arrives.
  failure_.reset();
  progress_.reset();
  refresh();
  // Without a scope there is no provider to read, so a default-constructed plugin set is passed on
  // instead.
  auto plugins = container != nullptr ? container->read(knowledgeEnginePluginsProvider)
                                      : std::make_shared<const KnowledgeEnginePlugins>();
  const std::optional<KnowledgeEngineSetupException> failure =
      co_await prepareKnowledgeEngines(plugins, [self](KnowledgeEngineSetupProgress p) {
        // Progress after the dialog closed goes nowhere.
        if (!self) return;
        self->progress_ = p;
        self->refresh();
      });
  // The result is held in locals of the coroutine, which outlive the form, and is copied into
  // members after the check of self. All three members are set before the single refresh(), so no
  // mixed state is drawn.
  const bool done = !failure.has_value();
  if (!self) co_return;
  completed_ = done;
  failure_ = failure;
  preparing_ = false;
  refresh();
}

void KnowledgeQuickSetupDialog::paintStepIcons(bool all) {
  for (auto& step : steps_) {
    // shown is empty until the first painting and an empty optional differs from any state, so the
    // first refresh() paints all icons even without the all flag.
    if (!all && step.shown == step.state) continue;
    step.shown = step.state;
    const bool ready = step.state == StepState::ready;
    const QString name = ready                                ? QStringLiteral("check_circle")
                         : step.state == StepState::current ? QStringLiteral("sync")
                                                            : QStringLiteral("radio_button_unchecked");
    core::theme::MaterialIcons::setOn(step.icon, name, 18,
                                      ready ? toQColor(ThemeContextX::statusVisual(step.icon).success) : ui::outline(step.icon));
  }
}

// Derives every changing widget from the state members and can be called at any time. With one
// engine completed while preparing, step 0 is ready, step 1 current and step 2 pending; if the run
// then fails, step 1 falls back to pending and step 0 stays ready.
void KnowledgeQuickSetupDialog::refresh() {
  // Success marks the steps ready whatever the last progress report said. The 3 has to match the
  // number of capabilities, or steps beyond it would stay pending.
  const int done = completed_ ? 3 : progress_ ? progress_->completed : 0;
  for (int index = 0; index < steps_.size(); ++index) {
    auto& step = steps_[index];
    step.state = index < done                         ? StepState::ready
                 : preparing_ && index == done ? StepState::current
                                               : StepState::pending;
    step.text->setText(capabilityText(step.capability, this));
  }
  paintStepIcons(false);
  // The bar while preparing and, after a failure, the last step reached.
  const bool showProgress = preparing_ || progress_.has_value();
  bar_->setVisible(showProgress);
  progressText_->setVisible(showProgress);
  // A total above zero also gives std::clamp a valid range. The clamp matters because QProgressBar
  // ignores a value outside its range: 4 of 3 shows a full bar instead of leaving the old value.
  if (progress_ && progress_->total > 0) {
    bar_->setRange(0, progress_->total);
    bar_->setValue(std::clamp(progress_->completed, 0, progress_->total));
    bar_->setAccessibleName(quickSetupText(this, "kb.quick_setup.progress", "正在准备 {current}/{total}：{name}",
                              {{QStringLiteral("current"), QVariant(QString::number(progress_->completed))},
                               {QStringLiteral("total"), QVariant(QString::number(progress_->total))},
                               {QStringLiteral("name"), QVariant(capabilityText(progress_->capability, this))}}));
  } else {
    // Qt draws a bar with the range 0 to 0 as a busy indicator, which suits the time before the
    // first progress report.
    bar_->setRange(0, 0);
    bar_->setAccessibleName(quickSetupText(this, "kb.quick_setup.preparing", "正在准备…"));
  }
  // The visible line repeats the accessible name, so both ways of reading the bar agree.
  progressText_->setText(bar_->accessibleName());
  if (failure_) {
    // The list of missing components is used for this kind of failure alone; any other kind gets
    // the general service text.
    message_->setText(failure_->failure() == KnowledgeEngineSetupFailure::componentUnavailable
                          ? quickSetupText(this, "kb.quick_setup.missing", "插件市场中缺少以下组件：{components}",
                              {{QStringLiteral("components"),
                                QVariant(knowledgeComponentLabels(this, failure_->missingComponents()))}})
                          : quickSetupText(this, "kb.quick_setup.service_unavailable", "插件服务暂不可用，请确认本地服务已启动后重试。"));
    core::theme::setVariant(message_, "tone", "error");
  } else if (completed_) {
    message_->setText(quickSetupText(this, "kb.quick_setup.done", "知识库所需的引擎已准备就绪。"));
    core::theme::setVariant(message_, "tone", "primary");
  } else {
    message_->setText(QString());
    core::theme::setVariant(message_, "tone", "secondary");
  }
  // A hidden label takes no room in the layout, so an empty message leaves no gap.
  message_->setVisible(!message_->text().isEmpty());
  later_->setText(quickSetupText(this, "kb.quick_setup.later", "稍后"));
  later_->setEnabled(!preparing_);
  // The label follows the same flag as the click handler, so the text and the action of the button
  // stay in step.
  start_->setText(completed_ ? quickSetupText(this, "kb.quick_setup.finish", "完成") : quickSetupText(this, "kb.quick_setup.start", "一键准备"));
  start_->setEnabled(!preparing_);
}

QCoro::Task<void> showKnowledgeQuickSetupDialog(QWidget* context) {
  // The form has context as its parent while it is built, so the text lookups in the constructor
  // start inside that widget tree. It is then detached, to be handed to the dialog as content.
  auto* form = new KnowledgeQuickSetupDialog(context);
  form->setParent(nullptr);
  form->setFixedWidth(static_cast<int>(core::layout::AppLayoutConstraints::dialogWidthForContext(context)));
  const QString title = core::i18n::tr(context, QStringLiteral("kb.quick_setup.title"), QString::fromUtf8("准备知识库引擎"));
  core::widgets::ResponsiveDialog::Options o;
  o.title = core::widgets::dialogTitleRow(QStringLiteral("auto_fix_high"), title);
  o.content = form;
  o.actions = {form->laterButton(), form->startButton()};
  o.semanticLabel = title;
  o.barrierDismissible = false;
  auto* dialog = new core::widgets::ResponsiveDialog(context, std::move(o));
  dialog->setObjectName(QStringLiteral("knowledge_quick_setup_dialog"));
  // QDialog::done() honours this attribute too, so the dialog needs no explicit delete.
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  // prepare() looks for its scope from the form, which is no longer a child of context, so the
  // dialog has to share the scope of context.
  core::widgets::shareScope(dialog, context);
  // Both buttons end here, so postponing and finishing give the same Accepted result. With dialog
  // as the receiver, the connection ends when the dialog is destroyed.
  QObject::connect(form, &KnowledgeQuickSetupDialog::closeRequested, dialog, [dialog] { dialog->done(QDialog::Accepted); });
  dialog->open();
  co_await core::widgets::dialogFinished(dialog);
}

}  // namespace features::knowledge_base
