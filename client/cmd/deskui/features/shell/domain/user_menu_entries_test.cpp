/*
 * Checks the menu for a signed-out user, an account still being confirmed and a signed-in profile
 * with several spaces. Most tests build inputs, derive the button state, pass both on to
 * userMenuEntries and compare the whole menu order as a list of strings. Single entries are then
 * picked by their position in that list, so inserting a menu entry shifts the indexes used here.
 * The time is fixed, which keeps the day counts exact.
 */
#include "features/shell/domain/user_menu_entries.h"

#include <gtest/gtest.h>

namespace features::shell {
namespace {

// Noon in UTC: the workspace dates below are offsets from it, and no daylight-saving change can
// shift a day count.
const QDateTime kNow(QDate(2024, 5, 1), QTime(12, 0), Qt::UTC);

// Turns a menu into comparable strings. Header, divider and heading get fixed marks, while
// workspaces and actions show their value, or "(none)" when they cannot be selected.
QStringList valuesOf(const QList<UserMenuEntry>& entries) {
  QStringList values;
  for (const auto& e : entries) {
    switch (e.kind) {
      case UserMenuEntryKind::header:
        values << "[header]";
        break;
      case UserMenuEntryKind::divider:
        values << "---";
        break;
      case UserMenuEntryKind::workspaceHeading:
        values << "[workspaces]";
        break;
      default:
        values << e.value.value_or("(none)");
    }
  }
  return values;
}

TEST(UserMenuEntries, SignedOut) {
  // Default inputs mean signed out, with no check under way.
  const UserMenuInputs inputs;
  const auto state = userMenuButtonState(inputs, kNow);
  EXPECT_EQ(state.initial, "?");
  EXPECT_EQ(state.name, QString::fromUtf8("未登录"));
  EXPECT_FALSE(state.inSpace);
  const auto entries = userMenuEntries(state, inputs, kNow);
  EXPECT_EQ(valuesOf(entries),
            (QStringList{"[header]", "---", "[workspaces]", "workspace:public", "---", "settings", "---", "login"}));
  // Index 3 follows the header, the divider and the workspace heading.
  const auto& publicSpace = entries[3];
  EXPECT_TRUE(publicSpace.current);
  EXPECT_EQ(publicSpace.text, QString::fromUtf8("公共空间"));
  // The made-up public space is marked as default and has no end date, so the default note is what
  // remains.
  EXPECT_EQ(publicSpace.subtitleKey, "common.default");
  EXPECT_FALSE(publicSpace.showsTrustBadge);
  EXPECT_EQ(entries[0].subtitleKey, "auth.not_logged_in");
}

// The account last known waits for the node agent followed now to confirm it: the menu shows no
// account (its name, e-mail, spaces) and offers neither a sign-in nor anything of the account.
TEST(UserMenuEntries, WhileTheAccountIsBeingConfirmed) {
  UserMenuInputs inputs;
  // Both flags are set, along with full account data, to prove that checking hides the account
  // even when signedIn is true.
  inputs.signedIn = true;
  inputs.checking = true;
  inputs.displayName = "Ada";
  inputs.email = "ada@example.org";
  inputs.activeSpaceId = "s2";
  inputs.hasProfileIdentityScope = true;
  inputs.workspaces = {{"s2", "Lab", false, false, std::nullopt}};
  const auto state = userMenuButtonState(inputs, kNow);
  EXPECT_FALSE(state.signedIn);
  EXPECT_EQ(state.name, QString::fromUtf8("正在确认账号…"));
  EXPECT_EQ(state.initial, "?");
  EXPECT_TRUE(state.email.isEmpty());
  EXPECT_FALSE(state.inSpace);
  const auto entries = userMenuEntries(state, inputs, kNow);
  // The list stops at "settings": neither a login entry nor the divider before it is added.
  EXPECT_EQ(valuesOf(entries), (QStringList{"[header]", "---", "[workspaces]", "workspace:public", "---", "settings"}));
  EXPECT_EQ(entries[0].text, QString::fromUtf8("正在确认账号…"));
  EXPECT_TRUE(entries[0].subtitleText.isEmpty());
  EXPECT_TRUE(entries[0].subtitleKey.isEmpty());
}

TEST(UserMenuEntries, SignedInWithSpaces) {
  UserMenuInputs inputs;
  inputs.signedIn = true;
  // The surrounding blanks must go before the first letter is taken, otherwise the initial would
  // be a space.
  inputs.displayName = "  ada lovelace ";
  inputs.email = "ada@example.org";
  inputs.activeSpaceId = "s2";
  inputs.hasProfileIdentityScope = true;
  // One space per expiry case: no end date, 7 days and 3 hours left, marked expired, exactly 8
  // days left, and one hour past the end without the expired mark.
  inputs.workspaces = {
      {"public", "Public", true, false, std::nullopt},
      {"s2", "Lab", false, false, kNow.addDays(7).addSecs(3 * 3600)},
      {"s3", "Old", false, true, kNow.addDays(-3)},
      {"s4", "Later", false, false, kNow.addDays(8)},
      {"s5", "Passed", false, false, kNow.addSecs(-3600)},
  };
  const auto state = userMenuButtonState(inputs, kNow);
  EXPECT_EQ(state.name, "ada lovelace");
  EXPECT_EQ(state.initial, "A");
  EXPECT_EQ(state.spaceLabel, "Lab");
  EXPECT_TRUE(state.inSpace);
  // The button warns because the current space, s2, has 7 whole days left, which is below the
  // limit of 8.
  EXPECT_TRUE(state.nearExpiry);

  const auto entries = userMenuEntries(state, inputs, kNow);
  EXPECT_EQ(valuesOf(entries),
            (QStringList{"[header]", "---", "[workspaces]", "workspace:public", "workspace:s2", "(none)",
                         "workspace:s4", "workspace:s5", "---", "edit", "sync_certs", "switch_profile",
                         "manage_profiles", "settings", "---", "unbind_device", "logout"}));
  EXPECT_EQ(entries[0].subtitleText, "ada@example.org");
  const auto& lab = entries[4];
  EXPECT_TRUE(lab.current);
  EXPECT_EQ(lab.subtitleKey, "user_menu.expires_in_days");
  EXPECT_EQ(lab.subtitleArgs.value("days"), "7");
  // The expired space shows up as "(none)" in the list above, yet keeps its place and its note.
  const auto& old = entries[5];
  EXPECT_FALSE(old.enabled);
  EXPECT_EQ(old.subtitleKey, "user_menu.expired");
  EXPECT_TRUE(entries[6].subtitleKey.isEmpty());  // 8 days away: no note
  // Minus one hour is a fraction of a day and truncates to 0, so the note reads 0 days and not a
  // negative number.
  EXPECT_EQ(entries[7].subtitleArgs.value("days"), "0");  // passed but not marked expired
  EXPECT_TRUE(entries[7].showsTrustBadge);
  EXPECT_TRUE(entries[10].enabled);
  EXPECT_EQ(entries[10].titleKey, "user_menu.refresh_certificates");
}

TEST(UserMenuEntries, CertificateRefreshIsDisabledWhileItRunsOrWithoutAProfileScope) {
  UserMenuInputs inputs;
  inputs.signedIn = true;
  inputs.displayName = "b";
  // The workspace list is left empty, so this id cannot be found. The menu then has no workspace
  // section either, which is why the entry below is searched by value and not by index.
  inputs.activeSpaceId = "unknown";
  inputs.hasProfileIdentityScope = true;
  // The scope is granted here, so the running refresh alone must disable the entry. Further down
  // the two flags are swapped to test the missing scope alone.
  inputs.certificateRefreshRunning = true;
  auto state = userMenuButtonState(inputs, kNow);
  EXPECT_EQ(state.spaceLabel, "unknown");  // no such workspace: the id itself
  auto entries = userMenuEntries(state, inputs, kNow);
  const auto sync = std::find_if(entries.begin(), entries.end(), [](const auto& e) { return e.value == "sync_certs"; });
  ASSERT_NE(sync, entries.end());
  EXPECT_FALSE(sync->enabled);
  EXPECT_EQ(sync->titleKey, "auth.syncing_certificates");
  inputs.certificateRefreshRunning = false;
  inputs.hasProfileIdentityScope = false;
  entries = userMenuEntries(userMenuButtonState(inputs, kNow), inputs, kNow);
  EXPECT_FALSE(std::find_if(entries.begin(), entries.end(), [](const auto& e) { return e.value == "sync_certs"; })->enabled);

  EXPECT_EQ(spaceIdOfMenuValue("workspace:s2"), "s2");
  // A bare prefix still counts as a workspace value, with an empty id.
  EXPECT_EQ(spaceIdOfMenuValue("workspace:"), "");
  EXPECT_FALSE(spaceIdOfMenuValue("logout").has_value());
  // One day and five seconds past gives -1; rounding down would give -2.
  EXPECT_EQ(wholeDaysUntil(kNow.addSecs(-86400 - 5), kNow), -1);
}

}  // namespace
}  // namespace features::shell
