/*
 * Provides the common shell of the conversion pages and a body that places a side pane beside or
 * below the main content. The page caches the translation table in updateView and then calls
 * render, so every text helper answers in the language of the latest update. Failures are turned
 * into text by trying the most specific source first, and an interrupted run can be offered again
 * once the local service returns. The split body picks its arrangement anew from its width on each
 * resize.
 */
#include "features/tools/convert/presentation/widgets/convert_page_frame.h"

#include "core/connection/connection_providers.h"
#include "core/feedback/app_feedback.h"
#include "core/feedback/local_failure_text.h"
#include "core/i18n/i18n_providers.h"
#include "core/layout/app_layout_constraints.h"
#include "core/router/navigation_shell.h"
#include "core/router/router.h"
#include "core/services/node_agent_return.h"
#include "core/services/public_failure.h"
#include "core/theme/spacing.h"
#include "core/widgets/tool_page_frame.h"
#include "features/tools/convert/services/convert_image_reading.h"

#include <QHBoxLayout>
#include <QResizeEvent>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

using core::theme::Spacing;

namespace features::convert_tools {

namespace {

// Texts the local services answer with, by the key that translates them.
const QList<std::pair<QString, QString>>& serviceMessageKeys() {
  // The second text does two jobs: it is compared with what a service answered, and it is the
  // fallback when the table lacks the key. It must match the service's wording character for
  // character, or the message is shown untranslated.
  static const QList<std::pair<QString, QString>> keys{
      {"convert_tools.service.unsupported_output", "当前版本不支持该输出格式"},
      {"convert_tools.service.node_agent_offline", "本地处理服务未连接，无法执行高级图片转换"},
      {"convert_tools.service.input_missing", "输入文件不存在"},
      {"convert_tools.service.output_exists", "输出文件已存在"},
      {"convert_tools.service.image_failed", "图片转换失败"},
      {"convert_tools.service.source_missing", "源文件不存在"},
      {"convert_tools.service.target_taken", "目标文件已存在，请重新生成修复预览"},
  };
  return keys;
}

// A picture's own fault (damaged, too large) in the table's language.
std::optional<QString> pictureFailureText(const std::optional<core::i18n::I18nService>& table,
                                          const std::exception_ptr& error) {
  const auto picture = convertImageErrorOf(error);
  // No value means the error is not about the picture, which lets the callers move on to their
  // next source.
  if (!picture) return std::nullopt;
  return core::i18n::tr(table, picture->key(), picture->fallback(), picture->args());
}

}  // namespace

// Builds the bar and body once and keeps pointers to the parts pages change later. Actions get
// their own layout inside the bar's row, which takes ownership of it.
ConvertPageFrame::ConvertPageFrame(const QString& objectPrefix, ConvertServices services, QWidget* parent)
    : ConsumerWidget(parent), services_(std::move(services)) {
  setObjectName(objectPrefix + QStringLiteral("_page"));
  auto* frame = new core::widgets::ToolPageFrame(
      {.name = objectPrefix, .barMargins = {12, 10, 20, 10}, .backIconSize = 0}, this);
  frame_ = frame;
  back_ = frame->appBar()->backButton();
  connect(frame->appBar(), &core::widgets::ToolPageAppBar::backRequested, this, [this] { goBack(); });
  title_ = frame->appBar()->titleLabel();
  setLabelTone(title_, Tone::onSurface);
  actions_ = new QHBoxLayout();
  actions_->setSpacing(Spacing::md);
  frame->appBar()->row()->addLayout(actions_);
  body_ = frame->body();
  // Schedules an update instead of rendering at once, so the page redraws through updateView with
  // a freshly read table.
  core::theme::onThemeChange(this, [this] { scheduleUpdate(); });
}

// The destructor body runs before members and child widgets are destroyed, so lifetime_ ends while
// the page is still whole.
ConvertPageFrame::~ConvertPageFrame() { lifetime_.end(); }

void ConvertPageFrame::setBottomBar(QWidget* bar) { frame_->setBottomBar(bar); }

void ConvertPageFrame::setTitle(const QString& title) {
  // The back text is translated at the time of this call, so after a language change it stays as
  // it was until the title is set again.
  frame_->appBar()->setTitle(title, t("convert_tools.back", QStringLiteral("返回")));
}

void ConvertPageFrame::setBackEnabled(bool enabled) { back_->setEnabled(enabled); }

QString ConvertPageFrame::t(const char* key, const QString& fallback, const core::i18n::I18nArgs& args) const {
  return core::i18n::tr(table_, QString::fromUtf8(key), fallback, args);
}

QString ConvertPageFrame::nextStepLine(core::feedback::LocalNextStep step) const {
  return core::feedback::localNextStepLine(step, table_);
}

// Null when the page has no provider scope; callers have to check before showing anything.
core::feedback::AppFeedbackNotifier* ConvertPageFrame::feedback() const {
  auto* container = scope();
  return container == nullptr ? nullptr : &container->read(core::feedback::appFeedbackProvider.notifier());
}

std::shared_ptr<ConvertFileDialogs> ConvertPageFrame::dialogs() const { return convertFileDialogsFor(this); }

QString ConvertPageFrame::serviceMessage(const QString& message) const {
  for (const auto& [key, fallback] : serviceMessageKeys()) {
    // Only an exact match is translated: "输出文件已存在" is looked up under output_exists, while the
    // same words with a path added pass through unchanged.
    if (fallback == message) return core::i18n::tr(table_, key, fallback);
  }
  return message;
}

// Goes from specific to general: a local file failure, then a fault of the picture, then the
// public text that covers whatever is left.
QString ConvertPageFrame::caughtFailureText(const std::exception_ptr& error) const {
  if (auto local = core::feedback::localFailureText(table_, error)) return *std::move(local);
  if (auto picture = pictureFailureText(table_, error)) return *std::move(picture);
  return core::services::publicErrorMessage(error);
}

QString ConvertPageFrame::localFailureText(const core::file::LocalFileError& error) const {
  return core::feedback::localFailureText(table_, error);
}

// The cause outranks the message, since it can be explained in the page's language. The message
// comes next, translated if known, and the fallback serves only when there is no message at all;
// an empty one still counts as a message.
QString ConvertPageFrame::resultFailureText(const std::optional<QString>& message, const std::exception_ptr& cause,
                                            const QString& fallback) const {
  if (auto local = core::feedback::localFailureText(table_, cause)) return *std::move(local);
  if (auto picture = pictureFailureText(table_, cause)) return *std::move(picture);
  return message ? serviceMessage(*message) : fallback;
}

core::feedback::AppFeedbackFailureOrigin ConvertPageFrame::failureOrigin(const std::exception_ptr& cause) {
  // Picture errors are tested first so they count as local; the general rule decides the rest.
  return convertImageErrorOf(cause) ? core::feedback::AppFeedbackFailureOrigin::local : core::feedback::failureOrigin(cause);
}

void ConvertPageFrame::offerRunAgainWhenBack(std::function<void()> rerun) {
  auto* container = scope();
  auto* connector = container != nullptr ? container->read(core::connection::nodeAgentConnectorProvider) : nullptr;
  // A connector handed in with the services takes precedence over the one from the scope. With
  // neither there is nothing to watch, and no offer is made.
  if (services().connector != nullptr) connector = services().connector;
  if (connector == nullptr) return;
  // The page's watch: it ends with the page, and a newer interruption replaces it.
  returnWatch_ = std::make_unique<core::services::NodeAgentReturnWatch>(*connector, [this, rerun = std::move(rerun)] {
    returnWatch_.reset();
    if (auto* fb = feedback()) {
      fb->warning(t("convert_tools.feedback.run_interrupted",
                    QStringLiteral("转换已中断：本地处理服务曾断开，结果未知。服务已恢复，可以重新运行。")),
                  core::feedback::FeedbackAction{t("convert_tools.feedback.run_again", QStringLiteral("重新运行")),
                                                 [token = alive(), rerun] {
                                                   // The feedback is shown outside the page and may
                                                   // still be on screen after it closes, so the action
                                                   // checks the token before running anything of the
                                                   // page.
                                                   if (token) rerun();
                                                 }});
    }
  });
}

// Walks up the parents to the nearest navigation shell. If its router has nothing to pop, as when
// the page was opened directly, it goes to the convert start page. The signal is emitted only when
// no shell is found, leaving the host to react.
void ConvertPageFrame::goBack() {
  for (const QWidget* at = this; at != nullptr; at = at->parentWidget()) {
    if (const auto* shell = qobject_cast<const core::router::NavigationShell*>(at)) {
      if (auto* router = shell->router(); router != nullptr && router->pop()) return;
      if (auto* router = shell->router()) router->go(QStringLiteral("/convert"));
      return;
    }
  }
  emit backRequested();
}

void ConvertPageFrame::showEvent(QShowEvent* event) {
  ConsumerWidget::showEvent(event);
  if (!shownOnce_) {
    // Set before the notice, so a show event arriving while it is handled does not raise a second
    // one.
    shownOnce_ = true;
    core::theme::notifyThemeChanged(this);
  }
}

void ConvertPageFrame::updateView() {
  // The table has to be refreshed before render, because t() and the failure helpers read table_.
  // Watching it also brings the page back here when the language changes.
  table_ = watch(core::i18n::effectiveI18nProvider);
  render();
}

// Takes over both widgets by reparenting: main goes into the scrolled content, pane into a card of
// its own. The options are kept because each resize needs them again.
ConvertSplitBody::ConvertSplitBody(QWidget* main, QWidget* pane, Options options, QWidget* parent)
    : QWidget(parent), main_(main), options_(options) {
  auto* outer = ctColumn(this, 0);
  auto* scroll = new QScrollArea(this);
  scroll->setObjectName(QStringLiteral("convert_split_scroll"));
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  auto* content = new QWidget(scroll);
  content->setObjectName(QStringLiteral("convert_split_content"));
  flow_ = new QBoxLayout(QBoxLayout::TopToBottom, content);
  flow_->setContentsMargins(options_.padding, options_.padding - 4, options_.padding, options_.padding);
  flow_->setSpacing(Spacing::xl);
  main_->setParent(content);
  pane_ = new CtBox(content, Tone::surfaceLow, Tone::divider, 12);
  auto* paneColumn = ctColumn(pane_, 0, {16, 16, 16, 16});
  pane->setParent(pane_);
  paneColumn->addWidget(pane);
  paneColumn->addStretch(1);
  // In a row, stretch 3 against 0 gives main all the width the fixed pane leaves.
  flow_->addWidget(main_, 3, Qt::AlignTop);
  flow_->addWidget(pane_, 0);
  scroll->setWidget(content);
  outer->addWidget(scroll);
  // A provisional width, so the layout is in a defined state before the first resize event brings
  // the real one.
  arrange(1180);
}

void ConvertSplitBody::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  arrange(event->size().width());
}

void ConvertSplitBody::arrange(double width) {
  using core::layout::AppLayoutConstraints;
  const bool side = AppLayoutConstraints::canUseToolSidePanel(width, options_.panelFactor, options_.panelMin, options_.panelMax);
  sideBySide_ = side;
  flow_->setDirection(side ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
  // Stacked, the padding follows the page width instead of the option. The top margin is 4 less
  // than the others: a padding of 24 gives 24, 20, 24, 24.
  const int padding = side ? options_.padding : AppLayoutConstraints::pagePadding(width).left();
  flow_->setContentsMargins(padding, padding - 4, padding, padding);
  if (side) {
    // Fixing the width sets both minimum and maximum, so the stacked branch has to release both or
    // the pane would stay narrow there.
    pane_->setFixedWidth(static_cast<int>(
        AppLayoutConstraints::toolSidePanelWidth(width, options_.panelFactor, options_.panelMin, options_.panelMax)));
    flow_->setAlignment(pane_, Qt::AlignTop);
  } else {
    pane_->setMinimumWidth(0);
    pane_->setMaximumWidth(QWIDGETSIZE_MAX);
    // Empty alignment lets the pane fill the full width when stacked; beside main, top alignment
    // keeps it at its own height instead of stretching it down the row.
    flow_->setAlignment(pane_, Qt::Alignment());
  }
}

}  // namespace features::convert_tools
