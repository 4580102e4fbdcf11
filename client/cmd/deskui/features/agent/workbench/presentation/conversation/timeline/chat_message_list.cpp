/*
 * Shows the current thread as one of four stacked pages: placeholder, error, welcome or timeline.
 * Two paths feed it: a listener on the message list hands the rows to the timeline, while
 * updateView, run again when a watched provider changes, sets the texts and picks the page. Row
 * buttons reach the app through callbacks given to the timeline once; those that need the scope
 * look it up at the moment of use and do nothing without one. Sending, regenerating and rating
 * start coroutines nobody awaits, so each swallows the exceptions of its request.
 */
#include "features/agent/workbench/presentation/conversation/timeline/chat_message_list.h"

#include "core/feedback/app_feedback.h"
#include "core/i18n/i18n_providers.h"
#include "core/paging/paging_failure_text.h"
#include "core/theme/app_style.h"
#include "core/theme/material_icons.h"
#include "core/theme/spacing.h"
#include "core/theme/theme_context.h"
#include "core/theme/visual_tokens.h"
#include "core/widgets/accessible_role.h"
#include "core/widgets/ai_core_widget.h"
#include "core/widgets/plain_text.h"
#include "core/widgets/wrap_layout.h"
#include "features/agent/domain/session/message_snapshot.h"
#include "features/agent/domain/session/project_providers.h"
#include "features/agent/domain/session/session_providers.h"
#include "features/agent/workbench/presentation/conversation/conversation_ui.h"
#include "features/agent/workbench/presentation/conversation/file_changes/file_changes_section.h"
#include "features/agent/workbench/presentation/conversation/references/reference_file_action.h"
#include "features/agent/workbench/presentation/conversation/timeline/chat_timeline_view.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedLayout>
#include <QVBoxLayout>

using core::theme::Insets;
using core::theme::Spacing;

namespace features::agent::conversation {

using core::theme::toQColor;

void openInSystemBrowser(const QUrl& url) { QDesktopServices::openUrl(url); }

// The limit counts what is left once the prefix is gone: the prefix and 200 letters give 180
// letters and three dots, 183 characters in all.
QString shortLoadError(const QString& publicMessage) {
  QString text = publicMessage;
  if (text.startsWith(QLatin1String("Exception: "))) text = text.mid(11);
  if (text.size() > 180) text = text.left(180) + QStringLiteral("...");
  return text;
}

// The sign carries the side, the absolute value the width. A height of 200 gives 160 and -280; the
// third bubble needs 260.
QList<int> skeletonBubbleWidths(int height) {
  QList<int> widths{160};
  if (height >= 170) widths.append(-280);  // negative: the other side
  if (height >= 260) widths.append(200);
  return widths;
}

ChatMessageSkeleton::ChatMessageSkeleton(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("llm_chat_message_skeleton"));
}

// Centres bubbles and spinner as one block. At height 300 the gap is 14 and three bubbles make 3 *
// (48 + 14) + 24 = 210, so they start at 45, 107 and 169 and the spinner at 231. A block taller
// than the widget starts at 0.
void ChatMessageSkeleton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const auto& scheme = core::theme::ThemeContextX::scheme(this);
  const bool tight = height() < 260;
  const int gap = tight ? 8 : 14;
  const QList<int> widths = skeletonBubbleWidths(height());
  const int total = static_cast<int>(widths.size()) * (48 + gap) + 24;
  int y = std::max(0, (height() - total) / 2);
  const int margin = tight ? 12 : 24;
  for (int w : widths) {
    const bool user = w > 0;
    const int bw = std::abs(w);
    const QRectF r(user ? width() - margin - bw : margin, y, bw, 48);
    QPainterPath path;
    path.addRoundedRect(r, 12, 12);
    painter.fillPath(path, toQColor(user ? scheme.primaryContainer : scheme.surfaceContainerHighest));
    y += 48 + gap;
  }
  // The spinner's still frame: a quarter arc.
  QPen pen(toQColor(scheme.primary), 3);
  pen.setCapStyle(Qt::RoundCap);
  painter.setPen(pen);
  // Angles are sixteenths of a degree, counter-clockwise when positive: the stroke starts at
  // twelve o'clock and runs 270 degrees clockwise.
  painter.drawArc(QRectF(width() / 2.0 - 12, y, 24, 24), 90 * 16, -270 * 16);
}

ChatMessageList::ChatMessageList(QWidget* parent) : ConsumerWidget(parent) {
  setObjectName(QStringLiteral("llm_chat_message_list"));
  stack_ = new QStackedLayout(this);
  stack_->setContentsMargins(Insets::none);
  // Panels come first: they go into the stack made above, and setupActions needs the timeline they
  // create.
  setupPanels();
  setupActions();
}

ChatMessageList::~ChatMessageList() = default;

void ChatMessageList::setupPanels() {
  skeleton_ = new ChatMessageSkeleton(this);
  stack_->addWidget(skeleton_);

  errorPanel_ = new QWidget(this);
  auto* errorOuter = new QVBoxLayout(errorPanel_);
  errorOuter->addStretch(1);
  auto* errorColumn = new QVBoxLayout();
  errorColumn->setSpacing(Spacing::mdPlus);
  errorColumn->setAlignment(Qt::AlignHCenter);
  auto* errorIcon = new QLabel(errorPanel_);
  errorIcon->setObjectName(QStringLiteral("llm_messages_error_icon"));
  errorColumn->addWidget(errorIcon, 0, Qt::AlignHCenter);
  errorTitle_ = new QLabel(errorPanel_);
  errorTitle_->setAlignment(Qt::AlignCenter);
  core::theme::setTextRole(errorTitle_, core::theme::TextRole::titleMedium);
  errorColumn->addWidget(errorTitle_);
  errorText_ = new QLabel(errorPanel_);
  errorText_->setObjectName(QStringLiteral("llm_messages_error_text"));
  errorText_->setWordWrap(true);
  errorText_->setAlignment(Qt::AlignCenter);
  errorText_->setMaximumWidth(420);
  errorText_->setMinimumWidth(180);
  errorColumn->addWidget(errorText_, 0, Qt::AlignHCenter);
  retry_ = new QPushButton(errorPanel_);
  retry_->setObjectName(QStringLiteral("llm_messages_retry"));
  core::theme::setVariant(retry_, "variant", "filled");
  connect(retry_, &QPushButton::clicked, this, [this] {
    if (auto* scope = this->scope()) scope->invalidate(messageListProvider);
  });
  errorColumn->addWidget(retry_, 0, Qt::AlignHCenter);
  errorOuter->addLayout(errorColumn);
  errorOuter->addStretch(1);
  stack_->addWidget(errorPanel_);

  auto* welcomeScroll = new QScrollArea(this);
  welcomeScroll->setFrameShape(QFrame::NoFrame);
  welcomeScroll->setWidgetResizable(true);
  welcome_ = new QWidget(welcomeScroll);
  welcome_->setObjectName(QStringLiteral("llm_messages_welcome"));
  auto* welcomeOuter = new QVBoxLayout(welcome_);
  welcomeOuter->addStretch(1);
  // The welcome's texts take the column's width up to 560: centred by alignment they would
  // shrink to their size hint and wrap at a few words.
  auto* body = new QWidget(welcome_);
  body->setMaximumWidth(560);
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(Insets::none);
  column->setSpacing(Spacing::lg);
  auto* emblem = new core::widgets::AiCoreWidget(core::widgets::AiCoreState::unavailable, 0, 56, {}, welcome_);
  core::widgets::setAccessibleRole(emblem, QAccessible::Graphic);
  // The emblem names itself while it is built, which makes its accessible object before the role
  // is known: drop that object so the next query builds it with the role.
  if (auto* iface = QAccessible::queryAccessibleInterface(emblem)) {
    QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(iface));
  }
  column->addWidget(emblem, 0, Qt::AlignHCenter);
  welcomeEmblem_ = emblem;
  welcomeTitle_ = new QLabel(welcome_);
  welcomeTitle_->setAlignment(Qt::AlignCenter);
  core::theme::setTextRole(welcomeTitle_, core::theme::TextRole::titleLarge);
  column->addWidget(welcomeTitle_);
  welcomeText_ = new QLabel(welcome_);
  welcomeText_->setWordWrap(true);
  welcomeText_->setAlignment(Qt::AlignCenter);
  welcomeText_->setMaximumWidth(560);
  column->addWidget(welcomeText_);
  auto* chips = new QWidget(welcome_);
  chips->setMaximumWidth(560);
  auto* wrap = new core::widgets::WrapLayout(chips, 8, 8);
  for (int i = 0; i < 3; ++i) {
    auto* chip = new QPushButton(chips);
    chip->setObjectName(QStringLiteral("llm_quick_prompt_%1").arg(i + 1));
    core::theme::setVariant(chip, "variant", "outlined");
    // The text is read at the click, so the prompt is sent in the language shown at that time.
    connect(chip, &QPushButton::clicked, this, [this, chip] { sendQuickPrompt(chip->text()); });
    wrap->addWidget(chip);
    // updateView indexes this list from 0 to 2, so the number of chips here and of prompts there
    // must change together.
    prompts_.append(chip);
  }
  column->addWidget(chips);
  auto* centred = new QHBoxLayout();
  centred->addStretch(1);
  // The weight of 100 against 1 gives the body nearly the full width until its maximum stops it;
  // the rest is split evenly. About 900 pixels leave 170 on each side of 560, about 400 leave some
  // 4.
  centred->addWidget(body, 100);
  centred->addStretch(1);
  welcomeOuter->addLayout(centred);
  welcomeOuter->addStretch(1);
  welcomeScroll->setWidget(welcome_);
  stack_->addWidget(welcomeScroll);

  timeline_ = new ChatTimelineView(this);
  stack_->addWidget(timeline_);
}

void ChatMessageList::setupActions() {
  BubbleActions actions;
  actions.copy = [this](const QString& shown) {
    QGuiApplication::clipboard()->setText(shown);
    if (auto* scope = this->scope()) {
      scope->read(core::feedback::appFeedbackProvider.notifier())
          .info(text(this, "llm.feedback.copied_clipboard", "已复制到剪贴板"));
    }
  };
  actions.regenerate = [this](const QString& id) { (void)regenerate(id); };
  actions.rate = [this](const QString& id, int rating) { (void)rate(id, rating); };
  actions.openUrl = [this](const QUrl& url) {
    if (auto* scope = this->scope()) {
      if (auto opener = scope->read(conversationUrlOpenerProvider)) opener(url);
    }
  };
  // The callback holds its own share of the registry and passes the same map of download
  // controllers to each reference action it creates, instead of one map per row.
  downloads_ = std::make_shared<QHash<QString, std::shared_ptr<ReferenceDownloadController>>>();
  actions.referenceFileAction = [registry = downloads_](const ReferenceFile& file, QWidget* parent) -> QWidget* {
    return new RAGReferenceFileAction(file, downloadDebugIdentity(file), registry, parent);
  };
  actions.fileChanges = [](const ChatMessage& message, QWidget* parent) -> QWidget* {
    return FileChangesBlock::create(message, parent);
  };
  timeline_->setActions(std::move(actions));
}

// Firing at once delivers a list that was loaded before this widget was attached; without it those
// rows would wait for the next change.
void ChatMessageList::attachedToScope() {
  listen(
      messageListProvider,
      [this](const core::state::AsyncValue<QList<ChatMessage>>* previous,
             const core::state::AsyncValue<QList<ChatMessage>>& next) { handleMessageListChanged(previous, next); },
      {.fireImmediately = true});
}

// Feeds the timeline its rows. Copies of a QList share one buffer until one is changed, so equal
// data pointers and sizes prove an unchanged list without comparing messages. An error or a
// missing value leaves the rows as they are.
void ChatMessageList::handleMessageListChanged(const core::state::AsyncValue<QList<ChatMessage>>* previous,
                                               const core::state::AsyncValue<QList<ChatMessage>>& next) {
  if (!next.hasValue() || next.hasError()) return;
  // The very same list object again moves nothing.
  if (previous && previous->hasValue() && previous->requireValue().constData() == next.requireValue().constData() &&
      previous->requireValue().size() == next.requireValue().size()) {
    return;
  }
  const auto& messages = next.requireValue();
  if (messages.isEmpty()) {
    // Clears the rows of the thread shown before but leaves the page alone: updateView switches to
    // the welcome.
    timeline_->setMessages(messages);
    return;
  }
  // A stacked layout in its default mode sizes just its current page, so the timeline is brought
  // up before it receives rows.
  if (stack_->currentWidget() != timeline_) stack_->setCurrentWidget(timeline_);
  timeline_->setMessages(messages);
}

// Sets the texts on every run, whichever page shows, then picks one page in a fixed order: settled
// error, no value, empty list, rows. The rows themselves arrive through handleMessageListChanged.
void ChatMessageList::updateView() {
  const auto table = watch(core::i18n::effectiveI18nProvider);
  const auto list = watch(messageListProvider);
  timeline_->setGenerating(watch(isGeneratingProvider));
  const auto& scheme = core::theme::ThemeContextX::scheme(this);
  const auto& status = core::theme::ThemeContextX::statusVisual(this);

  errorTitle_->setText(core::i18n::tr(table, QStringLiteral("llm.messages.load_failed"), QString::fromUtf8("消息加载失败")));
  retry_->setText(core::i18n::tr(table, QStringLiteral("common.retry"), QString::fromUtf8("重试")));
  retry_->setIcon(core::theme::MaterialIcons::icon(QStringLiteral("refresh"), toQColor(scheme.onPrimary), 18));
  core::theme::MaterialIcons::setOn(errorPanel_->findChild<QLabel*>(QStringLiteral("llm_messages_error_icon")),
                                    QStringLiteral("error_outline"), 48, toQColor(status.error));
  welcomeTitle_->setText(core::i18n::tr(table, QStringLiteral("llm.messages.empty.title"), QString::fromUtf8("准备开始")));
  // Named in the current language: the emblem was built before the page had its texts.
  welcomeEmblem_->setAccessibleName(
      core::i18n::tr(table, QStringLiteral("app.ai_core.state.unavailable"), QString::fromUtf8("AI Core 状态暂不可用")));
  welcomeText_->setText(core::i18n::tr(table, QStringLiteral("llm.messages.empty.desc"),
                                       QString::fromUtf8("选择一个建议，或者直接输入你的问题")));
  const std::pair<const char*, const char*> prompts[] = {
      {"llm.messages.prompt.explain_code", "研究并解释一个问题"},
      {"llm.messages.prompt.write_function", "帮我制定执行计划"},
      {"llm.messages.prompt.summarize_document", "总结这份文档"},
  };
  for (int i = 0; i < 3; ++i) {
    prompts_[i]->setText(core::i18n::tr(table, QString::fromLatin1(prompts[i].first), QString::fromUtf8(prompts[i].second)));
    prompts_[i]->setIcon(core::theme::MaterialIcons::icon(QStringLiteral("north_east"), toQColor(scheme.primary), 16));
    prompts_[i]->setAccessibleName(prompts_[i]->text());
  }
  // lastTable_ starts empty and the table itself can be empty, so equality alone would miss the
  // first run; tableSeen_ tells the two apart. Runs with an unchanged table, as when generating
  // starts or stops, skip the refresh of the rows.
  if (!tableSeen_ || !(lastTable_ == table)) {
    tableSeen_ = true;
    lastTable_ = table;
    timeline_->refreshRows();
  }

  // An error wins over messages still held, but not while a reload is running: a retry shows the
  // old rows or the placeholder instead of the error.
  if (list.hasError() && !list.isLoading()) {
    QString message;
    // value_or evaluates its argument in every case, so the public message is made even when a
    // paging text exists. If either throws, the panel keeps its title and retry button with an
    // empty detail.
    try {
      const auto error = list.error()->exception;
      message = core::paging::pagingFailureText(table, error)
                    .value_or(read(chatSessionGatewaysProvider).failures->publicMessage(error));
    } catch (...) {
      message = QString();
    }
    core::widgets::setPlainText(errorText_, shortLoadError(message));
    // Caps the height in lines, more of them on narrow widths where the text wraps sooner: with a
    // line spacing of 16, 128 pixels below a width of 600 and 96 from there on.
    errorText_->setMaximumHeight(errorText_->fontMetrics().lineSpacing() * (width() < 600 ? 8 : 6));
    stack_->setCurrentWidget(errorPanel_);
    return;
  }
  if (!list.hasValue()) {
    stack_->setCurrentWidget(skeleton_);
    return;
  }
  if (list.requireValue().isEmpty()) {
    // The stack's page is the scroll area, not welcome_: setWidget put welcome_ under the
    // viewport, so the page is two parents up. Another layer in between would break this.
    stack_->setCurrentWidget(welcome_->parentWidget()->parentWidget());
    return;
  }
  stack_->setCurrentWidget(timeline_);
}

void ChatMessageList::sendQuickPrompt(const QString& prompt) {
  auto* scope = this->scope();
  if (!scope) return;
  const auto project = currentProjectValue(scope->read(currentProjectProvider));
  if (!project) {
    scope->read(core::feedback::appFeedbackProvider.notifier())
        .warning(text(this, "llm.feedback.project_required", "请先创建或选择一个项目"));
    return;
  }
  auto sender = scope->read(firstVisibleAiAnswerSenderProvider);
  // The lambda object is gone after the statement below while its coroutine may still run. It
  // therefore captures nothing and takes sender, text and id as parameters, which live in the
  // coroutine's frame, even past the life of this widget.
  const QString projectId = project->id;
  (void)[](std::shared_ptr<FirstVisibleAiAnswerSender> s, QString content, QString id) -> QCoro::Task<> {
    try {
      (void)co_await s->send(std::move(content), std::move(id));
    } catch (...) {
      // The message list reports send failures itself.
    }
  }(sender, prompt, projectId);
}

// Takes the id by value because the caller drops the task and its string may be gone before the
// answer. Nothing of this widget is touched after the await, so the list may be destroyed
// meanwhile; rate follows the same pattern.
QCoro::Task<> ChatMessageList::regenerate(QString messageId) {
  auto* scope = this->scope();
  if (!scope) co_return;
  auto collector = scope->read(regenerationSecretCollectorProvider);
  try {
    co_await scope->read(messageListProvider.notifier()).regenerateMessage(messageId, collector);
  } catch (...) {
    // Regeneration failures are logged by the message list and shown as the new run's own block.
  }
}

QCoro::Task<> ChatMessageList::rate(QString messageId, int rating) {
  auto* scope = this->scope();
  if (!scope) co_return;
  try {
    co_await scope->read(messageListProvider.notifier()).rateMessage(messageId, rating);
  } catch (...) {
    // Logged by the message list; the buttons keep their look.
  }
}

}  // namespace features::agent::conversation

namespace features::agent::conversation {

// The default asks nobody: it answers at once with nullopt, which differs from an empty list of
// secrets.
const core::state::Provider<SecretRequest> regenerationSecretCollectorProvider(
    [](core::state::Ref&) -> SecretRequest {
      return [](QList<SkillSecretInputRequirement>) -> QCoro::Task<std::optional<QList<RunSkillSecretInput>>> {
        co_return std::nullopt;
      };
    },
    {.name = "regenerationSecretCollectorProvider"});

const core::state::Provider<std::function<void(const QUrl&)>> conversationUrlOpenerProvider(
    [](core::state::Ref&) -> std::function<void(const QUrl&)> { return openInSystemBrowser; },
    {.name = "conversationUrlOpenerProvider"});

}  // namespace features::agent::conversation
