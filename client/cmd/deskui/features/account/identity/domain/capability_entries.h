#pragma once

// The grant editor's model: the rows built from the guest capability catalogue and the resources
// on this machine, the current choice of each row read from the guest's grants, the grants no row
// lists (orphans), and the save that turns changed choices into revocations and new grants.

#include "features/account/identity/domain/voice_identity_records.h"

#include <QCoroTask>
#include <QHash>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace features::identity {

enum class GrantChoice { none, ask, allow };

// A knowledge base or an installed plugin a grant can name.
struct CapabilityTarget {
  QString id;
  QString name;
  friend bool operator==(const CapabilityTarget&, const CapabilityTarget&) = default;
};

// The last list a resource provider delivered (none before the first), and whether it is loaded
// now (neither loading nor failed).
struct CapabilityTargets {
  std::optional<QList<CapabilityTarget>> items;
  bool loaded = false;
};

struct CapabilityEntry {
  // The access key, or "unavailable:" and the kind word.
  QString key;
  QString titleKey;
  // The target's own name, or a text key when scopeIsKey.
  QString scope;
  bool scopeIsKey = true;
  QString descriptionKey;
  std::optional<AgentResourceAccess> access;
  bool editable = false;
  friend bool operator==(const CapabilityEntry&, const CapabilityEntry&) = default;
};

// Identifies an access independent of grant ids: "knowledge:<id>:<op>", "workspace:<scope>:<op>",
// "memory:<op>", "plugin:<id>:<op>", "compute:<op>"; "unsupported" for anything else.
[[nodiscard]] QString capabilityAccessKey(const AgentResourceAccess& access);
[[nodiscard]] QList<CapabilityEntry> buildCapabilityEntries(const GuestCapabilityCatalog& catalog,
                                                            const CapabilityTargets& knowledgeBases,
                                                            const CapabilityTargets& plugins);

// On the local node, with a rule and an access, deciding ask or allow.
[[nodiscard]] bool isEditableGrant(const ProfileGuestGrant& grant);
[[nodiscard]] QList<ProfileGuestGrant> matchingGrants(const ProfileGuest& guest, const AgentResourceAccess& access);
// Ask wins over allow when both are held.
[[nodiscard]] GrantChoice choiceFor(const ProfileGuest& guest, const AgentResourceAccess& access);
[[nodiscard]] QList<ProfileGuestGrant> orphanGrants(const ProfileGuest& guest, const QList<CapabilityEntry>& entries);
[[nodiscard]] bool capabilityChoicesDirty(const ProfileGuest& guest, const QList<CapabilityEntry>& entries,
                                          const QHash<QString, GrantChoice>& pending);

// What a save needs of the voice identity state holder and of the page.
struct CapabilitySaveHooks {
  // The guest as the state holds it now; none when it is missing or listed twice.
  std::function<std::optional<ProfileGuest>()> readGuest;
  std::function<QCoro::Task<void>(ProfileGuestGrant, ProfileGuest)> revokeGrant;
  std::function<QCoro::Task<void>(AgentResourceAccess, AgentPermissionDecision, ProfileGuest)> putGrant;
  // False once the page is gone: the save makes no further call.
  std::function<bool()> stillShown;
};

// Entry by entry in display order: a changed choice (or an access held by several grants) revokes
// every matching grant, then puts one new grant for ask or allow; each call names the revisions
// the previous one produced. Throws at the first failed step; calls made stay made.
QCoro::Task<void> saveCapabilityChoices(CapabilitySaveHooks hooks, QList<CapabilityEntry> entries,
                                        QHash<QString, GrantChoice> pending);

}  // namespace features::identity
