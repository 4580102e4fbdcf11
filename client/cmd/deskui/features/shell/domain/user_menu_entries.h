#pragma once

// What the user menu button shows and which entries its menu lists, derived from the account
// status, the active space and the profile's workspaces.

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>

#include <optional>

namespace features::shell {

inline const QString kPublicSpaceId = QStringLiteral("public");
inline const QString kWorkspaceMenuPrefix = QStringLiteral("workspace:");

struct UserMenuWorkspace final {
  QString spaceId;
  QString label;
  bool isDefault = false;
  bool isExpired = false;
  std::optional<QDateTime> notAfter;
};

struct UserMenuInputs final {
  bool signedIn = false;
  // The account last known waits for the node agent followed now to confirm it: shown as neither
  // signed in nor signed out.
  bool checking = false;
  std::optional<QString> displayName;  // of the account status, when there is one
  QString email;
  QString activeSpaceId;                 // the active space when signed in; ignored signed out
  QList<UserMenuWorkspace> workspaces;   // the profile's list when signed in; ignored signed out
  bool certificateRefreshRunning = false;
  bool hasProfileIdentityScope = false;
};

// Whole days from now to notAfter, truncated toward zero (negative once passed).
[[nodiscard]] qint64 wholeDaysUntil(const QDateTime& notAfter, const QDateTime& now);
// Not expired, has a notAfter, and fewer than 8 whole days left (a passed notAfter counts).
[[nodiscard]] bool isNearExpiry(const UserMenuWorkspace& workspace, const QDateTime& now);

// The values the button shows.
struct UserMenuButtonState final {
  QString name;     // trimmed display name, else the "not signed in" text
  QString email;
  QString initial;  // first character in upper case, "?" when signed out or nameless
  QString activeSpaceId;
  QList<UserMenuWorkspace> workspaces;  // signed out: the one public space
  std::optional<UserMenuWorkspace> currentWorkspace;
  QString spaceLabel;
  bool inSpace = false;
  bool nearExpiry = false;
  bool signedIn = false;
  bool checking = false;
};
[[nodiscard]] UserMenuButtonState userMenuButtonState(const UserMenuInputs& inputs, const QDateTime& now);

enum class UserMenuEntryKind { header, divider, workspaceHeading, workspace, action };

struct UserMenuEntry final {
  UserMenuEntryKind kind = UserMenuEntryKind::action;
  std::optional<QString> value;  // what selecting it answers; none: not selectable
  bool enabled = true;
  QString icon;
  QString text;  // a literal title (the name, a space label), shown as is
  QString titleKey;
  std::optional<QString> titleFallback;  // none: looked up without a fallback
  QHash<QString, QString> titleArgs;
  QString subtitleKey;
  std::optional<QString> subtitleFallback;
  QString subtitleText;  // a literal second line (the e-mail)
  QHash<QString, QString> subtitleArgs;
  QString automationKey;
  // Workspace entries: the space they stand for (also an expired one, which has no value).
  QString spaceId;
  bool current = false;
  bool expired = false;
  bool nearExpiry = false;
  bool showsTrustBadge = false;
};

// The entries in menu order.
[[nodiscard]] QList<UserMenuEntry> userMenuEntries(const UserMenuButtonState& state, const UserMenuInputs& inputs,
                                                   const QDateTime& now);

// The space id of a "workspace:" value; none for other values.
[[nodiscard]] std::optional<QString> spaceIdOfMenuValue(const QString& value);

}  // namespace features::shell
