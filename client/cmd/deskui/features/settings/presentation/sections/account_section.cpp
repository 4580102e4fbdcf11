/*
 * Shows the account card: a header with avatar and name, then rows that depend on whether someone
 * is signed in. The constructor builds the header once, and updateView watches the providers, lets
 * syncRows put the right rows in place and then writes their texts and actions. The order matters,
 * because a tile may not exist until syncRows has made it. Tiles are held in QPointers, so one
 * that has been deleted reads as null instead of dangling. Signing out runs as a coroutine,
 * confirmLogout, which has to expect the section to be gone after each wait.
 */
#include "features/settings/presentation/sections/account_section.h"

#include "core/debug/mcp_debug_keys.h"
#include "core/services/profile_identity_scope.h"
#include "core/theme/app_style.h"
#include "core/theme/material_icons.h"
#include "core/theme/spacing.h"
#include "core/theme/theme_context.h"
#include "core/widgets/app_dialog.h"
#include "core/widgets/page_parts.h"
#include "core/widgets/plain_text.h"
#include "features/account/auth/domain/auth_notifier.h"
#include "features/account/auth/domain/auth_providers.h"
#include "features/account/auth/domain/authorization_refresh.h"
#include "features/settings/presentation/settings_hooks.h"
#include "features/settings/presentation/settings_navigation.h"
#include "features/settings/presentation/settings_text.h"
#include "features/settings/presentation/widgets/settings_dialog_parts.h"
#include "features/settings/presentation/widgets/settings_section_builder.h"

#include <QCheckBox>
#include <QGraphicsDropShadowEffect>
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

}  // namespace

QString accountDisplayName(const core::state::AsyncValue<features::auth::AuthStatus>& status, const QString& guest) {
  // A re-read keeps the name it had; a first read, a reload and a failure show the guest's.
  return status.when([&guest](const features::auth::AuthStatus& s) { return s.displayName.isNull() ? guest : s.displayName; },
                     [&guest](const core::state::AsyncError&) { return guest; }, [&guest] { return guest; });
}

QString accountAvatarLetter(const QString& name) {
  // This case can be reached with a loaded status: accountDisplayName passes an empty but non-null
  // display name through, and the avatar then shows "G" beside an empty name.
  if (name.isEmpty()) {
    return QStringLiteral("G");
  }
  // A character outside the basic plane is two code units: keep both.
  const int length = name.at(0).isHighSurrogate() && name.size() > 1 ? 2 : 1;
  // "alice" gives "A". The result can be longer than what was cut, since upper-casing follows
  // Unicode: "ß" becomes "SS".
  return name.left(length).toUpper();
}

AccountSettingsSection::AccountSettingsSection(QWidget* parent) : ConsumerWidget(parent) {
  setObjectName(QStringLiteral("settings_account_section"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(Insets::none);
  section_ = new SettingsSection(QStringLiteral("account_circle"), this);
  layout->addWidget(section_);
  // Held in an optional because it needs the section's row container, which does not exist before
  // section_ is made. syncRows dereferences it unchecked, so it has to be filled before the first
  // updateView.
  rows_.emplace(section_->rows());
  setupHeader();
}

// Builds the header once, outside the row factory: syncRows returns this same widget for the
// "header" key, so avatar, name and badge survive signing in and out. Texts and visibility are
// left to updateView; colours are set in theme handlers, because they have to be computed again
// when the theme changes.
void AccountSettingsSection::setupHeader() {
  header_ = new QWidget(section_->card());
  header_->setObjectName(QStringLiteral("settings_account_header"));
  auto* row = new QHBoxLayout(header_);
  row->setContentsMargins(Insets::symmetric(Spacing::xl, Spacing::lg));
  row->setSpacing(Spacing::xl);
  avatar_ = new QLabel(header_);
  avatar_->setObjectName(QStringLiteral("settings_account_avatar"));
  avatar_->setFixedSize(48, 48);
  avatar_->setAlignment(Qt::AlignCenter);
  auto* shadow = new QGraphicsDropShadowEffect(avatar_);
  shadow->setOffset(0, 4);
  shadow->setBlurRadius(8);
  // The avatar takes ownership of the effect, so the plain shadow pointer in the handler below
  // stays valid as long as the avatar does.
  avatar_->setGraphicsEffect(shadow);
  core::theme::onThemeChange(avatar_, [this, shadow] {
    const auto& scheme = ThemeContextX::scheme(avatar_);
    QColor glow = toQColor(scheme.primary);
    glow.setAlphaF(0.3);
    shadow->setColor(glow);
    // The radius is half the fixed size of 48, which makes the label a circle; change the two
    // together.
    avatar_->setStyleSheet(QStringLiteral("QLabel{background:%1;color:%2;border-radius:24px;font-size:20pt;font-weight:bold;}")
                               .arg(core::theme::cssColor(scheme.primary), core::theme::cssColor(scheme.onPrimary)));
  });
  row->addWidget(avatar_);
  auto* texts = new QVBoxLayout;
  texts->setSpacing(Spacing::xxs);
  auto* nameLine = new QHBoxLayout;
  nameLine->setSpacing(Spacing::md);
  name_ = new QLabel(header_);
  name_->setObjectName(QStringLiteral("settings_account_name"));
  core::theme::setTextRole(name_, core::theme::TextRole::titleMedium);
  // Bold is laid over the label's current font inside the theme handler, not once at construction,
  // so that a font changed along with the theme becomes bold again.
  core::theme::onThemeChange(name_, [this] {
    QFont font = name_->font();
    font.setBold(true);
    name_->setFont(font);
  });
  nameLine->addWidget(name_);
  verified_ = new QLabel(header_);
  verified_->setObjectName(QStringLiteral("settings_account_verified"));
  core::theme::onThemeChange(verified_, [this] {
    core::theme::MaterialIcons::setOn(verified_, QStringLiteral("verified"), 18,
                                      toQColor(ThemeContextX::statusVisual(verified_).success));
  });
  // Hidden until updateView finds the user both signed in and verified, so the badge does not
  // flash up before that is known.
  verified_->hide();
  nameLine->addWidget(verified_);
  nameLine->addStretch(1);
  texts->addLayout(nameLine);
  notSignedIn_ = new QLabel(header_);
  notSignedIn_->setObjectName(QStringLiteral("settings_account_not_signed_in"));
  core::theme::setTextRole(notSignedIn_, core::theme::TextRole::bodyMedium);
  core::theme::onThemeChange(notSignedIn_, [this] {
    notSignedIn_->setStyleSheet(
        QStringLiteral("QLabel{color:%1;}").arg(core::theme::cssColor(ThemeContextX::statusVisual(notSignedIn_).neutral)));
  });
  texts->addWidget(notSignedIn_);
  row->addLayout(texts, 1);
}

// Lists the wanted row keys in display order and hands them to KeyedRows with a factory that turns
// an index into a widget. Signed out the list is header, divider:login, login; signed in without a
// trust tile it has nine keys: the header and four rows, each after its divider.
void AccountSettingsSection::syncRows(bool signedIn) {
  // Signing in or out changes which rows exist; the header and the rows both states share stay.
  auto* scope = this->scope();
  // Empty when signed out, without a scope or when the hook is not set; the trust row is then left
  // out. The hook is read, not watched, so replacing it does not by itself bring the row in.
  const auto trustTile = signedIn && scope != nullptr ? scope->read(settingsPageHooksProvider).osTrustStatusTile : nullptr;
  QStringList keys{QStringLiteral("header")};
  // A divider has a key derived from its row's, so the two come and go together and the keys stay
  // distinct.
  const auto add = [&keys](const char* key) { keys << QStringLiteral("divider:") + QLatin1String(key) << QLatin1String(key); };
  if (!signedIn) {
    add("login");
  } else {
    add("edit_profile");
    add("spaces");
    add("resync");
    if (trustTile) add("trust");
    add("logout");
  }
  QWidget* card = section_->card();
  // The factory captures keys, trustTile and card by reference, so it must not be kept or called
  // after setKeys has returned.
  rows_->setKeys(keys, [&](qsizetype index) -> QWidget* {
    const QString& key = keys[index];
    if (key == QLatin1String("header")) return header_;
    if (key.startsWith(QLatin1String("divider:"))) return makeDivider(card, 16);
    if (key == QLatin1String("trust")) return trustTile();
    if (key == QLatin1String("login")) {
      login_ = new SettingsActionTile(QStringLiteral("login"), TileTone::info, true, card);
      login_->setObjectName(QStringLiteral("settings_account_login"));
      login_->setAction([this] {
        // Scope and hook are looked up at the tap, not when the tile is made; if either is
        // missing, the tap does nothing.
        if (auto* scope = this->scope()) {
          if (const auto open = scope->read(settingsPageHooksProvider).openSignIn) {
            open(this);
          }
        }
      });
      return login_;
    }
    if (key == QLatin1String("edit_profile")) {
      editProfile_ = new SettingsActionTile(QStringLiteral("edit"), TileTone::primary, true, card);
      editProfile_->setObjectName(QStringLiteral("settings_account_edit_profile"));
      editProfile_->setChevron(true);
      editProfile_->setAction([this] { goToLocation(this, QStringLiteral("/settings/profile")); });
      return editProfile_;
    }
    if (key == QLatin1String("spaces")) {
      spaces_ = new SettingsActionTile(QStringLiteral("workspaces"), TileTone::secondary, true, card);
      spaces_->setObjectName(QStringLiteral("settings_account_spaces"));
      spaces_->setChevron(true);
      spaces_->setAction([this] { goToLocation(this, QStringLiteral("/settings/spaces")); });
      return spaces_;
    }
    if (key == QLatin1String("resync")) {
      // Made without an action: whether a re-sync can start changes while the row exists, so
      // updateView sets or clears the action on each signed-in pass.
      resync_ = new SettingsActionTile(QStringLiteral("sync"), TileTone::info, true, card);
      core::debug::applyDebugKey(resync_, QStringLiteral("settings_refresh_authorization"));
      return resync_;
    }
    // What is left here is "logout". A key added to the list above needs its own branch before
    // this point, or it would end up as a second logout row and take over logout_.
    logout_ = new SettingsActionTile(QStringLiteral("logout"), TileTone::error, true, card);
    logout_->setObjectName(QStringLiteral("settings_account_logout"));
    logout_->parts().setTitleToned(true);
    // The returned task is dropped on purpose: a QCoro task starts at once and runs on without its
    // handle.
    logout_->setAction([this] { confirmLogout(); });
    return logout_;
  });
}

void AccountSettingsSection::updateView() {
  const auto table = watch(core::i18n::effectiveI18nProvider);
  const bool signedIn = watch(features::auth::isLoggedInProvider);
  const auto status = watch(features::auth::authStatusProvider);
  // While the check is loading, or after it failed without a value, the user counts as not
  // verified.
  const bool verified = watch(realNameVerifiedProvider).valueOrNone().value_or(false);
  const auto refresh = watch(features::auth::authorizationRefreshProvider);
  // Has to come before the texts: after a sign-in the tiles written to below are created in this
  // call.
  syncRows(signedIn);
  section_->setTitle(settings::tr(table, "settings.account", "账户"));
  const QString name = accountDisplayName(status, settings::tr(table, "settings.account.guest", "Guest"));
  core::widgets::setPlainText(name_, name);
  core::widgets::setPlainText(avatar_, accountAvatarLetter(name));
  verified_->setVisible(signedIn && verified);
  verified_->setToolTip(settings::tr(table, "auth.verified", "已实名认证"));
  notSignedIn_->setVisible(!signedIn);
  notSignedIn_->setText(settings::tr(table, "auth.not_logged_in", "未登录"));
  // Accepts null, since the tiles come from QPointers that may be empty. The accessible text is
  // synced after both texts are set, so that it does not pick up an old one.
  const auto setTexts = [](SettingsActionTile* tile, const QString& title, const QString& subtitle) {
    if (tile != nullptr) {
      tile->parts().setTitle(title);
      tile->parts().setSubtitle(subtitle);
      tile->syncAccessibleText();
    }
  };
  // Signed out, login_ is the one tile to fill. Returning here also means that the identity scope
  // further down is not watched while nobody is signed in.
  if (!signedIn) {
    setTexts(login_, settings::tr(table, "auth.login_register", "登录 / 注册"),
             settings::tr(table, "auth.login_hint", "登录后可同步空间证书并使用账户功能"));
    return;
  }
  setTexts(editProfile_, settings::tr(table, "auth.edit_profile", "编辑资料"),
           settings::tr(table, "auth.edit_profile.desc", "修改昵称和个人资料"));
  setTexts(spaces_, settings::tr(table, "space_management.title", "空间管理"),
           settings::tr(table, "space_management.entry.desc", "创建、加入和切换空间"));
  const bool running = refresh == features::auth::AuthorizationRefreshPhase::running;
  // The scope is asked only while no re-sync runs: the row is disabled either way meanwhile.
  const bool hasScope = !running && watch(core::services::profileIdentityScopeProvider).has_value();
  setTexts(resync_,
           running ? settings::tr(table, "auth.syncing_certificates", "正在同步证书…")
                   : settings::tr(table, "auth.sync_cert", "重新同步证书"),
           settings::tr(table, "auth.sync_cert.desc", "从服务端重新获取本机的空间证书"));
  if (resync_ != nullptr) {
    // Three cases: running shows the syncing title with no action; idle with an identity scope
    // gets the action; idle without one keeps the normal title but has no action either.
    if (!running && hasScope) {
      resync_->setAction([this] {
        if (auto* scope = this->scope()) {
          features::auth::refreshAuthorization(this, *scope);
        }
      });
    } else {
      resync_->setAction(nullptr);
    }
  }
  setTexts(logout_, settings::tr(table, "auth.logout", "退出登录"), QString());
}

// Asks, then signs out. The section can be destroyed during either wait, so self is checked after
// each, and the code after a wait works with container and locals instead of members.
QCoro::Task<> AccountSettingsSection::confirmLogout() {
  auto* container = scope();
  if (container == nullptr) {
    co_return;
  }
  QPointer<AccountSettingsSection> self(this);
  // A copy taken before the dialog opens: the notices after the logout come from it too, so they
  // keep the language the question was asked in.
  const auto table = container->read(core::i18n::effectiveI18nProvider);
  auto* content = new QWidget;
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(Insets::none);
  column->setSpacing(Spacing::none);
  auto* message = new QLabel(settings::tr(table, "auth.logout.message", "退出后需要重新登录才能使用账户和空间功能。"), content);
  message->setWordWrap(true);
  column->addWidget(message);
  column->addSpacing(16);
  auto* removeCerts = new QCheckBox(settings::tr(table, "auth.logout.remove_certs", "同时删除本机空间证书"), content);
  removeCerts->setObjectName(QStringLiteral("settings_logout_remove_certs"));
  removeCerts->setChecked(false);
  column->addWidget(removeCerts);
  auto* hint = new QLabel(settings::tr(table, "auth.logout.remove_certs.desc", "删除后再次登录时需要重新签发证书"), content);
  hint->setWordWrap(true);
  hint->setProperty("tone", QStringLiteral("variant"));
  core::theme::setTextRole(hint, core::theme::TextRole::bodySmall);
  hint->setContentsMargins(26, 0, 0, 0);
  column->addWidget(hint);
  auto* cancel = dialogButton(settings::tr(table, "common.cancel", "取消"), "text", QStringLiteral("settings_logout_cancel"));
  auto* confirm = dialogButton(settings::tr(table, "auth.logout_confirm_btn", "Sign Out"), "danger",
                               QStringLiteral("settings_logout_confirm"));
  core::widgets::ResponsiveDialog::Options options;
  options.title = core::widgets::pageLabel(settings::tr(table, "auth.logout.confirm", "确认退出登录？"),
                                           core::theme::TextRole::titleLarge, nullptr, nullptr, true);
  options.content = content;
  options.actions = {cancel, confirm};
  options.barrierDismissible = true;
  options.semanticLabel = settings::tr(table, "auth.logout.confirm", "确认退出登录？");
  auto* dialog = new core::widgets::ResponsiveDialog(this, std::move(options));
  dialog->setObjectName(QStringLiteral("settings_logout_dialog"));
  // The dialog deletes itself once closed, so nothing here deletes it and it must not be touched
  // after the answer has arrived.
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  QObject::connect(cancel, &QPushButton::clicked, dialog, [dialog] { dialog->done(core::widgets::AppDialog::kCancelled); });
  QObject::connect(confirm, &QPushButton::clicked, dialog, [dialog] { dialog->done(core::widgets::AppDialog::kConfirmed); });
  bool remove = false;
  // The tick is copied into a local of the coroutine, because the check box may be gone with the
  // dialog by the time the answer is used. toggled reports changes and not the starting state, so
  // remove has to start with the same value as the box: false.
  QObject::connect(removeCerts, &QCheckBox::toggled, dialog, [&remove](bool on) { remove = on; });
  dialog->open();
  const auto answer = co_await core::widgets::AppDialog::result(dialog);
  // Both false and an empty answer stop here. A section that vanished while the question was open
  // stops the logout as well, even if it was confirmed.
  if (answer != std::optional<bool>(true) || !self) {
    co_return;
  }
  auto& notifier = container->read(features::auth::authNotifierProvider.notifier());
  const features::auth::LogoutOptions logoutOptions{.removeCerts = remove};
  const bool ok = co_await notifier.logout(logoutOptions);
  // By now the logout has run; a section that has gone merely posts no notice, neither of success
  // nor of failure.
  if (!self) {
    co_return;
  }
  if (ok) {
    feedbackOf(*container).success(settings::tr(table, "auth.logged_out", "Signed out"));
    co_return;
  }
  // The auth state is read again after logout has returned, so the notice can draw on what this
  // attempt left there.
  core::feedback::postFailure(feedbackOf(*container),
                              features::auth::authFailureNotice(container->read(features::auth::authNotifierProvider),
                                                                settings::tr(table, "auth.logout_failed", "退出失败，请重试")));
}

}  // namespace features::settings
