/*
 * Draws the pill that shows who is signed in and in which space, and builds the popup menu behind
 * it. updateView gathers the watched providers into inputs_, derives state_ from them and
 * refreshes the pill. openMenu turns the entries computed from both into QWidgetActions, each
 * holding a MenuRow with the widgets entryRow and trustBadge lay out. A triggered action passes
 * its value to select, which awaits onUserMenuSelected with the workspace list saved when the menu
 * opened, and logs and reports a failure that escapes it.
 */
#include "features/shell/bars/user_menu_button.h"

#include "core/theme/spacing.h"
#include "core/widgets/accessible_role.h"

#include "core/async/clock.h"
#include "core/debug/mcp_debug_keys.h"
#include "core/feedback/caught_failure.h"
#include "core/i18n/i18n_providers.h"
#include "core/log/log.h"
#include "core/router/navigation_shell.h"
#include "core/router/router.h"
#include "core/services/active_space_providers.h"
#include "core/services/profile_identity_scope.h"
#include "core/theme/app_style.h"
#include "core/theme/material_icons.h"
#include "core/theme/theme_context.h"
#include "core/widgets/elided_text.h"
#include "core/widgets/plain_text.h"
#include "features/account/auth/domain/auth_providers.h"
#include "features/account/auth/domain/authorization_refresh.h"
#include "features/account/identity/domain/profile_space_controller.h"
#include "features/shell/bars/user_menu_actions.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>
#include <QAccessible>
#include <QWidgetAction>

using core::theme::Insets;
using core::theme::Spacing;

namespace features::shell {

using core::theme::ThemeContextX;
using core::theme::toQColor;

namespace {

// Resolves the colour role names that trustIconPresentation returns against the current theme of
// w. A name not listed here gets onSurfaceVariant, the same colour as the role of that name.
QColor roleColor(const QWidget* w, const QString& role) {
  const auto& status = ThemeContextX::statusVisual(w);
  if (role == QLatin1String("success")) return toQColor(status.success);
  if (role == QLatin1String("error")) return toQColor(status.error);
  if (role == QLatin1String("warning")) return toQColor(status.warning);
  if (role == QLatin1String("neutral")) return toQColor(status.neutral);
  if (role == QLatin1String("primary")) return toQColor(ThemeContextX::scheme(w).primary);
  return toQColor(ThemeContextX::scheme(w).onSurfaceVariant);
}

// The tertiary colour (the scheme always has one; secondary would stand in for a missing one).
QColor tertiaryOf(const QWidget* w) { return toQColor(ThemeContextX::scheme(w).tertiary); }

// Turns the entry's hash of arguments into the list tr takes. A QHash has no fixed order, so the
// arguments reach tr in an arbitrary one and are told apart by name.
QString entryText(const std::optional<core::i18n::I18nService>& table, const QString& key,
                  const std::optional<QString>& fallback, const QHash<QString, QString>& args) {
  core::i18n::I18nArgs list;
  for (auto it = args.begin(); it != args.end(); ++it) {
    list.emplace_back(it.key(), it.value());
  }
  return core::i18n::tr(table, key, fallback, list);
}

// A menu line that triggers its action on a click, as plain menu items do.
class MenuRow final : public QWidget {
 public:
  explicit MenuRow(QWidgetAction* action) : action_(action) { setMouseTracking(true); }

 protected:
  // A widget placed in a QWidgetAction gets the mouse events itself, so the row has to close the
  // menu and trigger the action on its own.
  void mouseReleaseEvent(QMouseEvent* event) override {
    // A press that is dragged off the row and released outside it does nothing.
    if (isEnabled() && rect().contains(event->position().toPoint())) {
      // The action is created with the menu as its parent, which is how the row finds the menu.
      // Closing a menu set to delete on close only schedules the deletion, so action_ is still
      // valid for the trigger below.
      if (auto* menu = qobject_cast<QMenu*>(action_->parent())) {
        menu->close();
      }
      action_->trigger();
    }
  }
  void enterEvent(QEnterEvent*) override { hovered_ = true; update(); }
  void leaveEvent(QEvent*) override { hovered_ = false; update(); }
  void paintEvent(QPaintEvent*) override {
    if (!hovered_ || !isEnabled()) {
      return;
    }
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QColor c = toQColor(ThemeContextX::scheme(this).onSurface);
    c.setAlphaF(0.08);
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    // The highlight is inset by 4 pixels at the sides and 1 above and below, so the highlights of
    // neighbouring rows do not touch.
    p.drawRoundedRect(QRectF(rect()).adjusted(4, 1, -4, -1), 8, 8);
  }

 private:
  QWidgetAction* action_;
  bool hovered_ = false;
};

// A small static progress ring for a trust state still loading.
class TrustSpinner final : public QWidget {
 public:
  explicit TrustSpinner(QWidget* parent = nullptr) : QWidget(parent) { setFixedSize(14, 14); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(toQColor(ThemeContextX::scheme(this).primary), 2, Qt::SolidLine, Qt::RoundCap));
    // Qt counts arc angles in sixteenths of a degree, from three o'clock and counter-clockwise.
    // Starting at 90 and sweeping -270 draws clockwise from the top to nine o'clock and leaves the
    // upper left quarter open. The 2 pixel pen reaches from 1 to 13, inside the 14 pixel widget.
    p.drawArc(QRectF(2, 2, 10, 10), 90 * 16, -270 * 16);
  }
};

// An outlined pill whose size is that of what it holds.
class PillButton final : public QPushButton {
 public:
  explicit PillButton(QWidget* parent) : QPushButton(parent) {}
  // QPushButton measures its own text and icon, which the pill does not use; without this and
  // minimumSizeHint the avatar and texts in its layout would not count towards its size.
  [[nodiscard]] QSize sizeHint() const override {
    return layout() != nullptr ? layout()->sizeHint() : QPushButton::sizeHint();
  }
  [[nodiscard]] QSize minimumSizeHint() const override {
    return layout() != nullptr ? layout()->minimumSize() : QPushButton::minimumSizeHint();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const auto& scheme = ThemeContextX::scheme(this);
    // Half a pixel inwards puts the centre of the 1 pixel outline on pixel centres, so it is drawn
    // sharp and is not cut off at the edge.
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    if (underMouse() || isDown()) {
      QColor hover = toQColor(scheme.onSurface);
      hover.setAlphaF(isDown() ? 0.12 : 0.06);
      p.setBrush(hover);
    } else {
      p.setBrush(Qt::NoBrush);
    }
    p.setPen(QPen(toQColor(scheme.outlineVariant), 1));
    // A radius of half the height makes the ends full semicircles at whatever height the layout
    // gives; when width equals height the pill becomes a circle.
    p.drawRoundedRect(r, r.height() / 2, r.height() / 2);
  }
};

}  // namespace

// The initial on a primary circle, ringed in the tertiary colour while a space is active.
class AvatarCircle final : public QWidget {
 public:
  explicit AvatarCircle(QWidget* parent = nullptr) : QWidget(parent) {
    setFixedSize(36, 36);
    // Clicks and hover pass through to the widget underneath, so pressing the avatar presses the
    // pill.
    setAttribute(Qt::WA_TransparentForMouseEvents);
  }
  // Without a fill the disc takes the scheme's primary at paint time and so follows the theme; a
  // given fill stays as it is until the next call.
  void set(const QString& initial, bool ring, std::optional<QColor> fill = std::nullopt) {
    initial_ = initial;
    ring_ = ring;
    fill_ = fill;
    update();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const auto& scheme = ThemeContextX::scheme(this);
    QRectF r(rect());
    // The ring takes its room from the disc, not from the widget. Of 36 pixels the 2 pixel ring
    // covers the outermost two, two more stay free, and the disc shrinks to 28.
    if (ring_) {
      p.setPen(QPen(tertiaryOf(this), 2));
      p.setBrush(Qt::NoBrush);
      p.drawEllipse(r.adjusted(1, 1, -1, -1));
      r = r.adjusted(4, 4, -4, -4);
    }
    p.setPen(Qt::NoPen);
    p.setBrush(fill_.value_or(toQColor(scheme.primary)));
    p.drawEllipse(r);
    QFont f = font();
    f.setBold(true);
    // The initial scales with the disc: 36 * 0.45 gives 16 pixels without the ring, 28 * 0.45
    // gives 12 with it.
    f.setPixelSize(static_cast<int>(r.height() * 0.45));
    p.setFont(f);
    p.setPen(toQColor(scheme.onPrimary));
    p.drawText(r, Qt::AlignCenter, initial_);
  }

 private:
  QString initial_ = QStringLiteral("?");
  bool ring_ = false;
  std::optional<QColor> fill_;
};

// The icon and colour alone do not tell every state apart: unspecified, appOnly and notInstalled
// look the same, as do failed and invalidSpace. The label key makes the difference, and trustBadge
// shows it in the tooltip.
TrustIconPresentation trustIconPresentation(auth::OsTrustStatusKind kind) {
  using K = auth::OsTrustStatusKind;
  switch (kind) {
    case K::unspecified:
      return {QStringLiteral("shield_outlined"), QStringLiteral("onSurfaceVariant"),
              QStringLiteral("settings.os_trust.status.checking")};
    case K::appOnly:
      return {QStringLiteral("shield_outlined"), QStringLiteral("onSurfaceVariant"),
              QStringLiteral("settings.os_trust.status.app_only")};
    case K::notInstalled:
      return {QStringLiteral("shield_outlined"), QStringLiteral("onSurfaceVariant"),
              QStringLiteral("settings.os_trust.status.not_installed")};
    case K::installed:
      return {QStringLiteral("shield"), QStringLiteral("success"), QStringLiteral("settings.os_trust.status.installed")};
    case K::failed:
      return {QStringLiteral("gpp_bad"), QStringLiteral("error"), QStringLiteral("settings.os_trust.status.failed")};
    case K::unsupported:
      return {QStringLiteral("shield_outlined"), QStringLiteral("neutral"),
              QStringLiteral("settings.os_trust.status.unsupported")};
    case K::staleFingerprint:
      return {QStringLiteral("gpp_maybe"), QStringLiteral("warning"),
              QStringLiteral("settings.os_trust.status.stale_fingerprint")};
    case K::invalidSpace:
      return {QStringLiteral("gpp_bad"), QStringLiteral("error"), QStringLiteral("settings.os_trust.status.invalid_space")};
  }
  // Reached only by a value outside the enumerators handled above; it gives empty names.
  return {};
}

UserMenuButton::UserMenuButton(core::router::Router* router, bool compact, QWidget* parent)
    : ConsumerWidget(parent), router_(router), compact_(compact) {
  setObjectName(QStringLiteral("user_menu"));
  setupPill();
}

// Builds the widgets once. What depends on the account, the language or the compact mode is filled
// in by updateView, so nothing here reads state_ except the colour callback, which does so when it
// is called.
void UserMenuButton::setupPill() {
  auto* outer = new QHBoxLayout(this);
  outer->setContentsMargins(Insets::none);
  pill_ = new PillButton(this);
  pill_->setObjectName(QStringLiteral("user_menu_button"));
  // Makes Qt repaint the pill when the pointer enters or leaves. paintEvent reads underMouse, so
  // without that repaint the hover tint could lag behind.
  pill_->setAttribute(Qt::WA_Hover);
  // The pill draws itself; the generated button rules (minimum width, padding) do not apply.
  pill_->setStyleSheet(QStringLiteral("QPushButton{min-width:0;min-height:0;padding:0;border:none;background:transparent;}"));
  pill_->setCursor(Qt::PointingHandCursor);
  pill_->setAutoDefault(false);
  pill_->setFlat(false);
  outer->addWidget(pill_);

  auto* row = new QHBoxLayout(pill_);
  row->setContentsMargins(Spacing::xs, Spacing::xs, Spacing::mdPlus, Spacing::xs);
  row->setSpacing(Spacing::md);
  avatar_ = new AvatarCircle(pill_);
  row->addWidget(avatar_);

  column_ = new QWidget(pill_);
  column_->setAttribute(Qt::WA_TransparentForMouseEvents);
  // Caps the text column, so a long name or space label is elided rather than widening the bar.
  column_->setMaximumWidth(150);
  auto* texts = new QVBoxLayout(column_);
  texts->setContentsMargins(Insets::none);
  texts->setSpacing(Spacing::none);
  texts->setAlignment(Qt::AlignVCenter);
  name_ = new core::widgets::ElidedText(QString(), column_);
  name_->setTextRole(core::theme::TextRole::labelLarge);
  name_->setMaxLines(1);
  name_->setColorOf([](const QWidget* w) { return toQColor(ThemeContextX::scheme(w).onSurface); });
  texts->addWidget(name_);
  spaceLine_ = new QWidget(column_);
  auto* spaceRow = new QHBoxLayout(spaceLine_);
  spaceRow->setContentsMargins(Insets::none);
  spaceRow->setSpacing(3);
  spaceWarning_ = new QLabel(spaceLine_);
  spaceWarning_->setFixedSize(12, 12);
  spaceRow->addWidget(spaceWarning_);
  space_ = new core::widgets::ElidedText(QString(), spaceLine_);
  space_->setTextRole(core::theme::TextRole::labelSmall);
  space_->setMaxLines(1);
  // Near expiry wins over being in a space: when both hold, the line is in the warning colour, not
  // the tertiary one. The callback reads state_ through this, so it follows later updates.
  space_->setColorOf([this](const QWidget* w) {
    if (state_.nearExpiry) return toQColor(ThemeContextX::statusVisual(w).warning);
    if (state_.inSpace) return tertiaryOf(w);
    return toQColor(ThemeContextX::scheme(w).onSurfaceVariant);
  });
  spaceRow->addWidget(space_, 1);
  texts->addWidget(spaceLine_);
  row->addWidget(column_, 1);

  expand_ = new QLabel(pill_);
  expand_->setFixedSize(18, 18);
  expand_->setAttribute(Qt::WA_TransparentForMouseEvents);
  row->addWidget(expand_);

  connect(pill_, &QPushButton::clicked, this, [this] { openMenu(); });
  // These two icons get their picture only here, in colours taken from the theme, so they have to
  // be set again when it changes.
  core::theme::onThemeChange(this, [this] {
    core::theme::MaterialIcons::setOn(expand_, QStringLiteral("expand_more"), 18,
                                      toQColor(ThemeContextX::scheme(this).onSurfaceVariant));
    core::theme::MaterialIcons::setOn(spaceWarning_, QStringLiteral("warning_amber"), 12,
                                      toQColor(ThemeContextX::statusVisual(this).warning));
  });
}

// An unchanged value causes no update, so this may be called repeatedly, for example on each
// resize. The new mode shows once updateView has run.
void UserMenuButton::setCompact(bool compact) {
  if (compact_ != compact) {
    compact_ = compact;
    scheduleUpdate();
  }
}

void UserMenuButton::updateView() {
  const auto table = watch(core::i18n::effectiveI18nProvider);
  const auto status = watch(auth::authStatusProvider);
  const auto phase = watch(auth::authorizationRefreshProvider);
  const auto scope = watch(core::services::profileIdentityScopeProvider);
  // An account the node agent followed now has not confirmed is shown as neither, and nothing of
  // it (its spaces, their trust) is read for the menu meanwhile.
  const bool checking = watch(auth::accountCheckingProvider);
  const bool signedIn = auth::lastKnownSignedIn(status) && !checking;

  // Starts from empty inputs on each run, so the name, spaces or active space of an earlier
  // account cannot linger after a sign-out or while an account is being checked.
  inputs_ = UserMenuInputs{};
  inputs_.signedIn = signedIn;
  inputs_.checking = checking;
  if (const auto& value = status.valueOrNone(); value && signedIn) {
    inputs_.displayName = value->displayName;
    inputs_.email = value->email;
  }
  inputs_.certificateRefreshRunning = phase == auth::AuthorizationRefreshPhase::running;
  inputs_.hasProfileIdentityScope = scope.has_value();
  trustKey_.reset();
  // The space providers are watched only when signed in. The else branch of this test gives an
  // empty map as loaded data, not as loading, so a badge built then shows no spinner.
  if (signedIn) {
    inputs_.activeSpaceId = watch(features::identity::activeSpaceIdProvider);
    // The public space is the client's own: its name follows the language, whatever the node
    // agent calls it.
    const QString publicLabel = core::i18n::tr(table, QStringLiteral("user_menu.public_space"), QString::fromUtf8("公共空间"));
    for (const auto& item : watch(core::services::workspaceListProvider)) {
      inputs_.workspaces.append(UserMenuWorkspace{item.spaceId, item.spaceId == kPublicSpaceId ? publicLabel : item.label,
                                                  item.isDefault, item.isExpired, item.notAfter});
    }
    QStringList ids;
    for (const auto& w : inputs_.workspaces) {
      ids << w.spaceId;
    }
    // The trust provider is keyed by the ids of the listed spaces, so a changed list is watched
    // under the key built from the new ids. The list must be complete before this point.
    trustKey_ = auth::osTrustStatusMapKey(ids);
    trust_ = watch(auth::osTrustStatusMapProvider(*trustKey_));
  } else {
    trust_ = core::state::AsyncValue<auth::OsTrustStatusMap>::data({});
  }
  // Everything below that edits state_ must stay after this line, because the assignment replaces
  // the whole state.
  state_ = userMenuButtonState(inputs_, core::async::clock().now());
  // The domain's texts have no table; take them from the one in force.
  if (checking) {
    state_.name = core::i18n::tr(table, QStringLiteral("auth.checking_account"), QString::fromUtf8("正在确认账号…"));
  } else if (!signedIn || inputs_.displayName.value_or(QString()).trimmed().isEmpty()) {
    state_.name = core::i18n::tr(table, QStringLiteral("auth.not_logged_in"), QString::fromUtf8("未登录"));
  }
  // While nobody is signed in, or the account is still being checked, each workspace in the state
  // is given the public space's name in the current language.
  if (!signedIn) {
    const QString label = core::i18n::tr(table, QStringLiteral("user_menu.public_space"), QString::fromUtf8("公共空间"));
    for (auto& w : state_.workspaces) {
      w.label = label;
    }
    // Taken again from the list because the loop changed only the list's own items. value(0) gives
    // a default workspace when the list is empty, where indexing would be out of range.
    state_.currentWorkspace = state_.workspaces.value(0);
    state_.spaceLabel = label;
  }

  avatar_->set(state_.initial, state_.inSpace);
  name_->setText(state_.name);
  space_->setText(state_.spaceLabel);
  // A change in near expiry or in being in a space can leave the text as it was and still change
  // its colour, so the repaint is asked for explicitly.
  space_->update();
  spaceWarning_->setVisible(state_.nearExpiry);
  spaceLine_->setVisible(signedIn);
  // Compact mode leaves only the avatar. Hidden widgets take no room in the layout, so the size
  // becomes 4 + 36 + 4 = 44 in both directions with the margins below, and the rounded outline
  // turns into a circle.
  column_->setVisible(!compact_);
  expand_->setVisible(!compact_);
  auto* row = static_cast<QHBoxLayout*>(pill_->layout());
  row->setContentsMargins(4, 4, compact_ ? 4 : 10, 4);
  pill_->setAccessibleName(core::i18n::tr(table, QStringLiteral("user_menu.open_for"), QString::fromUtf8("打开 {name} 的用户菜单"),
                              {{QStringLiteral("name"), state_.name}}));
  pill_->setToolTip(core::i18n::tr(table, QStringLiteral("user_menu.open"), QString::fromUtf8("打开用户菜单")));
  // The pill's size hint comes from its layout, whose contents and margins have just changed. Both
  // the pill and this widget announce it, so the enclosing layouts measure again.
  pill_->updateGeometry();
  updateGeometry();
}

// The clock is read again at each call, whereas state_ was derived with the time of the last
// updateView.
QList<UserMenuEntry> UserMenuButton::menuEntries() const {
  return userMenuEntries(state_, inputs_, core::async::clock().now());
}

// Returns a slot without a parent; the layout it is added to takes it over. The slot has the same
// size in each state, so titles line up whether a spinner or an icon is shown.
QWidget* UserMenuButton::trustBadge(const QString& spaceId, bool enabled) {
  auto* slot = new QWidget();
  slot->setFixedSize(20, 20);
  auto* layout = new QHBoxLayout(slot);
  layout->setContentsMargins(Insets::none);
  // The spinner is for the first load only. During a reload the previous map is still there, and
  // its icons stay instead of flickering.
  if (trust_.isLoading() && !trust_.hasValue()) {
    layout->addWidget(new TrustSpinner(slot), 0, Qt::AlignCenter);
    slot->setObjectName(QStringLiteral("user_menu_trust_loading"));
  } else {
    auth::OsTrustStatusKind kind = auth::OsTrustStatusKind::unspecified;
    QString error;
    // A load that failed with nothing to fall back on marks each space as failed. If an older map
    // exists it is used in spite of the error, and a space missing from the map keeps unspecified,
    // whose label is the checking one.
    if (trust_.hasError() && !trust_.hasValue()) {
      kind = auth::OsTrustStatusKind::failed;
    } else if (const auto& map = trust_.valueOrNone(); map && map->contains(spaceId)) {
      kind = map->value(spaceId).kind;
      error = map->value(spaceId).errorMessage;
    }
    const auto look = trustIconPresentation(kind);
    auto* icon = new QLabel(slot);
    core::theme::MaterialIcons::setOn(icon, look.icon, 16, roleColor(this, look.colorRole));
    const auto table = read(core::i18n::effectiveI18nProvider);
    // The error text replaces the general label only for a failed state, and only when there is
    // one. An error message that comes with another kind is not shown.
    const QString label = kind == auth::OsTrustStatusKind::failed && !error.isEmpty() ? error : core::i18n::tr(table, look.labelKey);
    core::widgets::setPlainToolTip(icon, core::i18n::tr(table, QStringLiteral("user_menu.certificate.system_status"), std::nullopt,
                        {{QStringLiteral("status"), label}}));
    layout->addWidget(icon, 0, Qt::AlignCenter);
    slot->setObjectName(QStringLiteral("user_menu_trust_") + QString::number(static_cast<int>(kind)));
  }
  if (!enabled) {
    auto* effect = new QGraphicsOpacityEffect(slot);
    effect->setOpacity(0.45);
    slot->setGraphicsEffect(effect);
  }
  return slot;
}

// Lays out the content of one entry. The header and the workspace heading return early with their
// own layout; workspaces and actions share the rest. Colours are read while building, so an open
// menu keeps those of the moment it was opened. The returned row has no parent until openMenu adds
// it to its holder.
QWidget* UserMenuButton::entryRow(const UserMenuEntry& entry, const std::optional<core::i18n::I18nService>& table) {
  auto* row = new QWidget();
  auto* layout = new QHBoxLayout(row);
  const QColor errorColor = toQColor(ThemeContextX::statusVisual(this).error);
  const QColor warningColor = toQColor(ThemeContextX::statusVisual(this).warning);
  const QColor primary = toQColor(ThemeContextX::scheme(this).primary);
  const QColor variant = toQColor(ThemeContextX::scheme(this).onSurfaceVariant);
  const QColor onSurface = toQColor(ThemeContextX::scheme(this).onSurface);

  if (entry.kind == UserMenuEntryKind::header) {
    layout->setContentsMargins(Spacing::xl, Spacing::lg, Spacing::xl, Spacing::md);
    layout->setSpacing(Spacing::lg);
    auto* avatar = new AvatarCircle(row);
    // nullopt lets the avatar use the primary colour; without a signed-in account the neutral
    // status colour is passed instead.
    avatar->set(state_.initial, false,
                state_.signedIn ? std::nullopt : std::optional<QColor>(toQColor(ThemeContextX::statusVisual(this).neutral)));
    layout->addWidget(avatar);
    auto* column = new QVBoxLayout();
    column->setSpacing(Spacing::xxs);
    auto* name = core::widgets::plainLabel(state_.name, row);
    QFont bold = name->font();
    bold.setBold(true);
    name->setFont(bold);
    auto* second = core::widgets::plainLabel(state_.signedIn ? entry.subtitleText
                                              : core::i18n::tr(table, QStringLiteral("auth.not_logged_in"), QString::fromUtf8("未登录")),
                              row);
    core::theme::setTextRole(second, core::theme::TextRole::bodySmall);
    second->setStyleSheet(QStringLiteral("color:%1;").arg(variant.name()));
    column->addWidget(name);
    column->addWidget(second);
    layout->addLayout(column, 1);
    row->setObjectName(QStringLiteral("user_menu_header"));
    return row;
  }
  if (entry.kind == UserMenuEntryKind::workspaceHeading) {
    layout->setContentsMargins(Spacing::xl, Spacing::xs, Spacing::xl, Spacing::none);
    layout->setSpacing(Spacing::md);
    auto* icon = new QLabel(row);
    core::theme::MaterialIcons::setOn(icon, entry.icon, 14, variant);
    auto* title = new QLabel(core::i18n::tr(table, entry.titleKey), row);
    core::theme::setTextRole(title, core::theme::TextRole::labelSmall);
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    title->setStyleSheet(QStringLiteral("color:%1;").arg(variant.name()));
    layout->addWidget(icon);
    layout->addWidget(title, 1);
    row->setFixedHeight(28);
    row->setObjectName(QStringLiteral("user_menu_workspaces_heading"));
    return row;
  }

  layout->setContentsMargins(Insets::symmetric(Spacing::xl, Spacing::sm));
  layout->setSpacing(Spacing::lg);
  QColor iconColor = variant;
  QColor titleColor = onSurface;
  QColor subtitleColor = variant;
  bool boldTitle = false;
  if (entry.kind == UserMenuEntryKind::workspace) {
    // The order of the tests is the priority: for the icon, current beats expired, which beats
    // near expiry. A current workspace that has expired gets a primary icon and a bold title, with
    // title and subtitle in the error colour.
    iconColor = entry.current ? primary : entry.expired ? errorColor : entry.nearExpiry ? warningColor : variant;
    titleColor = entry.expired ? errorColor : onSurface;
    subtitleColor = entry.expired ? errorColor : entry.nearExpiry ? warningColor : variant;
    boldTitle = entry.current;
  } else if (entry.value == QStringLiteral("login")) {
    iconColor = titleColor = primary;
  } else if (entry.value == QStringLiteral("logout")) {
    iconColor = titleColor = errorColor;
  }
  auto* icon = new QLabel(row);
  core::theme::MaterialIcons::setOn(icon, entry.icon, 20, iconColor);
  layout->addWidget(icon);
  auto* column = new QVBoxLayout();
  column->setSpacing(1);
  // A ready text, when the entry has one, is shown as it is; otherwise the title key is translated
  // with its fallback and arguments. openMenu makes the same choice for the accessible name, and
  // the two must stay in step.
  auto* title = core::widgets::plainLabel(entry.text.isEmpty() ? entryText(table, entry.titleKey, entry.titleFallback, entry.titleArgs)
                                                : entry.text,
                           row);
  QFont f = title->font();
  f.setBold(boldTitle);
  title->setFont(f);
  title->setStyleSheet(QStringLiteral("color:%1;").arg(titleColor.name()));
  column->addWidget(title);
  if (!entry.subtitleKey.isEmpty()) {
    auto* subtitle = core::widgets::plainLabel(entryText(table, entry.subtitleKey, entry.subtitleFallback, entry.subtitleArgs), row);
    core::theme::setTextRole(subtitle, core::theme::TextRole::bodySmall);
    subtitle->setStyleSheet(QStringLiteral("color:%1;").arg(subtitleColor.name()));
    column->addWidget(subtitle);
  }
  layout->addLayout(column, 1);
  if (entry.kind == UserMenuEntryKind::workspace && entry.showsTrustBadge) {
    // The flag fades the badge of an expired space; it does not change which state the badge
    // shows.
    layout->addWidget(trustBadge(entry.spaceId, !entry.expired));
  }
  if (entry.kind == UserMenuEntryKind::workspace && entry.expired) {
    // The effect covers the row with all its children. It is separate from whether the entry can
    // be chosen, which openMenu decides from entry.enabled.
    auto* effect = new QGraphicsOpacityEffect(row);
    effect->setOpacity(0.5);
    row->setGraphicsEffect(effect);
  }
  // Keeps the menu from becoming narrow with short texts; it also feeds the menu width that
  // openMenu uses for the alignment.
  row->setMinimumWidth(260);
  return row;
}

// Builds a new menu from the current state on each call and returns it, or null while the widget
// has no provider container. popup does not block, so the menu is still open when this returns.
QMenu* UserMenuButton::openMenu() {
  if (scope() == nullptr) {
    return nullptr;
  }
  // An earlier menu is dismissed first, so two popups of the same button are never open together.
  if (menu_) {
    menu_->close();
    menu_->deleteLater();
  }
  const auto table = read(core::i18n::effectiveI18nProvider);
  auto* menu = new QMenu(this);
  menu->setObjectName(QStringLiteral("user_menu_popup"));
  menu->setAttribute(Qt::WA_DeleteOnClose);
  // Remembers the list this menu is built from. updateView may replace state_ while the menu is
  // open, and select still has to resolve the chosen id against what the user saw.
  menuWorkspaces_ = state_.workspaces;
  for (const auto& entry : menuEntries()) {
    if (entry.kind == UserMenuEntryKind::divider) {
      menu->addSeparator();
      continue;
    }
    // The menu as parent does two things: it deletes the action together with the menu, and it is
    // where MenuRow looks for the menu to close.
    auto* action = new QWidgetAction(menu);
    auto* holder = new MenuRow(action);
    // A screen reader meets one menu item named by its title (the subtitle as its description),
    // not the separate labels it is drawn with.
    if (entry.kind == UserMenuEntryKind::header) {
      core::widgets::setAccessibleRole(holder, QAccessible::StaticText);
      holder->setAccessibleName(state_.name);
      holder->setAccessibleDescription(
          state_.signedIn ? entry.subtitleText
                          : core::i18n::tr(table, QStringLiteral("auth.not_logged_in"), QString::fromUtf8("未登录")));
    } else if (entry.kind == UserMenuEntryKind::workspaceHeading) {
      core::widgets::setAccessibleRole(holder, QAccessible::Heading);
      holder->setAccessibleName(core::i18n::tr(table, entry.titleKey));
    } else {
      core::widgets::setAccessibleRole(holder, QAccessible::MenuItem);
      holder->setAccessibleName(entry.text.isEmpty()
                                    ? entryText(table, entry.titleKey, entry.titleFallback, entry.titleArgs)
                                    : entry.text);
      if (!entry.subtitleKey.isEmpty()) {
        holder->setAccessibleDescription(entryText(table, entry.subtitleKey, entry.subtitleFallback, entry.subtitleArgs));
      }
    }
    auto* holderLayout = new QVBoxLayout(holder);
    holderLayout->setContentsMargins(Insets::none);
    holderLayout->addWidget(entryRow(entry, table));
    // The action takes ownership of the holder, and with it of the row inside, so they go away
    // with the menu.
    action->setDefaultWidget(holder);
    // An entry without a value has nothing to run, so its action is disabled even when the entry
    // itself counts as enabled.
    action->setEnabled(entry.enabled && entry.value.has_value());
    // The header and the heading keep their widgets enabled although their actions may not be;
    // otherwise their texts would be drawn greyed out.
    holder->setEnabled(action->isEnabled() || entry.kind == UserMenuEntryKind::header ||
                       entry.kind == UserMenuEntryKind::workspaceHeading);
    if (entry.value) {
      action->setData(*entry.value);
      // Without an automation key the name is made from the value: "logout" gives
      // user_menu_entry_logout.
      holder->setObjectName(entry.automationKey.isEmpty() ? QStringLiteral("user_menu_entry_") + *entry.value
                                                          : entry.automationKey);
      const QString value = *entry.value;
      QPointer<UserMenuButton> self(this);
      // Both ways of choosing end here: the menu triggers the action from the keyboard, and
      // MenuRow does so on a click.
      connect(action, &QAction::triggered, this, [self, value] {
        if (self) {
          self->select(value);
        }
      });
    }
    menu->addAction(action);
  }
  menu_ = menu;
  // Right-aligned under the button, so the menu stays inside the window at the bar's right end.
  const int menuWidth = menu->sizeHint().width();
  // A button 180 pixels wide with a 300 pixel menu gives x = 180 - 300 = -120: the menu starts 120
  // pixels left of the button and both right edges meet.
  menu->popup(mapToGlobal(QPoint(width() - menuWidth, kMenuOffset)));
  return menu;
}

// Runs one chosen value to its end. It can also be called without a menu having been opened. The
// button may be destroyed during the wait, so what is needed is copied into locals first and no
// member is read afterwards.
QCoro::Task<> UserMenuButton::select(const QString& value) {
  auto* container = scope();
  if (container == nullptr) {
    co_return;
  }
  // The router is held by a guarded pointer inside navigate, so a navigation requested after the
  // router is gone does nothing.
  QPointer<core::router::Router> router = router_;
  const UserMenuNavigate navigate = [router](const QString& location) {
    if (router) {
      router->go(location);
    }
  };
  // An empty saved list, as before the first menu, falls back to the spaces of the current state.
  const auto workspaces = menuWorkspaces_.isEmpty() ? state_.workspaces : menuWorkspaces_;
  const auth::AuthLoginDialogOpener openLogin = openLogin_;
  // Taken before the wait, because container is a plain pointer and cannot itself tell whether its
  // target still exists.
  const auto alive = container->liveness();
  try {
    // workspaces and navigate are passed by reference. They live in this coroutine's frame, which
    // lasts until the awaited flow has finished.
    co_await onUserMenuSelected(this, *container, value, workspaces, navigate, openLogin);
  } catch (...) {
    // Every flow says its own outcome; a failure that escapes one is shown and logged, never dropped.
    const auto error = std::current_exception();
    static const core::log::TaggedLogger log(QStringLiteral("UserMenu"));
    log.w(QStringLiteral("用户菜单操作失败: ") + value, core::log::LogError::of(error));
    // The log entry above does not need the container, so the failure is recorded even when it is
    // gone; only the notice is left out then.
    if (!alive.expired()) {
      core::feedback::postFailure(container->read(core::feedback::appFeedbackProvider.notifier()),
                                  core::feedback::caughtFailure(container->read(core::i18n::effectiveI18nProvider), error));
    }
  }
}

}  // namespace features::shell
