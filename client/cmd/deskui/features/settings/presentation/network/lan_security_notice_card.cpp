/*
 * Shows one notice as a card whose title, icon, colours and button follow from a single tone. The
 * constructor builds the widgets empty and then calls setNotice, which derives the tone from the
 * notice and the password state, fills in the texts, shows or hides the button and ends in
 * applyTone. applyTone reads the stored tone_ and repaints, so a theme change can call it alone
 * without the notice being passed again. tone_ must therefore be set before applyTone runs.
 */
#include "features/settings/presentation/network/lan_security_notice_card.h"

#include "core/theme/app_style.h"
#include "core/theme/material_icons.h"
#include "core/theme/spacing.h"
#include "core/theme/theme_context.h"
#include "core/widgets/plain_text.h"
#include "features/settings/presentation/network/network_visuals.h"
#include "features/settings/presentation/settings_text.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

using core::theme::Insets;
using core::theme::Spacing;

namespace features::settings {

namespace {

using core::theme::ThemeContextX;
using core::theme::toQColor;
using lan_sharing::LanSecurityTone;

struct ToneColours final {
  QColor fill;
  QColor border;
  QColor accent;
};

// Informational leaves the switch and shares the final return, so a value outside the enum gets
// the info colours too. With no default label, compilers can warn when a new tone is not handled
// here.
ToneColours toneColours(const QWidget* w, LanSecurityTone tone) {
  const auto& s = ThemeContextX::statusVisual(w);
  switch (tone) {
    case LanSecurityTone::warning:
      return {toQColor(s.warningBackground), toQColor(s.warningBorder), toQColor(s.warning)};
    case LanSecurityTone::secure:
      return {toQColor(s.successBackground), toQColor(s.successBorder), toQColor(s.success)};
    case LanSecurityTone::informational:
      break;
  }
  return {toQColor(s.infoBackground), toQColor(s.infoBorder), toQColor(s.info)};
}

// Pairs with toneColours: a new tone needs a case in both, or it falls back to the info look.
QString toneIcon(LanSecurityTone tone) {
  switch (tone) {
    case LanSecurityTone::warning:
      return QStringLiteral("warning");
    case LanSecurityTone::secure:
      return QStringLiteral("shield");
    case LanSecurityTone::informational:
      break;
  }
  return QStringLiteral("info_outline");
}

}  // namespace

LanSecurityNoticeCard::LanSecurityNoticeCard(const QString& notice, bool hasPassword, std::function<void()> onSetPassword,
                                             QWidget* parent)
    : QWidget(parent) {
  setObjectName(QStringLiteral("lan_security_notice"));
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(Insets::symmetric(Spacing::xl, Spacing::md));
  card_ = new QFrame(this);
  card_->setObjectName(QStringLiteral("lan_security_notice_card"));
  card_->setAttribute(Qt::WA_StyledBackground);
  outer->addWidget(card_);
  auto* row = new QHBoxLayout(card_);
  row->setContentsMargins(Insets::symmetric(Spacing::lgPlus, Spacing::lg));
  row->setSpacing(Spacing::lg);
  icon_ = new QLabel(card_);
  // Matches the 24 pixel pixmap that applyTone draws, so the text column does not shift when the
  // icon changes.
  icon_->setFixedSize(24, 24);
  row->addWidget(icon_, 0, Qt::AlignTop);
  auto* column = new QVBoxLayout;
  column->setSpacing(Spacing::xs);
  title_ = core::widgets::plainLabel(QString(), card_);
  title_->setObjectName(QStringLiteral("lan_security_notice_title"));
  core::theme::setTextRole(title_, core::theme::TextRole::titleSmall);
  column->addWidget(title_);
  text_ = core::widgets::plainLabel(QString(), card_);
  text_->setObjectName(QStringLiteral("lan_security_notice_text"));
  text_->setWordWrap(true);
  text_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  core::theme::setTextRole(text_, core::theme::TextRole::bodyMedium);
  column->addWidget(text_);
  // A widget instead of layout spacing, because a hidden widget takes no room: the gap can
  // disappear together with the button.
  buttonGap_ = new QWidget(card_);
  buttonGap_->setFixedHeight(8);  // with the column's spacing, 12 below the text
  column->addWidget(buttonGap_);
  setPassword_ = new QPushButton(card_);
  setPassword_->setObjectName(QStringLiteral("lan_security_set_password"));
  setPassword_->setProperty("variant", QStringLiteral("tonal"));
  setPassword_->setAutoDefault(false);
  setPassword_->setCursor(Qt::PointingHandCursor);
  setPassword_->setEnabled(static_cast<bool>(onSetPassword));
  // Connected only when there is an action, since calling an empty std::function throws.
  if (onSetPassword) connect(setPassword_, &QPushButton::clicked, this, onSetPassword);
  column->addWidget(setPassword_, 0, Qt::AlignLeft);
  row->addLayout(column, 1);
  core::theme::onThemeChange(this, [this] { applyTone(); });
  // Comes last because it writes to the title, text, gap and button, which must all exist by then.
  setNotice(notice, hasPassword);
}

// Can be called repeatedly. It changes the button's visibility but not its enabled state, so a
// card built without an action keeps a disabled button in the warning tone.
void LanSecurityNoticeCard::setNotice(const QString& notice, bool hasPassword) {
  tone_ = lan_sharing::lanSecurityTone(notice, hasPassword);
  core::widgets::setPlainText(text_, notice);
  switch (tone_) {
    case LanSecurityTone::warning:
      core::widgets::setPlainText(title_, settings::tr(this, "lan.security_warning", "安全警告"));
      break;
    case LanSecurityTone::secure:
      core::widgets::setPlainText(title_, settings::tr(this, "lan.security_status", "安全状态"));
      break;
    case LanSecurityTone::informational:
      core::widgets::setPlainText(title_, settings::tr(this, "lan.tip", "提示"));
      break;
  }
  setPassword_->setText(settings::tr(this, "lan.set_password_now", "立即设置密码"));
  const bool warning = tone_ == LanSecurityTone::warning;
  // The gap and the button are switched together, so the secure and informational cards end right
  // below the text.
  buttonGap_->setVisible(warning);
  setPassword_->setVisible(warning);
  applyTone();
}

// The colours are written into style sheets and pixmaps as fixed values, so everything is rebuilt
// on each tone or theme change.
void LanSecurityNoticeCard::applyTone() {
  const auto colours = toneColours(this, tone_);
  // The selector names the card because QLabel is itself a QFrame: a bare QFrame rule would also
  // put the border around the labels inside. It must match the object name set in the constructor.
  // HexArgb keeps transparency, so half-transparent red becomes #80ff0000, where the default
  // format would drop the alpha.
  card_->setStyleSheet(QStringLiteral("QFrame#lan_security_notice_card { background: %1; border: 1.5px solid %2; "
                                      "border-radius: 12px; }")
                           .arg(colours.fill.name(QColor::HexArgb), colours.border.name(QColor::HexArgb)));
  icon_->setPixmap(core::theme::MaterialIcons::pixmap(toneIcon(tone_), 24, colours.accent, devicePixelRatioF()));
  title_->setStyleSheet(QStringLiteral("color: %1; font-weight: 700;").arg(colours.accent.name(QColor::HexArgb)));
  text_->setStyleSheet(
      QStringLiteral("color: %1;").arg(toQColor(ThemeContextX::scheme(this).onSurface).name(QColor::HexArgb)));
  // Taken from the warning colours whatever the tone, as the button is visible only in the warning
  // tone.
  const QColor onAccent = toQColor(ThemeContextX::statusVisual(this).warningText);
  setPassword_->setIcon(core::theme::MaterialIcons::icon(QStringLiteral("lock"), onAccent, 18));
  setPassword_->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; }")
                                  .arg(colours.accent.name(QColor::HexArgb), onAccent.name(QColor::HexArgb)));
}

}  // namespace features::settings
