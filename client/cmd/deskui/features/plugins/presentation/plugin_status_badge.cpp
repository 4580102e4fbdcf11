/*
 * Paints a plugin's run status as a glowing dot and as a tinted pill with a label, shows a failed
 * operation in a banner, and carries operation results to the app-wide feedback. The painted
 * colours are looked up from the status and the theme at each paint, while the pill's label
 * carries its colour in a style sheet that has to be rewritten when either changes. The badge
 * passes a new status on to its dot, so callers set it in one place. The two free functions at the
 * end work on the provider container and need no widget.
 */
#include "features/plugins/presentation/plugin_status_badge.h"

#include "core/feedback/app_feedback.h"
#include "core/i18n/i18n_providers.h"
#include "core/services/state_error.h"
#include "core/theme/spacing.h"
#include "core/theme/theme_context.h"
#include "core/widgets/accessible_role.h"
#include "core/widgets/desktop_focus_outline.h"
#include "core/widgets/plain_text.h"
#include "core/widgets/page_parts.h"
#include "features/plugins/presentation/plugin_operation_notifier.h"
#include "features/plugins/presentation/plugin_style.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>

using core::theme::Spacing;

namespace features::plugin_manager {

using core::theme::ThemeContextX;
using core::theme::toQColor;

PluginStatusIndicator::PluginStatusIndicator(PluginRunStatus status, QWidget* parent)
    : QWidget(parent), status_(status) {
  // Twice the glow's radius of 6, so the gradient fades out just at the widget's edge; sizeHint()
  // gives the same size.
  setFixedSize(12, 12);
}

void PluginStatusIndicator::setStatus(PluginRunStatus status) {
  status_ = status;
  update();
}

void PluginStatusIndicator::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QColor color = runStatusColor(this, status_);
  // The float rectangle gives the true middle, (6, 6) in a 12 px square; the integer
  // QRect::center() would give (5, 5) and put the dot off centre.
  const QPointF centre = QRectF(rect()).center();
  // The glow: the colour at 40 % fading out around the dot.
  QRadialGradient glow(centre, 6);
  // 0.55 of the radius of 6 is 3.3 px, which lies under the 4 px dot drawn last. At the dot's rim,
  // 4 / 6 of the way out, the glow has already fallen to about 30 %.
  glow.setColorAt(0.55, withAlpha(color, 0.40));
  glow.setColorAt(1.0, withAlpha(color, 0.0));
  p.setPen(Qt::NoPen);
  p.setBrush(glow);
  p.drawEllipse(centre, 6, 6);
  p.setBrush(color);
  p.drawEllipse(centre, 4, 4);
}

PluginStatusBadge::PluginStatusBadge(PluginRunStatus status, QWidget* parent) : QWidget(parent), status_(status) {
  core::widgets::setAccessibleRole(this, QAccessible::StaticText);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(8, 3, 10, 3);
  row->setSpacing(Spacing::sm);
  dot_ = new PluginStatusIndicator(status, this);
  label_ = new QLabel(this);
  QFont f = label_->font();
  f.setPixelSize(12);
  f.setWeight(QFont::Medium);
  label_->setFont(f);
  row->addWidget(dot_);
  row->addWidget(label_);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  core::theme::onThemeChange(this, [this] { applyColors(); });
  // Comes after the dot and the label are made, since setStatus() uses both without a null check;
  // it also fills in the first text and colour.
  setStatus(status);
  core::i18n::followTexts(this, [this](const std::optional<core::i18n::I18nService>&) { applyTexts(); });
}

void PluginStatusBadge::setStatus(PluginRunStatus status) {
  status_ = status;
  dot_->setStatus(status);
  applyTexts();
  applyColors();
}

// Runs on a new status and on a change of the texts. The accessible name is set along with the
// label, so that a screen reader hears the wording that is shown.
void PluginStatusBadge::applyTexts() {
  const QString label = runStatusLabel(this, status_);
  core::widgets::setPlainText(label_, label);
  setAccessibleName(label);
}

QString PluginStatusBadge::text() const { return label_->text(); }

// The style sheet holds a fixed colour, so it is written again on a theme change too; update()
// then repaints the pill, whose tint paintEvent() looks up anew.
void PluginStatusBadge::applyColors() {
  label_->setStyleSheet(QStringLiteral("color: %1; background: transparent;")
                            .arg(runStatusColor(this, status_).name(QColor::HexArgb)));
  update();
}

void PluginStatusBadge::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QColor color = runStatusColor(this, status_);
  p.setPen(QPen(withAlpha(color, 0.30), 1));
  p.setBrush(withAlpha(color, 0.10));
  // A 1 px pen is centred on its path, so half a pixel of inset keeps the border sharp and inside
  // the widget. A badge 24 px high gives a rectangle of 23 and a radius of 11.5, which makes the
  // ends half circles.
  const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  p.drawRoundedRect(r, r.height() / 2, r.height() / 2);
}

// The banner does not hide itself: a click just calls the callback, and the owner takes the banner
// away. Either callback may be empty, in which case its button does nothing.
PluginOperationErrorBanner::PluginOperationErrorBanner(const QString& message, bool canRetry,
                                                       std::function<void()> onRetry, std::function<void()> onDismiss,
                                                       QWidget* parent)
    : QWidget(parent) {
  setObjectName(QStringLiteral("plugin_market_operation_error"));
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(Spacing::lgPlus, Spacing::md, Spacing::md, Spacing::md);
  row->setSpacing(Spacing::mdPlus);
  row->addWidget(core::widgets::pageIcon(QStringLiteral("error_outline"), 20,
                        [](const QWidget* w) { return toQColor(ThemeContextX::statusVisual(w).error); }, this));
  auto* text = core::widgets::pageLabel(message, core::theme::TextRole::bodyMedium, this, nullptr, true);
  colorLabel(text, [](const QWidget* w) { return toQColor(ThemeContextX::statusVisual(w).errorText); });
  // Announced when it appears.
  text->setAccessibleName(message);
  text->setAccessibleDescription(QStringLiteral("live"));  // visible-text-ok: live-region marker, not read as text
  row->addWidget(text, 1);
  // Without a retry the button is not made and retryButton() stays null, so callers have to check
  // it.
  if (canRetry) {
    retry_ = core::widgets::pageButton(pmText(this, QStringLiteral("common.retry"), QStringLiteral("重试")), "text", this);
    retry_->setObjectName(QStringLiteral("plugin_market_operation_retry"));
    QObject::connect(retry_, &QPushButton::clicked, this, [onRetry] {
      if (onRetry) {
        onRetry();
      }
    });
    row->addWidget(new core::widgets::DesktopFocusOutline(retry_, nullptr, 8, this));
  }
  dismiss_ = core::widgets::pageIconButton(QStringLiteral("close"), pmText(this, QStringLiteral("common.close"), QStringLiteral("关闭")),
                          this, [](const QWidget* w) { return toQColor(ThemeContextX::statusVisual(w).errorText); }, 18);
  dismiss_->setObjectName(QStringLiteral("plugin_market_operation_error_dismiss"));
  QObject::connect(dismiss_, &QToolButton::clicked, this, [onDismiss] {
    if (onDismiss) {
      onDismiss();
    }
  });
  row->addWidget(new core::widgets::DesktopFocusOutline(dismiss_, nullptr, 8, this));
}

void PluginOperationErrorBanner::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const auto& v = ThemeContextX::statusVisual(this);
  p.setPen(QPen(toQColor(v.errorBorder), 1));
  p.setBrush(toQColor(v.errorBackground));
  p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
}

// The listener keeps a plain pointer to the container, which therefore has to outlive the returned
// subscription. Comparing with the previous state keeps an unrelated change from posting the same
// text again.
core::state::ProviderSubscription relayPluginOperationFeedback(core::state::ProviderContainer& container) {
  auto* scope = &container;
  return container.listen(pluginOperationProvider,
                          [scope](const PluginOperationState* previous, const PluginOperationState& next) {
                            const std::optional<QString> lastMessage = previous ? previous->message : std::nullopt;
                            const std::optional<QString> lastError = previous ? previous->error : std::nullopt;
                            auto& feedback = scope->read(core::feedback::appFeedbackProvider.notifier());
                            if (next.message && next.message != lastMessage) {
                              feedback.success(*next.message);
                              // With the message cleared, a later operation that ends with the
                              // same text counts as new and is posted again. The error stays in
                              // the state, so the same error text is posted anew once it has
                              // changed or gone in between.
                              scope->read(pluginOperationProvider.notifier()).clearMessage();
                            }
                            if (next.error && next.error != lastError) {
                              feedback.error(next.errorForm, *next.error);
                            }
                          });
}

void launchPluginOperation(core::state::ProviderContainer* container, QCoro::Task<bool> operation) {
  // The container and the task are passed as parameters, not captured: parameters live in the
  // coroutine's frame, while captures would die with this temporary lambda at the first
  // suspension. The container has to stay alive until the operation ends; a null one means that a
  // failure is not shown.
  [](core::state::ProviderContainer* scope, QCoro::Task<bool> task) -> QCoro::Task<> {
    try {
      (void)co_await task;
    } catch (const core::services::StateError& e) {
      // The client's own check texts ("服务未连接", an unknown plugin) are safe to show.
      if (scope != nullptr) {
        scope->read(core::feedback::appFeedbackProvider.notifier()).error(e.message());
      }
    } catch (...) {
    }
  }(container, std::move(operation));
}

}  // namespace features::plugin_manager
