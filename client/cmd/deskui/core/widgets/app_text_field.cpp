#include "core/widgets/app_text_field.h"

#include "core/theme/app_style.h"
#include "core/theme/material_icons.h"
#include "core/theme/spacing.h"
#include "core/theme/theme_context.h"
#include "core/widgets/plain_text.h"

#include <QAction>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

using core::theme::Insets;
using core::theme::Spacing;

namespace core::widgets {

namespace {

constexpr QChar kBullet(0x2022);
constexpr int kLeadingIconSize = 20;

}  // namespace

AppTextField::AppTextField(QWidget* parent) : QWidget(parent) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(Insets::none);
  column->setSpacing(Spacing::xs);
  caption_ = new QLabel(this);
  caption_->setProperty("tone", QStringLiteral("variant"));
  theme::setTextRole(caption_, theme::TextRole::labelLarge);
  column->addWidget(caption_);
  edit_ = new QLineEdit(this);
  edit_->setMinimumHeight(38);
  column->addWidget(edit_);
  auto* below = new QHBoxLayout();
  below->setContentsMargins(Insets::none);
  supporting_ = new QLabel(this);
  supporting_->setProperty("tone", QStringLiteral("muted"));
  supporting_->setWordWrap(true);
  theme::setTextRole(supporting_, theme::TextRole::bodySmall);
  supporting_->hide();
  counter_ = new QLabel(this);
  counter_->setProperty("tone", QStringLiteral("muted"));
  theme::setTextRole(counter_, theme::TextRole::bodySmall);
  counter_->hide();
  below->addWidget(supporting_, 1);
  below->addWidget(counter_, 0, Qt::AlignRight | Qt::AlignTop);
  column->addLayout(below);
  caption_->setBuddy(edit_);

  connect(edit_, &QLineEdit::textEdited, this, &AppTextField::textEdited);
  connect(edit_, &QLineEdit::returnPressed, this, &AppTextField::returnPressed);
  connect(edit_, &QLineEdit::textChanged, this, [this] { updateCounter(); });
  theme::onThemeChange(this, [this] { applyTheme(); });
}

QString AppTextField::text() const { return edit_->text(); }
void AppTextField::setText(const QString& text) { edit_->setText(text); }
void AppTextField::clear() { edit_->clear(); }

void AppTextField::setLabel(const QString& label) {
  setPlainText(caption_, escapeMnemonics(label));
  edit_->setAccessibleName(label);
}

QString AppTextField::label() const { return caption_->text(); }

void AppTextField::setCaptionVisible(bool visible) { caption_->setVisible(visible); }

void AppTextField::setPlaceholder(const QString& placeholder) { edit_->setPlaceholderText(placeholder); }

void AppTextField::setLeadingIcon(const QString& materialIcon) {
  icon_ = materialIcon;
  if (leadingIcon_ == nullptr) {
    // A picture inside the field, not a button of its own: the field already carries the name.
    leadingIcon_ = new QLabel(edit_);
    leadingIcon_->setObjectName(QStringLiteral("app_text_field_leading_icon"));
    leadingIcon_->setAttribute(Qt::WA_TransparentForMouseEvents);
    leadingIcon_->setFixedSize(kLeadingIconSize, kLeadingIconSize);
    edit_->installEventFilter(this);
    placeLeadingIcon();
  }
  applyTheme();
}

bool AppTextField::eventFilter(QObject* watched, QEvent* event) {
  if (watched == edit_ && (event->type() == QEvent::Resize || event->type() == QEvent::StyleChange ||
                           event->type() == QEvent::LayoutDirectionChange)) {
    placeLeadingIcon();
  }
  return QWidget::eventFilter(watched, event);
}

void AppTextField::placeLeadingIcon() {
  if (leadingIcon_ == nullptr) {
    return;
  }
  // The text starts after the icon; the icon sits in the field's own start padding.
  QStyleOptionFrame option;
  option.initFrom(edit_);
  const QRect contents = edit_->style()->subElementRect(QStyle::SE_LineEditContents, &option, edit_);
  const int start = std::max(4, contents.left());
  edit_->setTextMargins(kLeadingIconSize + 8, 0, 0, 0);
  leadingIcon_->move(start, (edit_->height() - kLeadingIconSize) / 2);
}

void AppTextField::setKey(const QString& key) { edit_->setObjectName(key); }

void AppTextField::setSupportingText(const QString& text) {
  setPlainText(supporting_, text);
  supporting_->setVisible(!text.isEmpty());
}

void AppTextField::setMaxLength(int length, bool showCounter) {
  edit_->setMaxLength(length);
  counter_->setVisible(showCounter);
  updateCounter();
}

void AppTextField::setSecret(bool withToggle, const QString& toggleTip) {
  edit_->setEchoMode(QLineEdit::Password);
  edit_->setInputMethodHints(Qt::ImhHiddenText | Qt::ImhSensitiveData | Qt::ImhNoPredictiveText |
                             Qt::ImhNoAutoUppercase);
  // The hiding character of the style is replaced by the bullet of the forms.
  edit_->setStyleSheet(QStringLiteral("lineedit-password-character: %1;").arg(kBullet.unicode()));
  toggleTip_ = toggleTip;
  if (withToggle && toggle_ == nullptr) {
    toggle_ = edit_->addAction(QIcon(), QLineEdit::TrailingPosition);
    toggle_->setToolTip(plainToolTip(toggleTip));
    toggle_->setText(escapeMnemonics(toggleTip));
    connect(toggle_, &QAction::triggered, this, [this] { setTextHidden(!isTextHidden()); });
    // The field's own buttons take no focus; this one is reached with Tab and pressed with Space.
    for (auto* button : edit_->findChildren<QToolButton*>()) {
      if (button->defaultAction() == toggle_) {
        button->setFocusPolicy(Qt::TabFocus);
        button->setObjectName(QStringLiteral("app_text_field_visibility_toggle"));
      }
    }
  }
  applyTheme();
}

bool AppTextField::isTextHidden() const { return edit_->echoMode() == QLineEdit::Password; }

void AppTextField::setTextHidden(bool hidden) {
  edit_->setEchoMode(hidden ? QLineEdit::Password : QLineEdit::Normal);
  applyTheme();
}

void AppTextField::setNoSuggestions() {
  edit_->setInputMethodHints(edit_->inputMethodHints() | Qt::ImhNoPredictiveText | Qt::ImhNoAutoUppercase |
                             Qt::ImhSensitiveData);
}

void AppTextField::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() == QEvent::EnabledChange) {
    applyTheme();
  }
}

void AppTextField::applyTheme() {
  const auto& scheme = theme::ThemeContextX::scheme(this);
  QColor iconColor = theme::toQColor(scheme.onSurfaceVariant);
  if (!isEnabled()) {
    iconColor.setAlphaF(0.38);
  }
  if (leadingIcon_ != nullptr) {
    leadingIcon_->setPixmap(theme::MaterialIcons::icon(icon_, iconColor, kLeadingIconSize)
                                .pixmap(kLeadingIconSize, kLeadingIconSize, isEnabled() ? QIcon::Normal : QIcon::Disabled));
  }
  if (toggle_ != nullptr) {
    // A crossed-out eye while hidden, an open one while shown.
    toggle_->setIcon(theme::MaterialIcons::icon(isTextHidden() ? QStringLiteral("visibility_off")
                                                           : QStringLiteral("visibility"),
                                                iconColor, 20));
  }
}

void AppTextField::updateCounter() {
  if (!counter_->isHidden()) {
    setPlainText(counter_, QStringLiteral("%1/%2").arg(edit_->text().size()).arg(edit_->maxLength()));
  }
}

}  // namespace core::widgets
