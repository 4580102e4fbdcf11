/*
 * Shows a running installation: it subscribes to the gateway's event stream and turns each event
 * into a status line, a progress bar and a capped log. The handlers change plain state such as the
 * step, the text, the log lines and the outcome flags, and render() alone carries that state to
 * the status, the bar, the log view and the buttons. An outcome comes from a completion event, a
 * stream error or a stream that ends without either, and until then the dialog holds itself open.
 * The subscription does not belong to the dialog, so the installation goes on without it.
 */
#include "features/environment/presentation/software_install_progress_dialog.h"

#include "core/async/event_loop.h"
#include "core/layout/app_layout_constraints.h"
#include "core/i18n/i18n_providers.h"
#include "core/services/public_failure.h"
#include "core/state/consumer.h"
#include "core/theme/app_style.h"
#include "core/theme/material_icons.h"
#include "core/theme/spacing.h"
#include "core/theme/theme_context.h"
#include "core/widgets/dialog_action_button.h"
#include "core/widgets/plain_text.h"
#include "features/environment/presentation/environment_widgets.h"
#include "features/environment/presentation/software_install_flow_helpers.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>

#include <QPlainTextEdit>

#include <algorithm>
#include <optional>

using core::theme::Insets;
using core::theme::Spacing;

namespace features::environment {

using core::theme::TextRole;
using core::theme::ThemeContextX;
using core::theme::toQColor;

namespace {

// A dialog opened without texts still speaks the language of the window it opens on.
SoftwareInstallProgressOptions withTexts(const QWidget* context, SoftwareInstallProgressOptions options) {
  // Texts passed by the caller are kept. Otherwise they are read once, here, and stay the same for
  // the life of the dialog; with neither texts nor a scope the fallbacks written at each call are
  // shown.
  if (!options.texts) {
    if (auto* scope = core::state::findScope(context)) {
      options.texts = scope->read(core::i18n::effectiveI18nProvider);
    }
  }
  return options;
}

}  // namespace

// Carries the widgets from dialogOptions() to the constructor body. The base class wants the
// finished content while this class's own members do not exist yet, so the pointers wait here. It
// owns none of the widgets; they belong to their Qt parents.
struct SoftwareInstallProgressDialog::Parts {
  QLabel* title = nullptr;
  QWidget* content = nullptr;
  QLabel* statusIcon = nullptr;
  QLabel* status = nullptr;
  QProgressBar* bar = nullptr;
  QAbstractScrollArea* logScroll = nullptr;
  QPlainTextEdit* log = nullptr;
  QLabel* logCapNote = nullptr;
  QPushButton* retry = nullptr;
  QPushButton* close = nullptr;
};

// Delegates so that one Parts object exists before the base class is built and is still there for
// the constructor body after it.
SoftwareInstallProgressDialog::SoftwareInstallProgressDialog(QWidget* context,
                                                             std::shared_ptr<SoftwareEnvironmentGateway> gateway,
                                                             SoftwareInstallProgressOptions options)
    : SoftwareInstallProgressDialog(context, std::move(gateway), withTexts(context, std::move(options)),
                                    std::make_shared<Parts>()) {}

// The base class is initialised before options_, so dialogOptions() reads options.texts before
// options is moved from. The body then copies the pointers it left in Parts, which must happen
// before render() and start(), since both work on those members.
SoftwareInstallProgressDialog::SoftwareInstallProgressDialog(QWidget* context,
                                                             std::shared_ptr<SoftwareEnvironmentGateway> gateway,
                                                             SoftwareInstallProgressOptions options,
                                                             std::shared_ptr<Parts> parts)
    : ResponsiveDialog(context, dialogOptions(*parts, options.texts)), options_(std::move(options)) {
  setObjectName(QStringLiteral("software_install_progress_dialog"));
  statusIcon_ = parts->statusIcon;
  status_ = parts->status;
  bar_ = parts->bar;
  log_ = parts->log;
  logScroll_ = parts->logScroll;
  logCapNote_ = parts->logCapNote;
  close_ = parts->close;
  retry_ = parts->retry;
  connect(close_, &QPushButton::clicked, this, [this] { done(QDialog::Accepted); });
  connect(retry_, &QPushButton::clicked, this, [this] {
    // Copied out of the dialog before done(), because the posted call runs later, when options_
    // may no longer exist.
    auto retry = options_.onRetry;
    done(QDialog::Accepted);
    if (retry) {
      // After this dialog has gone: the retry opens dialogs of its own.
      core::async::post(std::move(retry));
    }
  });
  // The icon and bar colours are computed in render(), so a theme change needs a full pass.
  // start() comes last because its handlers write to widgets and state that have to be ready by
  // then.
  core::theme::onThemeChange(this, [this] { render(); });
  render();
  start(gateway);
}

// Builds all widgets before the dialog itself exists and therefore works only on Parts and the
// texts passed in, not on members. Whatever the dialog has to reach later must be stored in Parts
// here.
core::widgets::ResponsiveDialog::Options SoftwareInstallProgressDialog::dialogOptions(Parts& parts,
                                                                                      const EnvironmentTexts& texts) {
  const QString title = environmentText(texts, "environment.software.auto_install", "自动安装");
  parts.title = styledLabel(title, {.role = TextRole::titleLarge, .weight = 600});
  parts.title->setObjectName(QStringLiteral("software_install_title"));

  parts.content = new QWidget;
  auto* column = new QVBoxLayout(parts.content);
  column->setContentsMargins(Spacing::none, Spacing::xs, Spacing::none, Spacing::none);
  column->setSpacing(Spacing::lg);
  auto* statusRow = new QHBoxLayout;
  statusRow->setSpacing(Spacing::mdPlus);
  parts.statusIcon = new QLabel(parts.content);
  parts.statusIcon->setFixedSize(22, 22);
  statusRow->addWidget(parts.statusIcon, 0, Qt::AlignTop);
  parts.status = styledLabel(QString(), {.role = TextRole::bodyLarge, .wrap = true}, parts.content);
  parts.status->setObjectName(QStringLiteral("software_install_status"));
  statusRow->addWidget(parts.status, 1);
  column->addLayout(statusRow);
  parts.bar = new QProgressBar(parts.content);
  parts.bar->setObjectName(QStringLiteral("software_install_progress"));
  parts.bar->setTextVisible(false);
  parts.bar->setFixedHeight(6);
  parts.bar->setAccessibleName(title);
  column->addWidget(parts.bar);

  auto* logBox = new EnvBox(withOpacity([](const QWidget* w) { return toQColor(ThemeContextX::scheme(w).surfaceContainerHighest); }, 0.5),
                            ThemeColor(), 8, parts.content);
  auto* logLayout = new QVBoxLayout(logBox);
  logLayout->setContentsMargins(Insets::none);
  // A plain text view: each event appends its lines, the text so far is never laid out again.
  parts.log = new QPlainTextEdit(logBox);
  parts.log->setObjectName(QStringLiteral("software_install_log"));
  parts.log->setReadOnly(true);
  parts.log->setFrameShape(QFrame::NoFrame);
  parts.log->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  parts.log->setAccessibleName(environmentText(texts, "environment.software.install_log", "安装日志"));
  parts.log->document()->setDocumentMargin(12);
  // The dialog is sized when it opens, with an empty log: the box keeps room for the lines to come.
  parts.log->setMinimumHeight(200);
  parts.log->setMaximumHeight(260);
  parts.log->viewport()->setAutoFillBackground(false);
  parts.logScroll = parts.log;
  auto* log = parts.log;
  core::theme::onThemeChange(log, [log] {
    const auto& theme = ThemeContextX::theme(log);
    const QFont base = core::theme::fontFor(theme, core::theme::textStyleOf(theme.typography, TextRole::bodySmall),
                                            ThemeContextX::textScale(log));
    // Takes the text scale out of the point size before the size goes to monospaceFont, then makes
    // the log slightly smaller than the body text: 18 points at a scale of 1.5 give 12, and times
    // 0.95 that is 11.4.
    log->setFont(monospaceFont(log, base.pointSizeF() / ThemeContextX::textScale(log) * 0.95));
    log->setStyleSheet(QStringLiteral("QPlainTextEdit{color:%1;background:transparent;border:none;}")
                           .arg(mutedTextColor()(log).name(QColor::HexArgb)));
  });
  // The view drops its oldest blocks by itself at the same number that limits logLines_. An entry
  // with several lines takes several blocks, so the view can hold fewer entries than the list.
  parts.log->setMaximumBlockCount(static_cast<int>(kLogLineCap));
  logLayout->addWidget(parts.log);
  column->addWidget(logBox, 1);
  parts.logCapNote = styledLabel(environmentText(texts, "environment.software.install_log_capped",
                                                 "日志较长，只保留最近 {count} 行",
                                                 {{QStringLiteral("count"), static_cast<int>(kLogLineCap)}}),
                                 {.role = TextRole::bodySmall, .wrap = true}, parts.content);
  parts.logCapNote->setObjectName(QStringLiteral("software_install_log_capped"));
  // Stays hidden until appendLog() drops its first line.
  parts.logCapNote->hide();
  column->addWidget(parts.logCapNote);

  parts.retry = new core::widgets::DialogActionButton(environmentText(texts, "environment.software.install_retry", "重试"),
                                                       core::widgets::DialogActionButton::TextFit::elide);
  parts.retry->setObjectName(QStringLiteral("software_install_retry"));
  parts.retry->setProperty("variant", QStringLiteral("text"));
  parts.close = new core::widgets::DialogActionButton(environmentText(texts, "common.close", "关闭"),
                                                       core::widgets::DialogActionButton::TextFit::elide);
  parts.close->setObjectName(QStringLiteral("software_install_close"));
  parts.close->setProperty("variant", QStringLiteral("filled"));

  ResponsiveDialog::Options o;
  o.title = parts.title;
  o.content = parts.content;
  o.actions = {parts.retry, parts.close};
  o.semanticLabel = title;
  o.cornerRadius = 16;
  return o;
}

// For the texts that change while the dialog is open. dialogOptions() cannot use it, as options_
// is not set at that point.
QString SoftwareInstallProgressDialog::text(const char* key, const char* fallback) const {
  return environmentText(options_.texts, key, fallback);
}

// Called once, from the constructor. Each handler checks the QPointer first, so events that come
// after the dialog was deleted are ignored while the stream goes on.
void SoftwareInstallProgressDialog::start(const std::shared_ptr<SoftwareEnvironmentGateway>& gateway) {
  QPointer<SoftwareInstallProgressDialog> self(this);
  // The subscription lives with the handlers, not with the dialog: closing the dialog leaves the
  // installation running; it is released once the stream has ended.
  auto held = std::make_shared<std::optional<core::async::Subscription>>();
  // Posted because release runs inside a handler that the subscription itself holds; resetting at
  // once could destroy the handler during its own call. Posting also puts the reset after the
  // assignment to *held below, even if the stream ends while listen() is still running. It is tied
  // to error and end, not to the completion event, so a late error still arrives.
  auto release = [held] { core::async::post([held] { held->reset(); }); };
  auto subscription = gateway->installSoftware(options_.componentIds, options_.registryOverrides)
                          .listen(
                              [self](const SoftwareInstallEvent& event) {
                                if (self) {
                                  self->handleEvent(event);
                                }
                              },
                              [self, release](std::exception_ptr error) {
                                if (self) {
                                  self->handleError(error);
                                }
                                release();
                              },
                              [self, release] {
                                if (self) {
                                  self->handleEnd();
                                }
                                release();
                              });
  *held = std::move(subscription);
}

void SoftwareInstallProgressDialog::handleEvent(const SoftwareInstallEvent& event) {
  // The first completion is the outcome; only a stream error may still follow it.
  if (finished_) {
    return;
  }
  // Taken from the newest event even when it is 0, which makes the bar indeterminate until an
  // event brings a total again.
  totalSteps_ = event.totalSteps;
  // A step told again or out of order does not move the progress back.
  currentStep_ = std::max(currentStep_, event.stepIndex);
  // An event without a message leaves the last status standing, so the line does not go blank
  // between steps.
  if (!event.message.isEmpty()) {
    statusText_ = event.message;
  }
  switch (event.type) {
    case SoftwareInstallEventType::started:
      appendLog(QStringLiteral("START: ") + event.message);
      break;
    case SoftwareInstallEventType::stepStarted:
      appendLog(QStringLiteral("[%1/%2] ").arg(event.stepIndex).arg(event.totalSteps) + event.step.title);
      appendLog(QStringLiteral("  ") + stepCommandLine(event.step));
      break;
    case SoftwareInstallEventType::stepSucceeded:
      appendLog(QStringLiteral("OK: ") + event.result.message);
      if (!event.result.stdoutText.isEmpty()) {
        appendLog(event.result.stdoutText);
      }
      break;
    case SoftwareInstallEventType::stepFailed:
      appendLog(QStringLiteral("FAILED: ") + event.errorMessage);
      if (!event.result.stderrText.isEmpty()) {
        appendLog(event.result.stderrText);
      }
      break;
    case SoftwareInstallEventType::completed:
      appendLog((event.success ? QStringLiteral("COMPLETED") : QStringLiteral("COMPLETED WITH ERROR")));
      break;
    case SoftwareInstallEventType::unspecified:
      appendLog(event.message);
      break;
  }
  if (event.type == SoftwareInstallEventType::completed) {
    // Completion events may carry index 0; with a total of 3 this sets the step to 3 and the bar
    // to full, whether or not the installation succeeded. finish() renders, hence the return
    // before the render() below.
    currentStep_ = totalSteps_;
    finish(event.success);
    return;
  }
  render();
}

// Does not go through finish(), which reports only the first outcome. After a completion event
// onFinished therefore runs a second time, with succeeded_ now false, and the callback has to cope
// with both calls.
void SoftwareInstallProgressDialog::handleError(const std::exception_ptr& error) {
  // Also after the completion event: the stream's failure has the last word.
  statusText_ = text("environment.software.install_failed", "安装失败");
  // Makes the icon the error one and keeps the retry button hidden, as that is for interrupted
  // installations.
  interrupted_ = false;
  // The public message: the log is shown, and transport texts are not for the user.
  appendLog(QStringLiteral("ERROR: ") + core::services::publicErrorMessage(error));
  finished_ = true;
  succeeded_ = false;
  render();
  if (options_.onFinished) {
    options_.onFinished();
  }
}

// Also runs after a normal completion, when the stream closes; the outcome is then settled and
// nothing is to be done.
void SoftwareInstallProgressDialog::handleEnd() {
  if (finished_) {
    return;
  }
  // Neither a completion event nor an error: the outcome is unknown, which is not a success.
  interrupted_ = true;
  statusText_ = text("environment.software.install_interrupted", "安装已中断：本地处理服务未报告安装结果，请重试");
  appendLog(QStringLiteral("INTERRUPTED"));
  finish(false);
}

// Changes only the list; the view gets the new lines in the next render(), so one event can add
// several entries and be drawn once. A long entry keeps its end, where the newest output is.
void SoftwareInstallProgressDialog::appendLog(QString entry) {
  if (entry.size() > kLogEntryChars) {
    entry = QStringLiteral("…") + entry.right(kLogEntryChars);
  }
  logLines_ << entry;
  if (logLines_.size() > kLogLineCap) {
    const qsizetype dropped = logLines_.size() - kLogLineCap;
    logLines_.remove(0, dropped);
    // Keeps the index on the first line not yet shown. With the list full and fully shown, one new
    // entry drops one old one: the index goes from cap to cap - 1, just where the new entry now
    // stands. Without the shift render() would find nothing to append. It stops at 0 if more lines
    // were dropped than had been shown.
    shownLogLines_ = std::max<qsizetype>(0, shownLogLines_ - dropped);
    logCapNote_->show();
  }
}

void SoftwareInstallProgressDialog::finish(bool succeeded) {
  // Read before the flag is set, so onFinished is called for the first outcome only. The call
  // comes after render(), when state and widgets already show the outcome.
  const bool first = !finished_;
  finished_ = true;
  succeeded_ = succeeded;
  render();
  if (first && options_.onFinished) {
    options_.onFinished();
  }
}

QString SoftwareInstallProgressDialog::statusText() const {
  return statusText_.isEmpty() ? text("environment.software.install_preparing", "准备安装") : statusText_;
}

// Tests the flags in the same order as the colour choice in render(); the two have to change
// together or icon and colour would disagree.
QString SoftwareInstallProgressDialog::statusIcon() const {
  if (!finished_) {
    return QStringLiteral("downloading");
  }
  if (succeeded_) {
    return QStringLiteral("check_circle");
  }
  return interrupted_ ? QStringLiteral("warning") : QStringLiteral("error_outline");
}

// Empty without a known total, which render() shows as an indeterminate bar. The clamp covers a
// step beyond the total: 5 of 4 gives 1.0.
std::optional<double> SoftwareInstallProgressDialog::progress() const {
  if (totalSteps_ <= 0) {
    return std::nullopt;
  }
  return std::clamp(static_cast<double>(currentStep_) / static_cast<double>(totalSteps_), 0.0, 1.0);
}

// Can run at any time, on an event or a theme change, because it derives everything from the
// current state and appends only the log lines not shown yet.
void SoftwareInstallProgressDialog::render() {
  const auto& status = ThemeContextX::statusVisual(this);
  const QColor iconColor = !finished_   ? toQColor(ThemeContextX::scheme(this).primary)
                           : succeeded_ ? toQColor(status.success)
                           : interrupted_ ? toQColor(status.warning)
                                          : toQColor(status.error);
  core::theme::MaterialIcons::setOn(statusIcon_, statusIcon(), 22, iconColor);
  core::widgets::setPlainText(status_, statusText());
  if (const auto p = progress()) {
    // The bar works in thousandths, so step 1 of 3 is set as 333. The range is set again each time
    // because the indeterminate state leaves it at 0 to 0, which Qt draws as a busy bar.
    bar_->setRange(0, 1000);
    bar_->setValue(static_cast<int>(*p * 1000));
  } else {
    bar_->setRange(0, 0);
  }
  const auto& s = ThemeContextX::scheme(this);
  bar_->setStyleSheet(QStringLiteral("QProgressBar{background:%1;border:none;border-radius:3px;}"
                                     "QProgressBar::chunk{background:%2;border-radius:3px;}")
                          .arg(core::theme::cssColor(s.surfaceContainerHighest), core::theme::cssColor(s.primary)));
  if (shownLogLines_ < logLines_.size()) {
    // Measured before the append, since the new lines move the maximum. Within 4 units of the end
    // still counts as the end: with a maximum of 50, a value of 46 follows the new lines and 45
    // stays where it is.
    const bool atEnd = logScroll_->verticalScrollBar()->value() >= logScroll_->verticalScrollBar()->maximum() - 4;
    const int keep = logScroll_->verticalScrollBar()->value();
    for (; shownLogLines_ < logLines_.size(); ++shownLogLines_) log_->appendPlainText(logLines_[shownLogLines_]);
    // The newest lines stay in view unless the user scrolled up to read.
    logScroll_->verticalScrollBar()->setValue(atEnd ? logScroll_->verticalScrollBar()->maximum() : keep);
  }
  close_->setEnabled(finished_);
  // Until the installation has ended, Escape and closing the window would lose its log and outcome.
  holdOpen(!finished_);
  // Offered only when the outcome is unknown and the caller passed a retry; after a reported
  // success or failure it stays hidden.
  retry_->setVisible(finished_ && interrupted_ && static_cast<bool>(options_.onRetry));
}

}  // namespace features::environment
