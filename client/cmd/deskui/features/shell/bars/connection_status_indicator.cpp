/*
 * Shows the node agent's connection phase as a bare icon or as a tinted pill with text, with a
 * retry control when the model allows one. The model holds the phase; a new state, a switch of
 * form, the model's own callback, a theme change and a language change all lead to refresh(),
 * which sets the child widgets anew. There is a retry button for each form, and refresh() shows at
 * most one. A click starts the model's retry coroutine and returns at once.
 */
#include "features/shell/bars/connection_status_indicator.h"

#include "core/i18n/i18n_providers.h"
#include "core/theme/app_style.h"
#include "core/theme/material_icons.h"
#include "core/theme/spacing.h"
#include "core/widgets/accessible_role.h"
#include "core/widgets/elided_text.h"
#include "core/widgets/plain_text.h"
#include "features/shell/bars/status_colors.h"

#include <QAccessible>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>

using core::theme::Spacing;

namespace features::shell {

namespace {
constexpr int kIconSize = 16;
}

ConnectionStatusIndicator::ConnectionStatusIndicator(bool extended,
                                                     const core::connection::NodeAgentConnectionState& state,
                                                     RetryAction onRetry, QWidget* parent)
    : QWidget(parent), extended_(extended), model_(std::make_unique<ConnectionIndicatorModel>(state, std::move(onRetry))) {
  setObjectName(QStringLiteral("connection_status"));
  core::widgets::setAccessibleRole(this, QAccessible::StaticText);
  auto* row = new QHBoxLayout(this);
  row->setSpacing(Spacing::sm);

  icon_ = new QLabel(this);
  icon_->setFixedSize(kIconSize, kIconSize);
  // The indicator speaks for the whole row through its own accessible name, so the icon adds none.
  icon_->setAccessibleName(QString());
  row->addWidget(icon_);

  text_ = new core::widgets::ElidedText(QString(), this);
  text_->setTextRole(core::theme::TextRole::labelMedium);
  text_->setMaxLines(1);
  // The colour is given as a function and not as a value, so it follows the current phase and
  // theme.
  text_->setColorOf([this](const QWidget*) { return statusColor(this, presentationOf(model_->phase()).color); });
  row->addWidget(text_, 1);

  retryIcon_ = new QToolButton(this);
  retryIcon_->setObjectName(QStringLiteral("connection_retry"));
  retryIcon_->setProperty("variant", QStringLiteral("icon"));
  retryIcon_->setAutoRaise(true);
  retryIcon_->setIconSize(QSize(kIconSize, kIconSize));
  retryIcon_->setCursor(Qt::PointingHandCursor);
  row->addWidget(retryIcon_);

  retryText_ = new QPushButton(this);
  retryText_->setObjectName(QStringLiteral("connection_retry"));
  retryText_->setProperty("variant", QStringLiteral("text"));
  retryText_->setCursor(Qt::PointingHandCursor);
  // Keeps the Enter key from pressing this button when the indicator stands in a dialog.
  retryText_->setAutoDefault(false);
  retryText_->setFixedHeight(22);
  retryText_->setStyleSheet(QStringLiteral("QPushButton{padding:0 8px;min-height:0;}"));
  row->addWidget(retryText_);

  connect(retryIcon_, &QToolButton::clicked, this, [this] { retry(); });
  connect(retryText_, &QPushButton::clicked, this, [this] { retry(); });
  // The callback goes through a guarded pointer, so a change reported after the widget is gone
  // does nothing.
  QPointer<ConnectionStatusIndicator> self(this);
  model_->onChanged = [self] {
    if (self) {
      self->refresh();
    }
  };
  core::theme::onThemeChange(this, [this] { refresh(); });
  // The texts are read again in the indicator's scope and after every language change.
  core::i18n::followTexts(this, [this](const std::optional<core::i18n::I18nService>&) { refresh(); });
}

void ConnectionStatusIndicator::setState(const core::connection::NodeAgentConnectionState& state) {
  // The model says whether anything changed; an equal state causes neither a redraw nor an
  // announcement. refresh() has to come before the event, since it sets the accessible name that
  // the event tells screen readers to read.
  if (model_->setState(state)) {
    refresh();
    if (model_->announcesChanges()) {
      QAccessibleEvent event(this, QAccessible::NameChanged);
      QAccessible::updateAccessibility(&event);
    }
  }
}

void ConnectionStatusIndicator::setExtended(bool extended) {
  if (extended_ != extended) {
    extended_ = extended;
    refresh();
  }
}

QString ConnectionStatusIndicator::label() const {
  const auto p = presentationOf(model_->phase());
  return core::i18n::tr(this, p.labelKey, p.fallback);
}

// Gives the button of the current form, or null when no retry is offered. The button may be
// disabled, as it is while a retry runs.
QWidget* ConnectionStatusIndicator::retryControl() const {
  if (!model_->retryAvailable()) {
    return nullptr;
  }
  return extended_ ? static_cast<QWidget*>(retryText_) : static_cast<QWidget*>(retryIcon_);
}

void ConnectionStatusIndicator::refresh() {
  const auto p = presentationOf(model_->phase());
  const QColor color = statusColor(this, p.color);
  const QString text = label();
  const bool retryShown = model_->retryAvailable();
  const bool retrying = model_->isRetrying();

  auto* row = static_cast<QHBoxLayout*>(layout());
  row->setContentsMargins(extended_ ? 10 : 0, extended_ ? 2 : 0, extended_ ? 4 : 0, extended_ ? 2 : 0);
  core::theme::MaterialIcons::setOn(icon_, p.icon, kIconSize, color);
  // In the bare form the retry button carries the phase icon itself, so the label hides to avoid
  // showing it twice. Bare with retry shows the button alone, bare without retry the icon alone,
  // and the pill always the icon.
  icon_->setVisible(extended_ || !retryShown);
  core::widgets::setPlainToolTip(icon_, extended_ ? QString() : text);
  text_->setText(text);
  text_->setVisible(extended_);
  // A phase change may alter only the colour, which setText() does not see, so the repaint is
  // asked for explicitly.
  text_->update();

  const QString retryLabel = core::i18n::tr(this, QStringLiteral("status_bar.retry_connection"), QStringLiteral("Retry"));
  retryIcon_->setVisible(!extended_ && retryShown);
  retryIcon_->setIcon(core::theme::MaterialIcons::icon(p.icon, color, kIconSize));
  retryIcon_->setToolTip(retryLabel);
  retryIcon_->setAccessibleName(retryLabel);
  retryIcon_->setEnabled(!retrying);

  retryText_->setVisible(extended_ && retryShown);
  retryText_->setText(retrying ? core::i18n::tr(this, QStringLiteral("status_bar.retrying_connection"),
                                                QStringLiteral("Retrying"))
                               : retryLabel);
  retryText_->setEnabled(!retrying);

  setAccessibleName(core::i18n::tr(this, QStringLiteral("status_bar.connection_status"),
                                   QStringLiteral("Connection status: {status}"), {{QStringLiteral("status"), text}}));
  setProperty("liveRegion", model_->announcesChanges());
  setSizePolicy(extended_ ? QSizePolicy::Preferred : QSizePolicy::Fixed, QSizePolicy::Fixed);
  update();
}

void ConnectionStatusIndicator::retry() {
  // Stops a second retry from starting while one runs, or after the state has moved on since the
  // button was shown.
  if (model_->isRetrying() || !model_->retryAvailable()) {
    return;
  }
  // The lambda captures nothing because it is gone when this statement ends, while its parameters
  // live on in the coroutine's frame. Nobody awaits the task, so an exception has to be caught
  // inside it.
  [](QPointer<ConnectionStatusIndicator> self, ConnectionIndicatorModel* model) -> QCoro::Task<> {
    try {
      co_await model->retry();
    } catch (...) {
      // The connector reports its own failure through its state; the control is usable again.
    }
    Q_UNUSED(self);
  }(QPointer<ConnectionStatusIndicator>(this), model_.get());
}

void ConnectionStatusIndicator::paintEvent(QPaintEvent*) {
  // The bare form has no background; only the pill is painted here, beneath the child widgets.
  if (!extended_) {
    return;
  }
  const QColor color = statusColor(this, presentationOf(model_->phase()).color);
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  QColor fill = color;
  fill.setAlphaF(0.10);
  QColor border = color;
  border.setAlphaF(0.20);
  painter.setPen(QPen(border, 1));
  painter.setBrush(fill);
  // A pen one pixel wide is centred on its path, so the half-pixel inset keeps the border sharp
  // and within the widget. At 26 pixels high the outline is 25 high, and a radius of 12.5 makes
  // the ends half circles.
  const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  painter.drawRoundedRect(r, r.height() / 2, r.height() / 2);
}

}  // namespace features::shell
