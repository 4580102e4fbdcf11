#include "features/profile/presentation/voice_section_card.h"

#include "core/feedback/app_feedback.h"
#include "core/state/container.h"
#include "core/theme/app_style.h"
#include "core/theme/material_icons.h"
#include "core/theme/spacing.h"
#include "core/theme/theme_context.h"
#include "core/widgets/accessible_role.h"
#include "core/widgets/plain_text.h"
#include "features/account/identity/domain/voice_identity_page_controller.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QResizeEvent>
#include <QToolButton>

using core::theme::Insets;
using core::theme::Spacing;

namespace features::identity {

void reportVoiceOutcome(const QWidget* context, core::state::ProviderContainer& container, const std::exception_ptr& failure,
                        const QString& failedKey, const QString& doneKey) {
  auto& feedback = container.read(core::feedback::appFeedbackProvider.notifier());
  if (failure) {
    feedback.error(core::i18n::tr(context, isVoiceIdentityBusy(failure) ? QStringLiteral("settings.voice_guest.busy") : failedKey));
  } else {
    feedback.success(core::i18n::tr(context, doneKey));
  }
}

namespace {

using core::theme::ThemeContextX;
using core::theme::toQColor;

constexpr int kCompactWidth = 600;

QColor colourOf(const QWidget* widget, const QString& role) {
  const auto& scheme = ThemeContextX::scheme(widget);
  if (role == QLatin1String("onPrimary")) {
    return toQColor(scheme.onPrimary);
  }
  if (role == QLatin1String("error")) {
    return toQColor(scheme.error);
  }
  if (role == QLatin1String("onError")) {
    return toQColor(scheme.onError);
  }
  if (role == QLatin1String("onSurfaceVariant")) {
    return toQColor(scheme.onSurfaceVariant);
  }
  return toQColor(scheme.primary);
}

}  // namespace

QString voiceText(const std::optional<core::i18n::I18nService>& table, const QString& key,
                  const core::i18n::I18nArgs& args) {
  return core::i18n::tr(table, key, std::nullopt, args);
}

QPushButton* voiceIconButton(QWidget* parent, const QString& icon, const QString& variant, const QString& colour) {
  auto* button = new QPushButton(parent);
  if (!variant.isEmpty()) {
    button->setProperty("variant", variant);
  }
  button->setCursor(Qt::PointingHandCursor);
  core::theme::onThemeChange(button, [button, icon, colour] {
    button->setIcon(core::theme::MaterialIcons::icon(icon, colourOf(button, colour), 18));
  });
  return button;
}

QToolButton* voiceToolButton(QWidget* parent, const QString& icon, const QString& colour) {
  auto* button = new QToolButton(parent);
  button->setProperty("variant", QStringLiteral("icon"));
  button->setCursor(Qt::PointingHandCursor);
  button->setIconSize(QSize(22, 22));
  core::theme::onThemeChange(button, [button, icon, colour] {
    button->setIcon(core::theme::MaterialIcons::icon(icon, colourOf(button, colour), 22));
  });
  return button;
}

QLabel* voiceIconLabel(QWidget* parent, const QString& icon, int size, const QString& colour) {
  auto* label = new QLabel(parent);
  label->setAccessibleName(QString());
  core::theme::onThemeChange(label, [label, icon, size, colour] {
    core::theme::MaterialIcons::setOn(label, icon, size, colourOf(label, colour));
  });
  return label;
}

QLabel* voiceBodyText(QWidget* parent, const QString& text) {
  auto* label = core::widgets::plainLabel(text, parent);
  label->setWordWrap(true);
  label->setTextInteractionFlags(Qt::TextSelectableByMouse);
  return label;
}

VoiceSectionCard::VoiceSectionCard(const QString& title, const QString& icon, QWidget* parent) : QFrame(parent) {
  setProperty("surface", QStringLiteral("card"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(Insets::all(Spacing::xl));
  column->setSpacing(Spacing::lg);
  headingRow_ = new QBoxLayout(QBoxLayout::LeftToRight);
  headingRow_->setSpacing(Spacing::md);
  auto* heading = new QHBoxLayout();
  heading->setSpacing(Spacing::md);
  heading->addWidget(voiceIconLabel(this, icon), 0, Qt::AlignTop);
  title_ = core::widgets::plainLabel(title, this);
  title_->setWordWrap(true);
  core::theme::setTextRole(title_, core::theme::TextRole::titleMedium);
  core::widgets::setAccessibleRole(title_, QAccessible::Heading);
  heading->addWidget(title_, 1, Qt::AlignTop);
  headingRow_->addLayout(heading, 1);
  column->addLayout(headingRow_);
  body_ = new QVBoxLayout();
  body_->setSpacing(Spacing::md);
  column->addLayout(body_);
}

void VoiceSectionCard::setAction(QPushButton* action) {
  action_ = action;
  action_->setParent(this);
  headingRow_->addWidget(action_, 0, Qt::AlignTop);
  placeAction();
}

bool VoiceSectionCard::stacked() const { return headingRow_->direction() == QBoxLayout::TopToBottom; }

void VoiceSectionCard::resizeEvent(QResizeEvent* event) {
  QFrame::resizeEvent(event);
  placeAction();
}

void VoiceSectionCard::placeAction() {
  // The width that counts is the window's, as for every compact layout.
  const int width = window() != nullptr ? window()->width() : this->width();
  const bool compact = action_ != nullptr && width < kCompactWidth;
  headingRow_->setDirection(compact ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
  if (action_ != nullptr) {
    headingRow_->setAlignment(action_, compact ? (Qt::AlignLeft | Qt::AlignTop) : (Qt::AlignRight | Qt::AlignTop));
  }
}

}  // namespace features::identity
