/*
 * Draws the profile card from one snapshot of the sign-in status: a letter disc, a name line, an
 * e-mail line and two figures about certificates. The free functions work out the shown name, its
 * avatar letter and the date text, and setStatus passes their results to the child widgets.
 * setStatus also keeps its three inputs, because a theme change replays them to rebuild the
 * colours written into the figures' style sheets. Whether the figures show depends on the card's
 * width alone and is decided anew on each resize.
 */
#include "features/profile/presentation/profile_header.h"

#include "core/i18n/i18n_providers.h"
#include "core/layout/app_layout_constraints.h"
#include "core/theme/app_style.h"
#include "core/theme/material_icons.h"
#include "core/theme/spacing.h"
#include "core/theme/theme_context.h"
#include "core/widgets/elided_text.h"
#include "core/widgets/plain_text.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QResizeEvent>
#include <QTextBoundaryFinder>
#include <QVBoxLayout>

using core::theme::Insets;
using core::theme::Spacing;

namespace features::identity {

using core::theme::ThemeContextX;
using core::theme::cssColor;
using core::theme::toQColor;

QString profileShownName(const auth::AuthStatus& status, const std::optional<core::i18n::I18nService>& table) {
  if (!status.displayName.isEmpty()) {
    return status.displayName;
  }
  if (!status.email.isEmpty()) {
    return status.email;
  }
  return core::i18n::tr(table, QStringLiteral("auth.profile_header.guest"), QStringLiteral("Guest"));
}

// Cuts at the first grapheme boundary, not after one QChar, so a letter with a combining accent or
// an emoji made of two code units stays whole. An empty name has no boundary past 0 and gives an
// empty letter.
QString profileAvatarLetter(const QString& shownName) {
  QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, shownName);
  const qsizetype end = graphemes.toNextBoundary();
  return end > 0 ? shownName.left(end).toUpper() : QString();
}

// Uses the date as the QDateTime itself expresses it, with no time zone conversion. An invalid
// time has year, month and day 0 and would come out as "0-00-00", so setStatus calls this only
// when there is an expiry.
QString profileHeaderDate(const QDateTime& time) {
  const QDate date = time.date();
  return QStringLiteral("%1-%2-%3").arg(date.year()).arg(date.month(), 2, 10, QLatin1Char('0')).arg(date.day(), 2, 10,
                                                                                                    QLatin1Char('0'));
}

// A primary disc with the avatar letter.
class ProfileHeader::Avatar final : public QWidget {
 public:
  // The square size is what makes the ellipse in paintEvent a circle.
  explicit Avatar(QWidget* parent) : QWidget(parent) { setFixedSize(64, 64); }
  void setLetter(const QString& letter) {
    letter_ = letter;
    update();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const auto& scheme = ThemeContextX::scheme(this);
    p.setPen(Qt::NoPen);
    p.setBrush(toQColor(scheme.primary));
    p.drawEllipse(QRectF(rect()));
    QFont f = font();
    f.setBold(true);
    f.setPixelSize(26);
    p.setFont(f);
    // The pen has to be set again here: QPainter draws no text while the pen is Qt::NoPen, which
    // the disc needed to have no outline.
    p.setPen(toQColor(scheme.onPrimary));
    p.drawText(rect(), Qt::AlignCenter, letter_);
  }

 private:
  QString letter_;
};

// One figure: icon, value and label on a box tinted with its colour.
class ProfileHeader::Metric final : public QFrame {
 public:
  explicit Metric(QWidget* parent, QString name) : QFrame(parent) {
    // The object name is also the selector in the style sheet that set() builds, so it must be
    // there before set() runs and must be usable as a style sheet id.
    setObjectName(name);
    setFixedWidth(132);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(Insets::symmetric(Spacing::lgPlus, Spacing::mdPlus));
    column->setSpacing(Spacing::xxs);
    icon_ = new QLabel(this);
    value_ = new QLabel(this);
    core::theme::setTextRole(value_, core::theme::TextRole::titleMedium);
    // The font is copied after the text role is set, so that bold is added to whatever font the
    // role leaves on the label.
    QFont bold = value_->font();
    bold.setBold(true);
    value_->setFont(bold);
    label_ = new QLabel(this);
    label_->setProperty("tone", QStringLiteral("secondary"));
    core::theme::setTextRole(label_, core::theme::TextRole::bodySmall);
    column->addWidget(icon_);
    column->addWidget(value_);
    column->addWidget(label_);
  }
  // Shortens both texts to the box and keeps the full ones in the tooltips and in valueText_ and
  // labelText_. The width is fixed at 132, so each text has 132 - 28 = 104 pixels before it is
  // elided.
  void set(const QString& icon, const QString& value, const QString& label, const QColor& colour) {
    const QFontMetrics valueMetrics(value_->font());
    const QFontMetrics labelMetrics(label_->font());
    core::widgets::setPlainText(value_, valueMetrics.elidedText(value, Qt::ElideRight, width() - 28));
    core::widgets::setPlainText(label_, labelMetrics.elidedText(label, Qt::ElideRight, width() - 28));
    core::widgets::setPlainToolTip(value_, value);
    core::widgets::setPlainToolTip(label_, label);
    valueText_ = value;
    labelText_ = label;
    core::theme::MaterialIcons::setOn(icon_, icon, 20, colour);
    value_->setStyleSheet(QStringLiteral("color: %1;").arg(colour.name()));
    QColor tint = colour;
    tint.setAlphaF(0.12);
    // The id selector limits the tint to this frame. QLabel derives from QFrame, so a plain QFrame
    // rule would paint the same box behind the icon, value and label too.
    setStyleSheet(QStringLiteral("QFrame#%1 { background: %2; border-radius: 12px; }")
                      .arg(objectName(), QStringLiteral("rgba(%1,%2,%3,%4)")
                                             .arg(tint.red())
                                             .arg(tint.green())
                                             .arg(tint.blue())
                                             .arg(tint.alphaF(), 0, 'f', 2)));
  }
  // The full texts, before eliding. ProfileHeader's expiryValue and expiryLabel return these, so
  // their results don't depend on the font or the box width.
  QString valueText_;
  QString labelText_;

 private:
  QLabel* icon_ = nullptr;
  QLabel* value_ = nullptr;
  QLabel* label_ = nullptr;
};

ProfileHeader::ProfileHeader(QWidget* parent) : QFrame(parent) {
  setObjectName(QStringLiteral("auth_profile_header"));
  setProperty("surface", QStringLiteral("card"));
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(20, 18, 20, 18);
  row->setSpacing(Spacing::xl);
  avatar_ = new Avatar(this);
  row->addWidget(avatar_);
  auto* texts = new QVBoxLayout();
  texts->setSpacing(Spacing::xs);
  name_ = new core::widgets::ElidedText(QString(), this);
  name_->setObjectName(QStringLiteral("auth_profile_header_name"));
  name_->setTextRole(core::theme::TextRole::titleLarge);
  name_->setMaxLines(1);
  email_ = new core::widgets::ElidedText(QString(), this);
  email_->setObjectName(QStringLiteral("auth_profile_header_email"));
  email_->setTextRole(core::theme::TextRole::bodyMedium);
  email_->setMaxLines(1);
  // The colour is given as a function of the widget, not as a fixed value, so it can be looked up
  // in the theme that applies when it is asked for.
  email_->setColorOf([](const QWidget* w) { return toQColor(ThemeContextX::scheme(w).onSurfaceVariant); });
  texts->addStretch(1);
  texts->addWidget(name_);
  texts->addWidget(email_);
  texts->addStretch(1);
  row->addLayout(texts, 1);
  figures_ = new QWidget(this);
  auto* figures = new QHBoxLayout(figures_);
  figures->setContentsMargins(Insets::none);
  figures->setSpacing(Spacing::lg);
  certificates_ = new Metric(figures_, QStringLiteral("auth_profile_metric_certificates"));
  expiry_ = new Metric(figures_, QStringLiteral("auth_profile_metric_expiry"));
  figures->addWidget(certificates_);
  figures->addWidget(expiry_);
  row->addWidget(figures_);
  // Starts hidden; the first resizeEvent decides from the real width.
  figures_->hide();
  // The avatar reads the theme each time it paints, but the metrics hold colours as style sheet
  // text, so the last status is applied again to rewrite them.
  core::theme::onThemeChange(this, [this] { setStatus(status_, now_, table_); });
}

void ProfileHeader::setStatus(const auth::AuthStatus& status, const QDateTime& now,
                              const std::optional<core::i18n::I18nService>& table) {
  // On a theme change the arguments are references to these same members, so the assignments are
  // then self-assignments and must leave the values intact.
  status_ = status;
  now_ = now;
  table_ = table;
  const auto t = [&table](const char* key, const char* fallback) {
    // The fallbacks hold Chinese text and are decoded as UTF-8; the keys are plain ASCII, for
    // which Latin-1 is enough.
    return core::i18n::tr(table, QString::fromLatin1(key), QString::fromUtf8(fallback));
  };
  // With no name, e-mail or translation, this gives "Guest", the letter "G" and the not-logged-in
  // text on the second line.
  const QString shown = profileShownName(status, table);
  letter_ = profileAvatarLetter(shown);
  avatar_->setLetter(letter_);
  name_->setText(shown);
  email_->setText(status.email.isEmpty() ? t("auth.not_logged_in", "未登录") : status.email);
  expiringSoon_ = status.certExpiringSoon(now);
  const auto& visual = ThemeContextX::statusVisual(this);
  certificates_->set(QStringLiteral("verified"), QString::number(status.validCertCount),
                     t("auth.profile_header.valid_certificates", "有效证书"), toQColor(visual.success));
  // The large value is the state word and the small label below it is the date. Without a nearest
  // expiry the label falls back to a fixed caption, which also keeps the empty optional from being
  // dereferenced.
  expiry_->set(QStringLiteral("calendar_month"),
               expiringSoon_ ? t("auth.profile_header.expiring_soon", "临近") : t("auth.profile_header.expiry_normal", "正常"),
               status.nearestExpiry ? profileHeaderDate(*status.nearestExpiry) : t("auth.profile_header.nearest_expiry", "最近过期"),
               expiringSoon_ ? toQColor(visual.warning) : toQColor(ThemeContextX::scheme(this).primary));
}

// Asks for the figures' own hidden flag, not isVisible(), which would also be false whenever the
// card or its window is not on screen.
bool ProfileHeader::showsFigures() const { return !figures_->isHidden(); }
QString ProfileHeader::nameText() const { return name_->text(); }
QString ProfileHeader::emailText() const { return email_->text(); }
QString ProfileHeader::expiryValue() const { return expiry_->valueText_; }
QString ProfileHeader::expiryLabel() const { return expiry_->labelText_; }

void ProfileHeader::resizeEvent(QResizeEvent* event) {
  QFrame::resizeEvent(event);
  figures_->setVisible(core::layout::AppBoxConstraintsX::isMediumOrWider(event->size().width()));
}

}  // namespace features::identity
