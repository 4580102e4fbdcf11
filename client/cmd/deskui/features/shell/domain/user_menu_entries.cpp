/*
 * Derives the user menu in two steps: userMenuButtonState reduces the raw inputs to what the
 * button shows, and userMenuEntries turns that state into the ordered list of entries. The first
 * step settles whether an account is shown at all, and the second relies on that decision instead
 * of reading the sign-in flags again. Both take the current time as a parameter, so expiry notes
 * depend on the arguments and not on a clock read here. spaceIdOfMenuValue reverses the prefixing
 * of workspace values once an entry has been chosen.
 */
#include "features/shell/domain/user_menu_entries.h"

#include "features/shell/domain/shell_text.h"

namespace features::shell {

namespace {

constexpr qint64 kMicrosecondsPerDay = 86'400'000'000LL;

UserMenuEntry divider() { return UserMenuEntry{.kind = UserMenuEntryKind::divider, .enabled = false}; }

// Leaves the subtitle, automation key and enabled flag at their defaults; callers that need them
// set them on the returned entry.
UserMenuEntry action(QString value, QString icon, QString titleKey, std::optional<QString> fallback = std::nullopt) {
  UserMenuEntry entry;
  entry.kind = UserMenuEntryKind::action;
  entry.value = std::move(value);
  entry.icon = std::move(icon);
  entry.titleKey = std::move(titleKey);
  entry.titleFallback = std::move(fallback);
  return entry;
}

}  // namespace

qint64 wholeDaysUntil(const QDateTime& notAfter, const QDateTime& now) {
  // 7 days and 3 hours are 615,600,000 ms, or 7.125 days, which gives 7. One hour past the end is
  // a small negative fraction and gives 0, not -1.
  const qint64 micros = now.msecsTo(notAfter) * 1000;
  return micros / kMicrosecondsPerDay;  // C++ division truncates toward zero
}

bool isNearExpiry(const UserMenuWorkspace& workspace, const QDateTime& now) {
  // An expired workspace gets its own note, so it is not also near expiry. The notAfter test must
  // stay ahead of the dereference below.
  if (workspace.isExpired || !workspace.notAfter) {
    return false;
  }
  // Whole days are compared, so 7 days and 23 hours is near expiry and exactly 8 days is not. A
  // passed date gives zero or less and counts as near.
  return wholeDaysUntil(*workspace.notAfter, now) < 8;
}

UserMenuButtonState userMenuButtonState(const UserMenuInputs& inputs, const QDateTime& now) {
  UserMenuButtonState state;
  state.checking = inputs.checking;
  // Checking wins over signedIn. The code below tests state.signedIn, not the input flag, so no
  // name, e-mail or space of an unconfirmed account gets through.
  state.signedIn = inputs.signedIn && !inputs.checking;
  const QString trimmed = state.signedIn ? inputs.displayName.value_or(QString()).trimmed() : QString();
  if (state.checking) {
    state.name = shellText(QStringLiteral("auth.checking_account"), QString::fromUtf8("正在确认账号…"));
  } else {
    // A signed-in account with a missing or blank display name also gets this text, and "?" as its
    // initial.
    state.name = trimmed.isEmpty() ? shellText(QStringLiteral("auth.not_logged_in"), QString::fromUtf8("未登录")) : trimmed;
  }
  state.email = state.signedIn ? inputs.email : QString();
  state.initial = state.signedIn && !trimmed.isEmpty() ? trimmed.left(1).toUpper() : QStringLiteral("?");
  if (state.signedIn) {
    state.activeSpaceId = inputs.activeSpaceId;
    state.workspaces = inputs.workspaces;
  } else {
    // Without a confirmed account the given space and list are ignored and one public workspace is
    // made up. It matches the active id, so the search below finds it and the menu still has a
    // current entry.
    state.activeSpaceId = kPublicSpaceId;
    state.workspaces = {UserMenuWorkspace{
        kPublicSpaceId, shellText(QStringLiteral("user_menu.public_space"), QString::fromUtf8("公共空间")), true, false,
        std::nullopt}};
  }
  // The first match wins. If the active id is not in the list, currentWorkspace stays empty, the
  // label becomes the id itself and nearExpiry stays false.
  for (const auto& workspace : state.workspaces) {
    if (workspace.spaceId == state.activeSpaceId) {
      state.currentWorkspace = workspace;
      break;
    }
  }
  state.spaceLabel = state.currentWorkspace ? state.currentWorkspace->label : state.activeSpaceId;
  state.inSpace = state.activeSpaceId != kPublicSpaceId;
  state.nearExpiry = state.currentWorkspace && isNearExpiry(*state.currentWorkspace, now);
  return state;
}

// Pass the state built from the same inputs: the account and space data come from state, while
// inputs adds just the refresh flag and the profile scope.
QList<UserMenuEntry> userMenuEntries(const UserMenuButtonState& state, const UserMenuInputs& inputs,
                                     const QDateTime& now) {
  QList<UserMenuEntry> entries;
  UserMenuEntry header{.kind = UserMenuEntryKind::header, .enabled = false};
  header.text = state.name;
  // The second line is the literal e-mail when signed in and a text key when signed out. While
  // checking it stays empty, since the name already carries the message.
  if (state.signedIn) {
    header.subtitleText = state.email;
  } else if (!state.checking) {
    header.subtitleKey = QStringLiteral("auth.not_logged_in");
    header.subtitleFallback = QString::fromUtf8("未登录");
  }
  entries.append(header);
  entries.append(divider());

  // A signed-in profile may have no workspaces. The heading and its closing divider are then left
  // out together, so two dividers do not end up side by side.
  if (!state.workspaces.isEmpty()) {
    UserMenuEntry heading{.kind = UserMenuEntryKind::workspaceHeading, .enabled = false,
                          .icon = QStringLiteral("workspaces"), .titleKey = QStringLiteral("user_menu.workspaces")};
    entries.append(heading);
    for (const auto& workspace : state.workspaces) {
      UserMenuEntry entry;
      entry.kind = UserMenuEntryKind::workspace;
      entry.spaceId = workspace.spaceId;
      entry.current = workspace.spaceId == state.activeSpaceId;
      entry.expired = workspace.isExpired;
      entry.nearExpiry = isNearExpiry(workspace, now);
      entry.enabled = !workspace.isExpired;
      // An expired space gets no value and so cannot be selected; spaceId above still tells which
      // space the entry stands for.
      if (!workspace.isExpired) {
        entry.value = kWorkspaceMenuPrefix + workspace.spaceId;
      }
      entry.icon = entry.current ? QStringLiteral("check_circle") : QStringLiteral("radio_button_unchecked");
      entry.text = workspace.label;
      // One note per entry, the most urgent first: a default space that is near expiry shows the
      // days left, not "default".
      if (workspace.isExpired) {
        entry.subtitleKey = QStringLiteral("user_menu.expired");
      } else if (entry.nearExpiry) {
        entry.subtitleKey = QStringLiteral("user_menu.expires_in_days");
        // nearExpiry is true only when notAfter is set, so the dereference relies on the branch
        // condition.
        entry.subtitleArgs = {{QStringLiteral("days"), QString::number(wholeDaysUntil(*workspace.notAfter, now))}};
      } else if (workspace.isDefault) {
        entry.subtitleKey = QStringLiteral("common.default");
        entry.subtitleFallback = QString::fromUtf8("默认");
      }
      entry.showsTrustBadge = state.signedIn;
      entries.append(entry);
    }
    entries.append(divider());
  }

  if (state.signedIn) {
    entries.append(action(QStringLiteral("edit"), QStringLiteral("edit"), QStringLiteral("settings.edit_profile")));
    // The title follows the refresh state while the value stays "sync_certs", so the entry can be
    // found by value in both cases.
    auto sync = action(QStringLiteral("sync_certs"), QStringLiteral("sync"),
                       inputs.certificateRefreshRunning ? QStringLiteral("auth.syncing_certificates")
                                                        : QStringLiteral("user_menu.refresh_certificates"),
                       QString::fromUtf8("刷新授权"));
    // Needs both an idle refresh and the profile scope; the entry stays in the list, disabled,
    // when either is lacking.
    sync.enabled = !inputs.certificateRefreshRunning && inputs.hasProfileIdentityScope;
    sync.subtitleKey = QStringLiteral("user_menu.refresh_certificates.desc");
    sync.subtitleFallback = QString::fromUtf8("同步最新权益与设备证书");
    sync.automationKey = QStringLiteral("user_menu_refresh_certificates");
    entries.append(sync);
    auto switchProfile = action(QStringLiteral("switch_profile"), QStringLiteral("switch_account"),
                                QStringLiteral("user_menu.switch_profile"), QString::fromUtf8("切换账号"));
    switchProfile.subtitleKey = QStringLiteral("user_menu.switch_profile.desc");
    switchProfile.subtitleFallback = QString::fromUtf8("退出当前账号并重新验证目标账号");
    switchProfile.automationKey = QStringLiteral("user_menu_switch_profile");
    entries.append(switchProfile);
    auto manage = action(QStringLiteral("manage_profiles"), QStringLiteral("manage_accounts"),
                         QStringLiteral("user_menu.manage_profiles"), QString::fromUtf8("管理本机账号"));
    manage.automationKey = QStringLiteral("user_menu_manage_profiles");
    entries.append(manage);
  }
  entries.append(action(QStringLiteral("settings"), QStringLiteral("settings"), QStringLiteral("user_menu.system_settings")));
  // Neither signed in nor out until the node agent says: no account action to offer.
  if (state.checking) return entries;
  // Added after the early return, so that the list does not end in a divider while checking.
  entries.append(divider());
  if (!state.signedIn) {
    entries.append(action(QStringLiteral("login"), QStringLiteral("login"), QStringLiteral("user_menu.login")));
  } else {
    auto unbind = action(QStringLiteral("unbind_device"), QStringLiteral("link_off"),
                         QStringLiteral("user_menu.unbind_device"), QString::fromUtf8("解绑此设备"));
    unbind.subtitleKey = QStringLiteral("user_menu.unbind_device.desc");
    unbind.subtitleFallback = QString::fromUtf8("联网吊销本机证书");
    entries.append(unbind);
    entries.append(action(QStringLiteral("logout"), QStringLiteral("logout"), QStringLiteral("user_menu.logout")));
  }
  return entries;
}

std::optional<QString> spaceIdOfMenuValue(const QString& value) {
  if (!value.startsWith(kWorkspaceMenuPrefix)) {
    return std::nullopt;
  }
  // The bare prefix "workspace:" gives an empty id, which differs from the nullopt returned for
  // values such as "logout".
  return value.mid(kWorkspaceMenuPrefix.size());
}

}  // namespace features::shell
