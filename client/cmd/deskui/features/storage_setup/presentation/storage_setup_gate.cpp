/*
 * Covers the app's content with a set-up, waiting or failure view until the storage is ready. The
 * gate watches the connection, the recovery phase and the storage status, picks one view from them
 * in updateView and hands it to present, which updates, replaces or restores the overlay shown in
 * a stacked layout beside the app's own widget. The message views share one layout of icon, texts
 * and button, and change in place where they can so that a spinner keeps turning. Their buttons
 * lead back to the gate, which either reads the status again or first tries to recover the node
 * agent; the result arrives through the watched providers.
 */
#include "features/storage_setup/presentation/storage_setup_gate.h"

#include "core/connection/connection_providers.h"
#include "core/i18n/i18n_providers.h"
#include "core/log/log.h"
#include "core/theme/app_style.h"
#include "core/theme/material_icons.h"
#include "core/theme/spacing.h"
#include "core/theme/theme_context.h"
#include "core/widgets/plain_text.h"
#include "features/storage_setup/presentation/storage_setup_page.h"
#include "features/storage_setup/domain/storage_setup_readiness_providers.h"
#include "features/storage_setup/presentation/storage_setup_runtime_spinner.h"
#include "core/update/node_agent_recovery_providers.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStackedLayout>
#include <QVBoxLayout>

using core::theme::Insets;
using core::theme::Spacing;

namespace features::storage_setup {

namespace {

using core::theme::ThemeContextX;
using core::theme::toQColor;

constexpr int kIconSize = StorageSetupRuntimeSpinner::kIconSize;

// Keys are plain Latin-1, while the fallbacks hold Chinese text and must be decoded as UTF-8.
QString text(core::state::ProviderContainer* texts, const char* key, const char* fallback) {
  return core::i18n::tr(texts, QString::fromLatin1(key), QString::fromUtf8(fallback));
}

// A status icon of the spinner's size in the theme's error colour.
QLabel* errorIcon(const QString& name, QWidget* parent) {
  auto* icon = new QLabel(parent);
  icon->setObjectName(QStringLiteral("storage_setup_error_icon"));
  icon->setFixedSize(kIconSize, kIconSize);
  // The glyph is drawn in a fixed colour, so it has to be set again when the theme changes. The
  // name is captured by value because the callback outlives this function.
  core::theme::onThemeChange(icon, [icon, name] {
    core::theme::MaterialIcons::setOn(icon, name, kIconSize, toQColor(ThemeContextX::scheme(icon).error));
  });
  return icon;
}

}  // namespace

// Builds the frame shared by the message views: centred vertically by the two outer stretches,
// with the button last. The icon, texts and action stay blank until a subclass fills them through
// setIconWidget, setTexts and setAction.
StorageSetupMessageView::StorageSetupMessageView(QWidget* parent) : QWidget(parent) {
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(Insets::all(Spacing::xxl));
  outer->addStretch(1);
  auto* body = new QWidget(this);
  body->setMaximumWidth(560);
  column_ = new QVBoxLayout(body);
  column_->setContentsMargins(Insets::none);
  column_->setSpacing(Spacing::none);
  title_ = new QLabel(body);
  title_->setObjectName(QStringLiteral("storage_setup_title"));
  title_->setAlignment(Qt::AlignHCenter);
  title_->setWordWrap(true);
  core::theme::setTextRole(title_, core::theme::TextRole::titleLarge);
  description_ = new QLabel(body);
  description_->setObjectName(QStringLiteral("storage_setup_description"));
  description_->setAlignment(Qt::AlignHCenter);
  description_->setWordWrap(true);
  description_->setProperty("tone", QStringLiteral("secondary"));
  core::theme::setTextRole(description_, core::theme::TextRole::bodyMedium);
  action_ = new QPushButton(body);
  core::theme::setVariant(action_, "variant", "filled");
  QPushButton* button = action_;
  core::theme::onThemeChange(action_, [button] {
    button->setIcon(core::theme::MaterialIcons::icon(QStringLiteral("refresh"),
                                                     toQColor(ThemeContextX::scheme(button).onPrimary), 18));
  });
  // Slot 0 holds the icon (see setIconWidget).
  column_->addSpacing(16);
  column_->addWidget(title_);
  column_->addSpacing(8);
  column_->addWidget(description_);
  column_->addSpacing(16);
  column_->addWidget(action_, 0, Qt::AlignHCenter);
  // As wide as the window allows up to 560, so the wrapped texts and the button keep their height.
  auto* row = new QHBoxLayout;
  row->addStretch(1);
  // The factor 100 against 1 on either side gives the body nearly all the width: about 400 of 408
  // pixels. Once it reaches its maximum of 560, the side stretches share the rest equally and keep
  // it centred.
  row->addWidget(body, 100);
  row->addStretch(1);
  outer->addLayout(row);
  outer->addStretch(1);
}

QString StorageSetupMessageView::title() const { return title_->text(); }
QString StorageSetupMessageView::description() const { return description_->text(); }

// Takes ownership of a new icon and deletes the former one at once, so a pointer obtained earlier
// from spinner() is no longer valid after the icon changes. Never pass the current icon again: it
// would be deleted before being inserted. Inserting at index 0 puts the icon above the 16 pixel
// gap that the constructor added first.
void StorageSetupMessageView::setIconWidget(QWidget* icon) {
  if (icon_ != nullptr) {
    column_->removeWidget(icon_);
    delete icon_;
  }
  icon_ = icon;
  column_->insertWidget(0, icon_, 0, Qt::AlignHCenter);
}

void StorageSetupMessageView::setTexts(const QString& title, const QString& description) {
  core::widgets::setPlainText(title_, title);
  core::widgets::setPlainText(description_, description);
}

// Each call connects one more click handler and removes none, so the subclasses call it once, from
// their constructors. An empty onClick leaves a button that does nothing.
void StorageSetupMessageView::setAction(const QString& label, const QString& key, std::function<void()> onClick) {
  // The visible label is escaped so that an ampersand is shown and not taken as a shortcut marker;
  // the accessible name gets the plain label.
  action_->setText(core::widgets::escapeMnemonics(label));
  action_->setObjectName(key);
  action_->setAccessibleName(label);
  QObject::connect(action_, &QPushButton::clicked, this, [onClick = std::move(onClick)] {
    if (onClick) {
      onClick();
    }
  });
}

// Shows the brand panel made by the given factory, or the product's name if there is none. The
// factory receives this view as parent and is called once per loading view built, not once per
// gate.
StorageSetupLoading::StorageSetupLoading(const StorageSetupGateParts& parts, core::state::ProviderContainer* texts,
                                         QWidget* parent)
    : QWidget(parent) {
  setObjectName(QStringLiteral("storage_setup_loading"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(Insets::none);
  if (parts.brandPanel) {
    layout->addWidget(parts.brandPanel(this));
    return;
  }
  // Stand-in for the splash's brand panel: the product's name, centred.
  auto* brand = new QLabel(text(texts, "storage_setup.loading_brand", "Corvane"), this);
  brand->setObjectName(QStringLiteral("storage_setup_loading_brand"));
  brand->setAlignment(Qt::AlignCenter);
  brand->setProperty("tone", QStringLiteral("primary"));
  core::theme::setTextRole(brand, core::theme::TextRole::headlineSmall);
  layout->addWidget(brand);
}

// Keeps the texts container for later, since setStatus looks up new texts when the runtime changes
// between starting and failed. The status itself is used only during the call.
StorageSetupRuntimeStarting::StorageSetupRuntimeStarting(const StorageSetupStatus& status,
                                                         core::state::ProviderContainer* texts,
                                                         std::function<void()> onRecheck, QWidget* parent)
    : StorageSetupMessageView(parent), texts_(texts) {
  setObjectName(QStringLiteral("storage_setup_runtime_starting"));
  setAction(text(texts_, "common.recheck", "重新检查"), QStringLiteral("storage_setup_runtime_retry"),
            std::move(onRecheck));
  setStatus(status);
}

// Only the difference between the error phase and the other phases matters here; unspecified, for
// instance, shows as starting. The gate calls this after each poll, so starting followed by
// starting returns early and the spinner is not restarted, while starting followed by error swaps
// icon and texts.
void StorageSetupRuntimeStarting::setStatus(const StorageSetupStatus& status) {
  const bool failed = status.runtimePhase == StorageRuntimePhase::error;
  // `built_` is false on the first call, which forces the content to be built even if `failed_`
  // already holds the same value.
  if (built_ && failed == failed_) {
    return;
  }
  built_ = true;
  failed_ = failed;
  if (failed) {
    setIconWidget(errorIcon(QStringLiteral("error_outline_rounded"), this));
    setTexts(text(texts_, "storage_setup.runtime_failed", "完整服务启动失败"),
             text(texts_, "storage_setup.runtime_failed_description", "完整服务暂时无法启动，请查看本地日志并重新检查。"));
  } else {
    setIconWidget(new StorageSetupRuntimeSpinner(this));
    setTexts(text(texts_, "storage_setup.runtime_starting", "完整服务启动中"),
             text(texts_, "storage_setup.runtime_configured_desc", "数据目录已配置，node_agent 正在启动完整业务服务。"));
  }
}

// Null while the runtime has failed, because the icon is then a plain label.
StorageSetupRuntimeSpinner* StorageSetupRuntimeStarting::spinner() const {
  return qobject_cast<StorageSetupRuntimeSpinner*>(iconWidget());
}

// `mode_` already equals the mode when setMode runs for the first time; `built_` is what makes
// that call build the content.
StorageSetupNodeAgent::StorageSetupNodeAgent(NodeAgentViewMode mode, core::state::ProviderContainer* texts,
                                             std::function<void()> onRetry, QWidget* parent)
    : StorageSetupMessageView(parent), texts_(texts), mode_(mode) {
  setObjectName(QStringLiteral("storage_setup_node_agent"));
  setAction(text(texts_, "common.retry", "重试"), QStringLiteral("storage_setup_node_agent_retry"), std::move(onRetry));
  setMode(mode);
}

// Swaps the icon only when its kind changes, but the texts on each change of mode. Unreachable to
// reconnecting creates a spinner, reconnecting to restarting keeps it and changes the texts, and
// restarting to failed replaces it with the error icon.
void StorageSetupNodeAgent::setMode(NodeAgentViewMode mode) {
  const auto waiting = [](NodeAgentViewMode m) {
    return m == NodeAgentViewMode::reconnecting || m == NodeAgentViewMode::restarting;
  };
  if (built_ && mode == mode_) {
    return;
  }
  // From reconnecting to restarting the spinner goes on turning.
  if (!(built_ && waiting(mode) && waiting(mode_))) {
    if (waiting(mode)) {
      setIconWidget(new StorageSetupRuntimeSpinner(this));
    } else {
      setIconWidget(errorIcon(mode == NodeAgentViewMode::failed ? QStringLiteral("error_outline_rounded")
                                                                : QStringLiteral("cloud_off"),
                              this));
    }
  }
  // Set only after the icon decision above, which compares the old mode with the new one.
  built_ = true;
  mode_ = mode;
  switch (mode) {
    case NodeAgentViewMode::unreachable:
      setTexts(text(texts_, "storage_setup.node_agent_unavailable", "无法连接本地处理服务"),
               text(texts_, "storage_setup.node_agent_reconnecting_description",
                    "正在自动重新连接。本地处理服务停止运行时，Corvane 会重新启动它。"));
      break;
    case NodeAgentViewMode::reconnecting:
      setTexts(text(texts_, "storage_setup.node_agent_connecting", "正在连接本地处理服务"),
               text(texts_, "storage_setup.node_agent_wait_description", "请稍候，连接恢复后会自动继续。"));
      break;
    case NodeAgentViewMode::restarting:
      setTexts(text(texts_, "storage_setup.node_agent_restarting", "正在重新启动本地处理服务"),
               text(texts_, "storage_setup.node_agent_wait_description", "请稍候，连接恢复后会自动继续。"));
      break;
    case NodeAgentViewMode::failed:
      setTexts(text(texts_, "storage_setup.node_agent_restart_failed", "本地处理服务无法启动"),
               core::update::lastNodeAgentStartFailure() == core::update::NodeAgentStartFailure::diskFull
                   ? text(texts_, "storage_setup.node_agent_disk_full",
                          "数据文件夹所在的磁盘已满，放不下本地处理服务。请释放磁盘空间后重试。")
                   : text(texts_, "storage_setup.node_agent_restart_failed_description",
                          "已尝试重新启动本地处理服务，但没有成功。详细原因已写入本地日志，请重试。"));
      break;
  }
}

// Null in the unreachable and failed modes, which show an error icon.
StorageSetupRuntimeSpinner* StorageSetupNodeAgent::spinner() const {
  return qobject_cast<StorageSetupRuntimeSpinner*>(iconWidget());
}

// The status could not be read at all, so there is nothing to tell apart: icon, texts and button
// are set once and the view has no update method.
StorageSetupError::StorageSetupError(core::state::ProviderContainer* texts, std::function<void()> onRetry,
                                     QWidget* parent)
    : StorageSetupMessageView(parent) {
  setObjectName(QStringLiteral("storage_setup_error"));
  setIconWidget(errorIcon(QStringLiteral("cloud_off"), this));
  setTexts(text(texts, "storage_setup.node_agent_unavailable", "无法连接本地处理服务"),
           text(texts, "storage_setup.status_failed_description",
                "暂时无法读取存储状态，请稍后重试。详细原因已写入本地日志。"));
  setAction(text(texts, "common.retry", "重试"), QStringLiteral("storage_setup_retry"), std::move(onRetry));
}

namespace {

// Stand-in for the first-run onboarding until its pager is given to the gate: a welcome line
// over its last step, the storage set-up page.
QWidget* onboardingStandIn(core::state::ProviderContainer* texts, QWidget* parent) {
  auto* page = new QWidget(parent);
  page->setObjectName(QStringLiteral("storage_setup_onboarding"));
  auto* column = new QVBoxLayout(page);
  column->setContentsMargins(Spacing::none, Spacing::xxxl, Spacing::none, Spacing::none);
  auto* welcome = new QLabel(text(texts, "storage_setup.onboarding.title", "欢迎使用 Corvane"), page);
  welcome->setAlignment(Qt::AlignHCenter);
  welcome->setProperty("tone", QStringLiteral("primary"));
  core::theme::setTextRole(welcome, core::theme::TextRole::titleMedium);
  column->addWidget(welcome);
  // The callback completes at once and moves nothing on by itself: the gate leaves the set-up when
  // it sees a status that no longer requires it. The stretch of 1 gives the page the height left
  // below the welcome line.
  column->addWidget(new StorageSetupPage([]() -> QCoro::Task<> { co_return; }, systemDirectoryPicker(), page), 1);
  return page;
}

}  // namespace

// Puts the app's widget and the overlay host side by side in the stack, where one of them shows at
// a time. The child stays in the stack under the other views, so it keeps its state while covered.
// A null child is replaced by an empty widget, which lets present switch to `child_` without a
// test.
StorageSetupGate::StorageSetupGate(QWidget* child, StorageSetupGateParts parts, QWidget* parent)
    : ConsumerWidget(parent), parts_(std::move(parts)), stack_(new QStackedLayout(this)), child_(child),
      overlayHost_(new QWidget(this)) {
  setObjectName(QStringLiteral("storage_setup_gate"));
  stack_->setContentsMargins(Insets::none);
  if (child_ == nullptr) {
    child_ = new QWidget(this);
  }
  stack_->addWidget(child_);
  auto* host = new QVBoxLayout(overlayHost_);
  host->setContentsMargins(Insets::none);
  stack_->addWidget(overlayHost_);
  // Nothing of the app shows before the first read.
  present(StorageSetupGateView::loading);
}

namespace {

// What to say instead of the storage status while the node agent cannot be asked for it; none
// while it can. What the recovery knows wins over a connection that has not noticed the loss yet:
// it leaves every phase but idle once the connection is back.
std::optional<NodeAgentViewMode> nodeAgentMode(bool connected, core::update::NodeAgentRecoveryPhase phase) {
  using core::update::NodeAgentRecoveryPhase;
  // The phase decides before the connection does: restarting with connected still true gives the
  // restarting view. Only idle falls through to the connection, where connected gives none and not
  // connected gives unreachable.
  switch (phase) {
    case NodeAgentRecoveryPhase::restarting:
      return NodeAgentViewMode::restarting;
    case NodeAgentRecoveryPhase::reconnecting:
      return NodeAgentViewMode::reconnecting;
    case NodeAgentRecoveryPhase::failed:
      return NodeAgentViewMode::failed;
    case NodeAgentRecoveryPhase::idle:
      break;
  }
  return connected ? std::nullopt : std::optional(NodeAgentViewMode::unreachable);
}

}  // namespace

// Turns the watched values into one view, in order of precedence: node agent trouble, a read under
// way, a failed read, then the status itself. It keeps no widget logic; running it again with the
// same values leaves the current overlay in place.
void StorageSetupGate::updateView() {
  // All three are watched before the first return, so a change in any of them runs this again
  // whichever branch was taken last.
  const bool connected = watch(core::connection::isConnectedProvider);
  const auto phase = watch(core::update::nodeAgentRecoveryPhaseProvider);
  const auto value = watch(storageSetupStatusProvider);
  // Without a node agent there is no status to wait for: its empty stand-in would read as "the
  // full service is starting", which is not what happens.
  if (const auto mode = nodeAgentMode(connected, phase)) {
    present(StorageSetupGateView::nodeAgent, nullptr, mode);
    return;
  }
  // Every read, also a re-read of a ready status, shows the loading view until it ends; except
  // the once-a-second re-read while the runtime starts, which keeps the starting page: replacing
  // it every second would flash the whole window and restart its spinner before it ever turned.
  if (value.isLoading()) {
    // With a starting runtime, a poll's loading state leaves the page alone and the next value
    // updates it or moves on to the app. From the app view the same loading state does cover the
    // app until the read ends.
    if (view_ != StorageSetupGateView::runtimeStarting || overlay_ == nullptr) {
      present(StorageSetupGateView::loading);
    }
    return;
  }
  if (value.hasError() && value.kind() == core::state::AsyncValue<StorageSetupStatus>::Kind::Error) {
    const auto failure = value.error()->exception;
    // This method also runs when the connection or the phase changes while the same error stands.
    // Comparing the exception with the last one logged writes each failure once and not on each
    // run.
    if (failure != loggedFailure_) {
      loggedFailure_ = failure;
      core::log::Log::e(QStringLiteral("读取存储初始化状态失败"), core::log::LogError::of(failure), true);
    }
    present(StorageSetupGateView::error);
    return;
  }
  // A missing value counts as the empty status, which neither requires set-up nor is ready and so
  // ends up as runtimeStarting.
  const StorageSetupStatus status = value.valueOrNone().value_or(StorageSetupStatus::empty());
  if (status.setupRequired) {
    present(StorageSetupGateView::onboarding);
  } else if (status.isReady()) {
    present(StorageSetupGateView::app);
  } else {
    present(StorageSetupGateView::runtimeStarting, &status);
  }
}

// Makes the given view the visible one. `status` matters only for runtimeStarting and `mode` only
// for nodeAgent; the pointer is used during the call alone. Going from onboarding to nodeAgent, to
// loading and back to onboarding hides the onboarding widget, builds and drops the two views
// between, and shows the first widget again with what the user had entered.
void StorageSetupGate::present(StorageSetupGateView view, const StorageSetupStatus* status,
                               std::optional<NodeAgentViewMode> mode) {
  // A ready storage or a starting runtime ends the set-up: its onboarding has nothing left to keep.
  const bool setUpOver = view == StorageSetupGateView::app || view == StorageSetupGateView::runtimeStarting;
  // Done before anything else so that the path to the app, which returns early, also releases an
  // onboarding set aside behind a loading view.
  if (setUpOver && keptOnboarding_) {
    keptOnboarding_->deleteLater();
    keptOnboarding_ = nullptr;
  }
  if (view == StorageSetupGateView::app) {
    if (overlay_ != nullptr) {
      // Deletion waits for the event loop, because this call may stem from a click on a button
      // inside the overlay. Clearing the pointer makes the next view that is not the app build a
      // new overlay.
      overlay_->deleteLater();
      overlay_ = nullptr;
    }
    view_ = view;
    stack_->setCurrentWidget(child_);
    return;
  }
  // The same kind of content is kept (and given the new status); another kind replaces it.
  if (view == view_ && overlay_ != nullptr) {
    if (auto* starting = qobject_cast<StorageSetupRuntimeStarting*>(overlay_); starting && status) {
      starting->setStatus(*status);
    }
    if (auto* nodeAgent = qobject_cast<StorageSetupNodeAgent*>(overlay_); nodeAgent && mode) {
      nodeAgent->setMode(*mode);
    }
    return;
  }
  if (overlay_ != nullptr) {
    overlay_->hide();
    // `view_` still names the outgoing view here; it must not be updated before this test. Going
    // straight from onboarding to runtimeStarting ends the set-up, so that overlay is deleted like
    // the others.
    if (view_ == StorageSetupGateView::onboarding && !setUpOver) {
      // A lost node agent or a re-read of the status covers the onboarding; it does not end it.
      keptOnboarding_ = overlay_;
    } else {
      overlay_->deleteLater();  // update-in-place-ok: another view of the gate; the onboarding is kept
    }
  }
  if (view == StorageSetupGateView::onboarding && keptOnboarding_) {
    overlay_ = keptOnboarding_;
    keptOnboarding_ = nullptr;
    // The kept widget never left the host's layout. Hidden it took up no room, so showing it is
    // enough and it must not be added again.
    overlay_->show();
  } else {
    overlay_ = build(view, status, mode);
    overlayHost_->layout()->addWidget(overlay_);
  }
  view_ = view;
  stack_->setCurrentWidget(overlayHost_);
}

// Creates the overlay for a view as a child of the overlay host. The app view has no overlay and
// present returns before asking for one; it shares the final return with loading only to complete
// the switch.
QWidget* StorageSetupGate::build(StorageSetupGateView view, const StorageSetupStatus* status,
                                 std::optional<NodeAgentViewMode> mode) {
  core::state::ProviderContainer* texts = scope();
  switch (view) {
    case StorageSetupGateView::onboarding:
      return parts_.onboarding ? parts_.onboarding(overlayHost_) : onboardingStandIn(texts, overlayHost_);
    case StorageSetupGateView::runtimeStarting:
      // The node agent has answered in this case, so the button only reads the status again; the
      // error and node agent views go through recover instead.
      return new StorageSetupRuntimeStarting(status ? *status : StorageSetupStatus::empty(), texts,
                                             [this] { retry(); }, overlayHost_);
    case StorageSetupGateView::error:
      // A status that cannot be read may mean a node agent that is gone.
      return new StorageSetupError(texts, [this] { recover(); }, overlayHost_);
    case StorageSetupGateView::nodeAgent:
      return new StorageSetupNodeAgent(mode.value_or(NodeAgentViewMode::unreachable), texts, [this] { recover(); },
                                       overlayHost_);
    case StorageSetupGateView::loading:
    case StorageSetupGateView::app:
      break;
  }
  return new StorageSetupLoading(parts_, texts, overlayHost_);
}

// Invalidates the shared status, so other readers get the new read as well. The gate needs no
// result here: updateView watches the provider and runs when the value changes.
void StorageSetupGate::retry() {
  if (auto* container = scope()) {
    container->invalidate(storageSetupStatusProvider);
  }
}

namespace {

// Waits for the recovery and then reads the status whatever came of it: the bool is ignored and an
// exception is only logged. The parameters are taken by value because they must last across the
// await; the shared pointer keeps the gateway alive until the attempt ends.
QCoro::Task<> recoverThenRead(std::shared_ptr<StorageSetupGateway> gateway, QPointer<StorageSetupGate> gate,
                              std::function<void()> read) {
  try {
    co_await gateway->recover();
  } catch (...) {
    core::log::Log::e(QStringLiteral("恢复本地处理服务失败"), core::log::LogError::of(std::current_exception()));
  }
  // The gate may have been destroyed during the wait; the guarded pointer is then null and the
  // read is skipped.
  if (gate) {
    read();
  }
}

}  // namespace

void StorageSetupGate::recover() {
  auto* container = scope();
  if (container == nullptr) {
    return;
  }
  QPointer<StorageSetupGate> self(this);
  // The returned task is dropped: a QCoro task starts at once and runs to its end without being
  // awaited. For that reason the callback holds a guarded pointer and not a bare `this`.
  recoverThenRead(container->read(storageSetupGatewayProvider), self, [self] {
    if (self) {
      self->retry();
    }
  });
}

}  // namespace features::storage_setup
