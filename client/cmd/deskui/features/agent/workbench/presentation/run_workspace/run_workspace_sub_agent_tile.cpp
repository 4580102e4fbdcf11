/*
 * Shows one sub-agent of a run as a tile whose two buttons send it more guidance or interrupt it.
 * New data comes in through setSubAgent, which schedules updateView; that method writes the texts
 * and decides which buttons show. The two button coroutines share a pattern: set a busy flag,
 * await the gateway with a stored request id, report the outcome through the feedback provider and
 * clear the flag. A success also renews the id and invalidates the current workspace provider.
 * After an await they check that the tile still exists, since it can be destroyed meanwhile.
 */
#include "features/agent/workbench/presentation/run_workspace/run_workspace_sub_agent_tile.h"

#include "core/debug/mcp_debug_keys.h"
#include "core/feedback/app_feedback.h"
#include "core/i18n/i18n_providers.h"
#include "core/services/public_failure.h"
#include "core/theme/material_icons.h"
#include "core/theme/spacing.h"
#include "core/theme/theme_context.h"
#include "core/widgets/app_dialog.h"
#include "core/widgets/dialog_support.h"
#include "core/widgets/plain_text.h"
#include "core/widgets/progress_ring.h"
#include "core/widgets/responsive_dialog.h"
#include "features/agent/domain/session/run_workspace_providers.h"
#include "features/agent/workbench/presentation/run_workspace/run_workspace_services.h"
#include "features/agent/workbench/presentation/run_workspace/run_workspace_texts.h"
#include "features/agent/workbench/presentation/run_workspace/run_workspace_widgets.h"

#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <QPointer>
#include <QPushButton>
#include <QUuid>
#include <QVBoxLayout>

#include <algorithm>

using core::theme::Insets;
using core::theme::Spacing;

namespace features::agent::run_workspace {

namespace {

using core::debug::MCPDebugKeys;

// Compared with QString::size(), which counts UTF-16 code units, so an emoji outside the basic
// plane uses up two. Blanks at the ends count too, because trimming comes after the dialog.
constexpr int kMaxGuidanceCharacters = 16000;

// Without braces the id is 36 characters long: 32 hex digits and four hyphens.
QString newRequestId() { return QUuid::createUuid().toString(QUuid::WithoutBraces); }

// While its call runs the button's icon gives way to a small ring, made on the first run and kept.
void showBusy(QPushButton* button, const QString& icon, const QString& label, bool busy) {
  // The ring is looked up as a child of the button, so no caller has to keep a pointer to it; a
  // button that has not been busy yet has none.
  auto* ring = button->findChild<core::widgets::ProgressRing*>();
  if (busy && ring == nullptr) {
    // The layout belongs to the button and puts the ring on the left, in the icon's place; the
    // stretch after it keeps it there whatever the button's width.
    auto* layout = new QHBoxLayout(button);
    layout->setContentsMargins(Spacing::mdPlus, Spacing::none, Spacing::none, Spacing::none);
    ring = new core::widgets::ProgressRing(14, false, button);
    layout->addWidget(ring, 0, Qt::AlignVCenter | Qt::AlignLeft);
    layout->addStretch(1);
  }
  if (ring != nullptr) ring->setVisible(busy);
  const auto& scheme = core::theme::ThemeContextX::scheme(button);
  button->setIcon(busy ? QIcon() : core::theme::MaterialIcons::icon(icon, core::theme::toQColor(scheme.primary), 18));
  // Four leading spaces keep the label clear of the ring, which is laid over the button. The
  // accessible name takes the bare label, so the padding is not part of it.
  button->setText(core::widgets::escapeMnemonics(busy ? QStringLiteral("    ") + label : label));
  button->setAccessibleName(label);
  button->setEnabled(!busy);
}

}  // namespace

// Suspends until the dialog is finished instead of blocking in a nested exec(). Only the send
// button fills the shared result, so any other way of closing leaves it empty and yields none.
QCoro::Task<std::optional<QString>> showRunSubAgentGuidanceDialog(QWidget* context) {
  const TextTable table = textTableOf(context);
  auto* content = new QWidget();
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(Insets::none);
  auto* caption = textLabel(content, tr(table, "llm.run_workspace.sub_agent_guidance_content", "补充目标、约束或需要关注的信息"),
                            core::theme::TextRole::bodySmall);
  column->addWidget(caption);
  auto* field = new QPlainTextEdit(content);
  field->setObjectName(QStringLiteral("llm_guide_sub_agent_input"));
  field->setAccessibleName(caption->text());
  // The field grows between three and seven lines of its own font, plus 16 pixels: a line spacing
  // of 20 gives 76 to 156.
  const int line = field->fontMetrics().lineSpacing();
  field->setMinimumHeight(line * 3 + 16);
  field->setMaximumHeight(line * 7 + 16);
  QObject::connect(field, &QPlainTextEdit::textChanged, field, [field] {
    // Input beyond the limit is refused, as a field with a length limit would.
    const QString text = field->toPlainText();
    // setPlainText emits textChanged again, so this handler runs once more inside itself; the text
    // is then exactly at the limit, the test fails and the recursion ends.
    if (text.size() > kMaxGuidanceCharacters) {
      QTextCursor cursor = field->textCursor();
      // Replacing the text sends the cursor to the start, so its place is saved first. Typing at
      // 100 in a full field leaves it at 101 and drops the last character; a paste that ends at
      // 16040 puts it at 16000.
      const int position = std::min(cursor.position(), kMaxGuidanceCharacters);
      field->setPlainText(text.left(kMaxGuidanceCharacters));
      cursor = field->textCursor();
      cursor.setPosition(position);
      field->setTextCursor(cursor);
    }
  });
  column->addWidget(field);
  auto* cancel = actionButton(nullptr, "text", {}, tr(table, "common.cancel", "取消"));
  auto* send = actionButton(nullptr, "filled", {}, tr(table, "llm.run_workspace.send_guidance", "发送"),
                            QStringLiteral("llm_guide_sub_agent_submit"));
  auto* title = new QLabel(tr(table, "llm.run_workspace.sub_agent_guidance_title", "向子任务追加引导"));
  core::theme::setTextRole(title, core::theme::TextRole::titleLarge);
  auto* dialog = new core::widgets::ResponsiveDialog(context, {.title = title,
                                                               .content = content,
                                                               .actions = {cancel, send},
                                                               .semanticLabel = title->text(),
                                                               .barrierDismissible = true});
  dialog->setObjectName(QStringLiteral("llm_guide_sub_agent_dialog"));
  dialog->setAccessibleName(title->text());
  // The dialog deletes itself once closed. The coroutine therefore reads the answer from the
  // shared optional and not from the field, and the send handler reaches the field through a
  // QPointer.
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  core::widgets::shareScope(dialog, context);
  QPointer<QPlainTextEdit> input(field);
  auto result = std::make_shared<std::optional<QString>>();
  QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
  QObject::connect(send, &QPushButton::clicked, dialog, [dialog, input, result] {
    // The result has to be stored before accept(), because finishing the dialog is what lets the
    // coroutine go on and read it.
    if (input) *result = input->toPlainText();
    dialog->accept();
  });
  dialog->open();
  field->setFocus();
  (void)co_await core::widgets::dialogFinished(dialog);
  if (!*result) co_return std::nullopt;
  // A text of blanks and line breaks counts as no guidance, while "  check the tests \n" is
  // returned as "check the tests".
  const QString trimmed = result->value().trimmed();
  if (trimmed.isEmpty()) co_return std::nullopt;
  co_return trimmed;
}

// Builds the widgets without titles or labels, which updateView fills in, and draws one request id
// for each button.
RunWorkspaceSubAgentTile::RunWorkspaceSubAgentTile(RunSubAgent agent, qint64 expectedRunVersion, QWidget* parent)
    : ConsumerWidget(parent),
      agent_(std::move(agent)),
      expectedRunVersion_(expectedRunVersion),
      interruptRequestId_(newRequestId()),
      guideRequestId_(newRequestId()),
      prompt_(showRunSubAgentGuidanceDialog) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(Insets::none);
  tile_ = new RunWorkspaceTile(this);
  tile_->setIcon(QStringLiteral("hub"));
  column->addWidget(tile_);
  guide_ = actionButton(tile_, "text", {}, {}, {});
  // The task is dropped, yet the coroutine runs on by itself; failures of the gateway call are
  // caught inside it.
  connect(guide_, &QPushButton::clicked, this, [this] { (void)guide(); });
  stop_ = actionButton(tile_, "text", {}, {}, {});
  connect(stop_, &QPushButton::clicked, this, [this] { (void)interrupt(); });
  tile_->setActions({guide_, stop_});
  tile_->showActions({});
}

// Equal data returns early, so a parent may pass the same sub-agent repeatedly without causing an
// update.
void RunWorkspaceSubAgentTile::setSubAgent(RunSubAgent agent, qint64 expectedRunVersion) {
  if (agent == agent_ && expectedRunVersion == expectedRunVersion_) return;
  agent_ = std::move(agent);
  expectedRunVersion_ = expectedRunVersion;
  scheduleUpdate();
}

void RunWorkspaceSubAgentTile::updateView() {
  const TextTable table = watch(core::i18n::effectiveI18nProvider);
  tile_->setTitle(subAgentTitle(table, agent_));
  tile_->setSubtitle(subAgentVisibleSummary(table, agent_));
  tile_->setBadge(subAgentStatusLabel(table, agent_));
  // The object name carries the sub-agent's id and is set on each update, because setSubAgent may
  // hand this tile another sub-agent.
  guide_->setObjectName(MCPDebugKeys::llmGuideSubAgent(agent_.subAgentId));
  showBusy(guide_, QStringLiteral("add_comment"),
           run_workspace::tr(table, "llm.run_workspace.guide_sub_agent", "追加引导"), guiding_);
  stop_->setObjectName(MCPDebugKeys::llmInterruptSubAgent(agent_.subAgentId));
  showBusy(stop_, QStringLiteral("stop"), run_workspace::tr(table, "llm.run_workspace.interrupt_sub_agent", "中断此子任务"),
           interrupting_);
  QList<QWidget*> shown;
  // Guidance also needs a positive run version, so an active sub-agent can show the stop button
  // alone.
  if (canGuideSubAgent(agent_, expectedRunVersion_)) shown.append(guide_);
  if (isSubAgentActive(agent_)) shown.append(stop_);
  tile_->showActions(shown);
}

QCoro::Task<> RunWorkspaceSubAgentTile::interrupt() {
  auto* container = scope();
  if (!container || interrupting_) co_return;
  QPointer<RunWorkspaceSubAgentTile> self(this);
  interrupting_ = true;
  scheduleUpdate();
  // Local copies live in the coroutine frame, so the arguments stay valid while the call is out,
  // even if setSubAgent replaces agent_ or the tile is destroyed.
  const RunSubAgent agent = agent_;
  const QString requestId = interruptRequestId_;
  try {
    auto gateway = container->read(runSubAgentControlGatewayProvider);
    (void)co_await gateway->interruptRunSubAgent(requestId, agent.runId, agent.subAgentId);
    if (!self) co_return;
    interruptRequestId_ = newRequestId();
    container->invalidate(currentRunWorkspaceProvider);
    container->read(core::feedback::appFeedbackProvider.notifier())
        .success(run_workspace::tr(textTableOf(this), "llm.run_workspace.sub_agent_interrupted", "子任务已中断"));
  } catch (...) {
    // A failure leaves interruptRequestId_ as it was and falls through to the code that clears the
    // flag, so the button can be pressed again.
    const std::exception_ptr failure = std::current_exception();
    if (self) container->read(core::feedback::appFeedbackProvider.notifier()).error(core::feedback::AppFeedbackMessageForm::explainsItself,
                                                                                    core::services::publicErrorMessage(failure));
  }
  if (!self) co_return;
  interrupting_ = false;
  scheduleUpdate();
}

QCoro::Task<> RunWorkspaceSubAgentTile::guide() {
  auto* container = scope();
  if (!container || guiding_) co_return;
  QPointer<RunWorkspaceSubAgentTile> self(this);
  // The function object is copied because setGuidancePrompt may replace the member, or the tile
  // may go away, while the dialog is open.
  const SubAgentGuidancePrompt prompt = prompt_;
  const std::optional<QString> text = co_await prompt(this);
  // Backing out of the dialog ends here, before the busy flag is set and with the request id
  // unused.
  if (!self || !text) co_return;
  guiding_ = true;
  scheduleUpdate();
  // Read after the dialog closes, so the call uses the sub-agent and run version that are current
  // when the user sends, not those from when the dialog opened.
  const RunSubAgent agent = agent_;
  const QString requestId = guideRequestId_;
  try {
    auto gateway = container->read(runSubAgentControlGatewayProvider);
    co_await gateway->guideRunSubAgent(*text, expectedRunVersion_, requestId, agent.runId, agent.subAgentId);
    if (!self) co_return;
    guideRequestId_ = newRequestId();
    container->invalidate(currentRunWorkspaceProvider);
    container->read(core::feedback::appFeedbackProvider.notifier())
        .success(run_workspace::tr(textTableOf(this), "llm.run_workspace.sub_agent_guidance_sent", "追加引导已发送"));
  } catch (...) {
    const std::exception_ptr failure = std::current_exception();
    if (self) container->read(core::feedback::appFeedbackProvider.notifier()).error(core::feedback::AppFeedbackMessageForm::explainsItself,
                                                                                    core::services::publicErrorMessage(failure));
  }
  if (!self) co_return;
  guiding_ = false;
  scheduleUpdate();
}

}  // namespace features::agent::run_workspace
