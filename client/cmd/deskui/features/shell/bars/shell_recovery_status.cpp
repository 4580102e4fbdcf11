#include "features/shell/bars/shell_recovery_status.h"

#include "core/i18n/i18n_providers.h"
#include "core/theme/app_style.h"
#include "core/theme/material_icons.h"
#include "core/theme/theme_context.h"
#include "core/services/profile_identity_scope.h"
#include "features/recovery/domain/shell_recovery.h"

#include <QHBoxLayout>
#include <QLabel>

namespace features::shell {

using core::connection::NodeAgentConnectionStatus;

namespace {

struct RecoveryLook {
  QString icon;
  QString key;
  QString fallback;
};

RecoveryLook lookOf(recovery::ShellRecoveryPhase phase) {
  switch (phase) {
    case recovery::ShellRecoveryPhase::checking:
      return {QStringLiteral("hourglass_empty"), QStringLiteral("recovery.status.checking"), QString::fromUtf8("正在检查")};
    case recovery::ShellRecoveryPhase::healthy:
      return {QStringLiteral("check_circle_outline"), QStringLiteral("status_bar.connected"), QStringLiteral("Connected")};
    case recovery::ShellRecoveryPhase::recoveryAvailable:
      return {QStringLiteral("restore"), QStringLiteral("recovery.status.available"), QString::fromUtf8("可恢复")};
    case recovery::ShellRecoveryPhase::recovering:
      return {QStringLiteral("sync"), QStringLiteral("recovery.status.recovering"), QString::fromUtf8("正在恢复")};
    case recovery::ShellRecoveryPhase::reloadRequired:
      return {QStringLiteral("refresh"), QStringLiteral("recovery.status.reload"), QString::fromUtf8("需要重新载入")};
    case recovery::ShellRecoveryPhase::failed:
      return {QStringLiteral("error_outline"), QStringLiteral("recovery.status.failed"), QString::fromUtf8("恢复失败")};
  }
  return {};
}

}  // namespace

ShellRecoveryStatus::ShellRecoveryStatus(bool extended, const core::connection::NodeAgentConnectionState& state,
                                         ConnectionStatusIndicator::RetryAction onRetry, QWidget* parent)
    : ConsumerWidget(parent), extended_(extended), state_(state), onRetry_(std::move(onRetry)) {
  setObjectName(QStringLiteral("shell_recovery_status"));
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  recovery_ = new QWidget(this);
  auto* recoveryRow = new QHBoxLayout(recovery_);
  recoveryRow->setContentsMargins(0, 0, 0, 0);
  recoveryRow->setSpacing(6);
  recoveryIcon_ = new QLabel(recovery_);
  recoveryIcon_->setFixedSize(16, 16);
  recoveryText_ = new QLabel(recovery_);
  core::theme::setTextRole(recoveryText_, core::theme::TextRole::labelMedium);
  recoveryRow->addWidget(recoveryIcon_);
  recoveryRow->addWidget(recoveryText_);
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
  scheduleUpdate();
}

void ShellRecoveryStatus::setState(const core::connection::NodeAgentConnectionState& state) {
  state_ = state;
  if (indicator_ != nullptr) {
    indicator_->setState(state);
  }
  scheduleUpdate();
}

ConnectionStatusIndicator* ShellRecoveryStatus::connectionIndicator() const {
  return indicator_ != nullptr && !showsRecovery_ ? indicator_ : nullptr;
}

void ShellRecoveryStatus::rebuildIndicator(bool withRetry) {
  if (indicator_ != nullptr && indicatorHasRetry_ == withRetry) {
    return;
  }
  delete indicator_;
  indicator_ = new ConnectionStatusIndicator(extended_, state_,
                                                    withRetry ? onRetry_ : ConnectionStatusIndicator::RetryAction(),
                                                    this);
  indicatorHasRetry_ = withRetry;
  static_cast<QHBoxLayout*>(layout())->insertWidget(0, indicator_);
}

void ShellRecoveryStatus::updateView() {
  const auto table = watch(core::i18n::effectiveI18nProvider);
  const bool connected = state_.status == NodeAgentConnectionStatus::connected;
  const auto scope = watch(core::services::profileIdentityScopeProvider);
  if (!connected || !scope) {
    showsRecovery_ = false;
    rebuildIndicator(!connected && static_cast<bool>(onRetry_));
    indicator_->setExtended(extended_);
    indicator_->show();
    recovery_->hide();
    return;
  }
  const auto projection = watch(recovery::shellRecoveryProjectionProvider);
  const auto phase = projection ? projection->phase : recovery::ShellRecoveryPhase::checking;
  const auto look = lookOf(phase);
  const auto& status = core::theme::ThemeContextX::statusVisual(this);
  const auto color = core::theme::toQColor(phase == recovery::ShellRecoveryPhase::healthy   ? status.success
                                           : phase == recovery::ShellRecoveryPhase::failed  ? status.error
                                           : phase == recovery::ShellRecoveryPhase::checking ? status.neutral
                                                                                   : status.warning);
  core::theme::MaterialIcons::setOn(recoveryIcon_, look.icon, 16, color);
  const QString text = core::i18n::tr(table, look.key, look.fallback);
  recoveryText_->setText(text);
  recoveryText_->setStyleSheet(QStringLiteral("color:%1;").arg(color.name(QColor::HexArgb)));
  recoveryText_->setVisible(extended_);
  recovery_->setToolTip(projection && !projection->detail.isEmpty() ? projection->detail : text);
  showsRecovery_ = true;
  indicator_->hide();
  recovery_->show();
}

}  // namespace features::shell
