/*
 * Chooses between two widgets for the start of the status bar and draws one of them, the recovery
 * pill. ShellRecoveryStatus keeps both as children; its updateView reads the link state and the
 * watched providers, shows one, hides the other and hands the pill a projection with an optional
 * action. Every change to the pill ends in refresh, which derives text, colours, button and
 * accessible name from the stored members. Running an action is a coroutine that may outlive its
 * widget, so the code after each wait checks a QPointer first.
 */
#include "features/shell/bars/shell_recovery_status.h"

#include "core/async/event_loop.h"
#include "core/async/frame.h"
#include "core/debug/mcp_debug_keys.h"
#include "core/i18n/i18n_providers.h"
#include "core/services/profile_identity_scope.h"
#include "core/theme/app_style.h"
#include "core/theme/material_icons.h"
#include "core/theme/spacing.h"
#include "core/theme/theme_context.h"
#include "core/widgets/plain_text.h"
#include "features/recovery/domain/shell_recovery.h"

#include <QAccessible>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>

using core::theme::Insets;
using core::theme::Spacing;

namespace features::shell {

using core::connection::NodeAgentConnectionStatus;
using recovery::RecoveryFaultDomain;
using recovery::RecoveryShellPhase;
using recovery::RecoveryShellProjection;

namespace {

struct PhaseLook {
  const char* key;
  const char* fallback;
  const char* icon;
};

// The switch has no default, so a compiler can warn when a new phase is left out. The return after
// it covers a value outside the enum, which then reads as checking.
PhaseLook lookOf(RecoveryShellPhase phase) {
  switch (phase) {
    case RecoveryShellPhase::checking:
      return {"connectivity.state.checking", "Checking services", "manage_search"};
    case RecoveryShellPhase::online:
      return {"connectivity.state.online", "Online", "check_circle"};
    case RecoveryShellPhase::offline:
      return {"connectivity.state.offline", "Offline", "cloud_off"};
    case RecoveryShellPhase::reconnecting:
      return {"connectivity.state.reconnecting", "Reconnecting", "sync"};
    case RecoveryShellPhase::degraded:
      return {"connectivity.state.degraded", "Some features unavailable", "warning_amber"};
    case RecoveryShellPhase::actionRequired:
      return {"connectivity.state.action_required", "Action required", "error_outline"};
  }
  return {"connectivity.state.checking", "Checking services", "manage_search"};
}

// Checking, reconnecting and degraded share the warning colour through the default branch, and so
// would a newly added phase.
QColor colourOf(const QWidget* widget, RecoveryShellPhase phase) {
  const auto& status = core::theme::ThemeContextX::statusVisual(widget);
  switch (phase) {
    case RecoveryShellPhase::online:
      return core::theme::toQColor(status.success);
    case RecoveryShellPhase::offline:
    case RecoveryShellPhase::actionRequired:
      return core::theme::toQColor(status.error);
    default:
      return core::theme::toQColor(status.warning);
  }
}

}  // namespace

// Names the phase alone; the pill's own label() adds the affected domains to it.
QString recoveryPhaseLabel(const QWidget* context, RecoveryShellPhase phase) {
  const auto look = lookOf(phase);
  return core::i18n::tr(context, QString::fromLatin1(look.key), QString::fromUtf8(look.fallback));
}

// The starting phase counts as already presented, and it is announced unless it is online. A pill
// created as checking starts with announce_ true, one created as online with false.
RecoveryStatusIndicator::RecoveryStatusIndicator(bool extended, RecoveryShellProjection projection, Action onAction,
                                                 QWidget* parent)
    : QWidget(parent),
      extended_(extended),
      projection_(std::move(projection)),
      onAction_(std::move(onAction)),
      presentedPhase_(projection_.phase),
      announce_(projection_.phase != RecoveryShellPhase::online) {
  setObjectName(QStringLiteral("recovery_status"));
  setAttribute(Qt::WA_StyledBackground, false);
  setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(Insets::symmetric(Spacing::lg, Spacing::xs));
  row->setSpacing(Spacing::md);
  icon_ = new QLabel(this);
  icon_->setFixedSize(14, 14);
  text_ = new QLabel(this);
  // Shrinks before the pill grows past its room; the accessible name keeps the whole label.
  text_->setMinimumWidth(1);
  text_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  button_ = new QPushButton(this);
  button_->setObjectName(QStringLiteral("recovery_retry"));
  button_->setProperty("variant", QStringLiteral("text"));
  button_->setCursor(Qt::PointingHandCursor);
  // Otherwise Enter could press this button when the status bar sits inside a dialog.
  button_->setAutoDefault(false);
  // As tall as the pill: a text button's full padding would cut its label at the bottom.
  button_->setFixedHeight(24);
  // The returned task is dropped on purpose: the coroutine starts at once and goes on by itself
  // after the click handler returns.
  connect(button_, &QPushButton::clicked, this, [this] { runAction(); });
  row->addWidget(icon_);
  row->addWidget(text_);
  row->addWidget(button_);
  // Comes last because refresh uses the icon, the text and the button without null checks.
  refresh();
}

void RecoveryStatusIndicator::setExtended(bool extended) {
  extended_ = extended;
  refresh();
}

// The action is replaced on every call, even while an older one runs; runAction works on its own
// copy.
void RecoveryStatusIndicator::setProjection(const RecoveryShellProjection& projection, Action onAction) {
  projection_ = projection;
  onAction_ = std::move(onAction);
  // Only a new phase is announced. A change of domains within the same phase updates the label but
  // leaves announce_ alone. Resetting clearScheduled_ lets the refresh below book a clear for the
  // new phase.
  if (projection_.phase != presentedPhase_) {
    presentedPhase_ = projection_.phase;
    announce_ = true;
    clearScheduled_ = false;
  }
  refresh();
}

QString recoveryDomainLabel(const QWidget* context, RecoveryFaultDomain domain) {
  switch (domain) {
    case RecoveryFaultDomain::javaServer:
      return core::i18n::tr(context, QStringLiteral("connectivity.domain.java_server"), QStringLiteral("cloud service"));
    case RecoveryFaultDomain::modelSource:
      return core::i18n::tr(context, QStringLiteral("connectivity.domain.model_source"), QStringLiteral("model source"));
    case RecoveryFaultDomain::lan:
      return core::i18n::tr(context, QStringLiteral("connectivity.domain.lan"), QStringLiteral("LAN"));
    case RecoveryFaultDomain::dht:
      return core::i18n::tr(context, QStringLiteral("connectivity.domain.dht"), QStringLiteral("relay network"));
    case RecoveryFaultDomain::local:
      return core::i18n::tr(context, QStringLiteral("connectivity.domain.local"), QStringLiteral("local service"));
  }
  return {};
}

// With the fallback texts, an offline phase with the LAN and DHT domains becomes "Offline: LAN,
// relay network", and a phase without domains stays just "Offline". Pattern and separator are
// translated too, so a language can use its own punctuation.
QString RecoveryStatusIndicator::label() const {
  const QString phase = recoveryPhaseLabel(this, projection_.phase);
  if (projection_.domains.isEmpty()) {
    return phase;
  }
  // What is affected, so that a user knows what does not work ("Offline: LAN").
  QStringList names;
  for (const auto domain : projection_.domains) {
    names << recoveryDomainLabel(this, domain);
  }
  return core::i18n::tr(this, QStringLiteral("connectivity.state.with_domains"), QStringLiteral("{state}: {domains}"),
                        {{QStringLiteral("state"), phase},
                         {QStringLiteral("domains"),
                          names.join(core::i18n::tr(this, QStringLiteral("connectivity.domain.separator"),
                                                    QStringLiteral(", ")))}});
}

// Goes by the action and not by isVisible(), so the answer does not depend on whether the window
// is on show.
QPushButton* RecoveryStatusIndicator::actionButton() const { return onAction_ ? button_ : nullptr; }

QSize RecoveryStatusIndicator::sizeHint() const { return QWidget::sizeHint(); }

// Lowers announce_ one frame after it was raised. clearScheduled_ keeps repeated refreshes in the
// same frame from booking a callback each.
void RecoveryStatusIndicator::scheduleAnnouncementClear() {
  if (!announce_ || clearScheduled_) {
    return;
  }
  clearScheduled_ = true;
  core::async::afterFrame(this, [this] {
    // If the phase changed while a callback was pending, two are booked: the first finds both
    // flags set and clears them, the second finds them down and does nothing.
    if (announce_ && clearScheduled_) {
      announce_ = false;
      clearScheduled_ = false;
      // Does not loop: announce_ is false by now, so the schedule call inside refresh returns at
      // once.
      refresh();
    }
  });
}

// Rebuilds everything visible from the members, so it can be called again at any time without
// harm, after a setter as well as after a theme change.
void RecoveryStatusIndicator::refresh() {
  scheduleAnnouncementClear();
  const QString label = this->label();
  const QColor colour = colourOf(this, projection_.phase);
  core::theme::MaterialIcons::setOn(icon_, QString::fromLatin1(lookOf(projection_.phase).icon), 14, colour);
  core::widgets::setPlainText(text_, label);
  QFont font = text_->font();
  font.setPixelSize(12);
  font.setWeight(QFont::DemiBold);
  text_->setFont(font);
  // The sheet goes on the child label. Set on this widget it would raise a StyleChange here, and
  // changeEvent would call refresh again.
  text_->setStyleSheet(QStringLiteral("color: %1;").arg(colour.name(QColor::HexArgb)));
  text_->setVisible(extended_);
  button_->setVisible(static_cast<bool>(onAction_));
  button_->setText(busy_ ? core::i18n::tr(this, QStringLiteral("connectivity.action.retrying"), QStringLiteral("Checking"))
                         : core::i18n::tr(this, QStringLiteral("connectivity.action.check_now"), QStringLiteral("Try now")));
  button_->setEnabled(!busy_);
  const QString name = core::i18n::tr(this, QStringLiteral("connectivity.status"), QStringLiteral("Connectivity status: {status}"),
                                      {{QStringLiteral("status"), label}});
  // Has to be worked out before the name is overwritten, or it would never be true.
  const bool changed = accessibleName() != name;
  setAccessibleName(name);
  // The compact pill hides its text, so the tooltip carries the label; the extended one needs
  // none.
  core::widgets::setPlainToolTip(this, extended_ ? QString() : label);
  // The explicit event needs a phase still to be announced, a name that really differs and an
  // active accessibility client. A repeated refresh within the frame fails the second condition.
  if (announce_ && changed && QAccessible::isActive()) {
    QAccessibleEvent event(this, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&event);
  }
  updateGeometry();
  update();
}

// Runs one action at a time. Its bool result is ignored, because the outcome reaches the pill as a
// new projection.
QCoro::Task<> RecoveryStatusIndicator::runAction() {
  if (busy_ || !onAction_) {
    co_return;
  }
  QPointer<RecoveryStatusIndicator> self(this);
  busy_ = true;
  refresh();
  // setProjection may replace onAction_ during the wait. The copy keeps the function object, with
  // what it captured, alive until the action ends.
  auto action = onAction_;
  std::exception_ptr failure;
  try {
    (void)co_await action();
  } catch (...) {
    // Held back so that the busy state is undone first and the button works again before the
    // failure goes on to the caller.
    failure = std::current_exception();
  }
  // The widget may be deleted during the wait; no member may be touched then, and a failure is
  // dropped with it.
  if (!self) {
    co_return;
  }
  busy_ = false;
  refresh();
  if (failure) {
    std::rethrow_exception(failure);
  }
}

void RecoveryStatusIndicator::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  QColor colour = colourOf(this, projection_.phase);
  QColor fill = colour;
  fill.setAlphaF(0.10);
  QColor border = colour;
  border.setAlphaF(0.20);
  painter.setPen(QPen(border, 1));
  painter.setBrush(fill);
  // A pen one unit wide is centred on its path, so the half-unit inset keeps the border inside the
  // widget. On a width of 100 the path runs from 0.5 to 99.5 and the stroke covers 0 to 100.
  painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
}

void RecoveryStatusIndicator::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  // The theme colours are baked into the icon and the label's style sheet, so a new palette or
  // style only reaches them through a refresh.
  if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange) {
    refresh();
  }
}

ShellRecoveryStatus::ShellRecoveryStatus(bool extended, const core::connection::NodeAgentConnectionState& state,
                                         ConnectionStatusIndicator::RetryAction onRetry, QWidget* parent)
    : ConsumerWidget(parent), extended_(extended), state_(state), onRetry_(std::move(onRetry)) {
  setObjectName(QStringLiteral("shell_recovery_status"));
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(Insets::none);
  row->setSpacing(Spacing::none);
  // Created once and kept for good, hidden until there is recovery state to show; the connection
  // indicator beside it may be replaced.
  recovery_ = new RecoveryStatusIndicator(extended_, RecoveryShellProjection::checking(), {}, this);
  recovery_->hide();
  row->addWidget(recovery_);
  // Before the scope is known the link state alone decides.
  rebuildIndicator(static_cast<bool>(onRetry_));
}

void ShellRecoveryStatus::setExtended(bool extended) {
  extended_ = extended;
  if (indicator_ != nullptr) {
    indicator_->setExtended(extended);
  }
  recovery_->setExtended(extended);
  scheduleUpdate();
}

// The indicator gets the state at once, while the choice of which widget to show waits for the
// scheduled updateView.
void ShellRecoveryStatus::setState(const core::connection::NodeAgentConnectionState& state) {
  state_ = state;
  if (indicator_ != nullptr) {
    indicator_->setState(state);
  }
  scheduleUpdate();
}

// The indicator stays alive but hidden while the pill is on show, so the pointer alone does not
// tell which one is visible.
ConnectionStatusIndicator* ShellRecoveryStatus::connectionIndicator() const {
  return indicator_ != nullptr && !showsRecovery_ ? indicator_ : nullptr;
}

RecoveryStatusIndicator* ShellRecoveryStatus::recoveryIndicator() const { return showsRecovery_ ? recovery_ : nullptr; }

// The retry action is given to the indicator at construction, so adding or removing it means
// building a new one. With the same need as before the widget is kept, together with its state.
void ShellRecoveryStatus::rebuildIndicator(bool withRetry) {
  if (indicator_ != nullptr && indicatorHasRetry_ == withRetry) {
    return;
  }
  // Takes the old widget out of the layout as well. Pointers taken earlier from
  // connectionIndicator() are invalid after this.
  delete indicator_;
  indicator_ = new ConnectionStatusIndicator(extended_, state_,
                                             withRetry ? onRetry_ : ConnectionStatusIndicator::RetryAction(), this);
  indicatorHasRetry_ = withRetry;
  // Position 0 keeps the indicator ahead of the recovery pill, which was added to the row first.
  static_cast<QHBoxLayout*>(layout())->insertWidget(0, indicator_);
}

// Runs again when a watched provider changes or an update is scheduled. Watching the language
// first makes a switch of language redraw the labels in either mode.
void ShellRecoveryStatus::updateView() {
  (void)watch(core::i18n::effectiveI18nProvider);
  const bool connected = state_.status == NodeAgentConnectionStatus::connected;
  const auto scope = watch(core::services::profileIdentityScopeProvider);
  if (!connected || !scope) {
    showsRecovery_ = false;
    // Connected with nobody signed in also lands here, but then there is nothing to retry: the
    // condition is false and the indicator is rebuilt without the control.
    rebuildIndicator(!connected && static_cast<bool>(onRetry_));
    indicator_->setExtended(extended_);
    indicator_->show();
    recovery_->hide();
    return;
  }
  const auto authority = watch(recovery::recoveryAuthorityProvider);
  const auto state = watch(recovery::currentRecoveryStateProvider);
  const auto projection = watch(recovery::shellRecoveryProjectionProvider);
  RecoveryStatusIndicator::Action action;
  // Stands until both the authority and the projection are known: the pill shows checking, and the
  // empty action hides its button.
  RecoveryShellProjection shown = RecoveryShellProjection::checking();
  if (authority && projection) {
    shown = *projection;
    // The action may be called after this widget is gone or has lost its scope. It then returns
    // false instead of reaching for a container.
    QPointer<ShellRecoveryStatus> self(this);
    const auto key = *authority;
    // A recoverable domain goes before a failed state, so the button asks for that domain's
    // recovery where one exists and reloads only otherwise. Key and domain are copied, which ties
    // the action to what was on show when it was made.
    if (projection->recoverableDomain) {
      const auto domain = *projection->recoverableDomain;
      action = core::async::bindFrame(
          [](auto self, auto key, auto domain) -> QCoro::Task<bool> {
            auto* container = self ? self->scope() : nullptr;
            if (container == nullptr) {
              co_return false;
            }
            co_return co_await container->read(recovery::recoveryControllerProvider(key).notifier())
                .requestReadRecovery(domain);
          },
          self, key, domain);
    } else if (state && state->phase == recovery::RecoveryPhase::failed) {
      action = core::async::bindFrame(
          [](auto self, auto key) -> QCoro::Task<bool> {
            auto* container = self ? self->scope() : nullptr;
            if (container == nullptr) {
              co_return false;
            }
            auto& controller = container->read(recovery::recoveryControllerProvider(key).notifier());
            co_await controller.reload();
            // Widget and scope may both have gone during the reload, so they are checked again and
            // the container is fetched anew.
            if (!self || self->scope() == nullptr) {
              co_return false;
            }
            co_return self->scope()->read(recovery::recoveryControllerProvider(key)).phase ==
                recovery::RecoveryPhase::ready;
          },
          self, key);
    }
  }
  recovery_->setExtended(extended_);
  // Passed on even when empty, since that is what takes an earlier button away.
  recovery_->setProjection(shown, std::move(action));
  showsRecovery_ = true;
  indicator_->hide();
  recovery_->show();
}

}  // namespace features::shell
