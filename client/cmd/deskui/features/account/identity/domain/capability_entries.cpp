/*
 * Turns the capability catalogue and the local resources into editor rows, and compares those rows
 * with the grants a guest holds. Rows and grants are never linked by grant id: both are reduced to
 * the string from capabilityAccessKey, and equal strings mean the same access. The choice, orphan
 * and dirty checks are built on that key and on isEditableGrant. Saving walks the same rows and
 * reads the guest again before each call, because every change moves the revisions on.
 */
#include "features/account/identity/domain/capability_entries.h"

#include "core/services/state_error.h"

#include <QSet>

namespace features::identity {

namespace {

const QString kPrefix = QStringLiteral("settings.voice_guest.capability.");

// Builds a row that has an access. The word picks both the title and the description text, and
// only knowledge puts the operation in it: operation 2 gives "knowledge_2", whereas all memory
// operations share "memory".
CapabilityEntry entryFor(const AgentResourceAccess& access, QString scope, bool scopeIsKey, bool editable) {
  QString word;
  switch (access.resource) {
    case AgentResourceKind::knowledge:
      word = QStringLiteral("knowledge_") + QString::number(access.operation);
      break;
    case AgentResourceKind::fileSystem:
      word = QStringLiteral("workspace");
      break;
    case AgentResourceKind::memory:
      word = QStringLiteral("memory");
      break;
    case AgentResourceKind::plugin:
      word = QStringLiteral("plugin");
      break;
    case AgentResourceKind::compute:
      word = QStringLiteral("local_inference");
      break;
    default:
      word = QStringLiteral("unknown");
  }
  return CapabilityEntry{.key = capabilityAccessKey(access),
                         .titleKey = kPrefix + word,
                         .scope = std::move(scope),
                         .scopeIsKey = scopeIsKey,
                         .descriptionKey = kPrefix + QStringLiteral("description.") + word,
                         .access = access,
                         .editable = editable};
}

// A placeholder row without an access. The functions below skip rows like this, so it can never
// match a grant, count as changed or be saved.
CapabilityEntry unavailableEntry(const QString& word, bool loaded) {
  return CapabilityEntry{.key = QStringLiteral("unavailable:") + word,
                         .titleKey = kPrefix + word,
                         .scope = kPrefix + (loaded ? QStringLiteral("no_resource") : QStringLiteral("resource_load_failed")),
                         .scopeIsKey = true,
                         .descriptionKey = kPrefix + QStringLiteral("unavailable_description"),
                         .editable = false};
}

}  // namespace

// Every part that tells two accesses apart has to be in the key. File access in scope 4 with
// operation 2 gives "workspace:4:2"; without the scope, a grant for one scope would appear in the
// row of another. Pending choices are looked up by these strings too, so a change of format has to
// reach whoever fills that map.
QString capabilityAccessKey(const AgentResourceAccess& access) {
  const QString op = QString::number(access.operation);
  switch (access.resource) {
    case AgentResourceKind::knowledge:
      return QStringLiteral("knowledge:") + access.knowledgeBaseId + u':' + op;
    case AgentResourceKind::fileSystem:
      return QStringLiteral("workspace:") + QString::number(access.scope) + u':' + op;
    case AgentResourceKind::memory:
      return QStringLiteral("memory:") + op;
    case AgentResourceKind::plugin:
      return QStringLiteral("plugin:") + access.pluginId + u':' + op;
    case AgentResourceKind::compute:
      return QStringLiteral("compute:") + op;
    default:
      return QStringLiteral("unsupported");
  }
}

// Rows keep the order of the catalogue, then of targets or scopes, then of operations. Two
// knowledge bases with two operations each give four rows, both operations of the first base
// coming first. The save follows this order as well.
QList<CapabilityEntry> buildCapabilityEntries(const GuestCapabilityCatalog& catalog,
                                              const CapabilityTargets& knowledgeBases,
                                              const CapabilityTargets& plugins) {
  QList<CapabilityEntry> entries;
  for (const auto& capability : catalog.capabilities) {
    const bool open = capability.isOpen();
    switch (static_cast<GuestManageableCapabilityKind>(capability.kind)) {
      case GuestManageableCapabilityKind::knowledgeBase: {
        // A list that was never delivered and an empty one both end as a single placeholder; the
        // loaded flag only decides which text it shows.
        const auto bases = knowledgeBases.items.value_or(QList<CapabilityTarget>());
        if (bases.isEmpty()) {
          entries.append(unavailableEntry(QStringLiteral("knowledge"), knowledgeBases.loaded));
        }
        for (const auto& base : bases) {
          for (const int op : capability.allowedOperations) {
            // The last delivered list may still be here while a reload runs or has failed. Its
            // rows stay visible with their choices, but cannot be edited until the resource is
            // loaded again.
            entries.append(entryFor(AgentResourceAccess::knowledge(op, base.id), base.name, false,
                                    open && knowledgeBases.loaded));
          }
        }
        break;
      }
      case GuestManageableCapabilityKind::workspaceFile:
        for (const int scope : capability.allowedScopes) {
          for (const int op : capability.allowedOperations) {
            entries.append(entryFor(AgentResourceAccess::fileSystem(op, scope),
                                    kPrefix + QStringLiteral("workspace_scope.") + QString::number(scope), true, open));
          }
        }
        break;
      case GuestManageableCapabilityKind::memory:
        for (const int op : capability.allowedOperations) {
          entries.append(entryFor(AgentResourceAccess::memory(op), kPrefix + QStringLiteral("memory_scope"), true, open));
        }
        break;
      case GuestManageableCapabilityKind::plugin: {
        const auto installed = plugins.items.value_or(QList<CapabilityTarget>());
        if (installed.isEmpty()) {
          entries.append(unavailableEntry(QStringLiteral("plugin"), plugins.loaded));
        }
        for (const auto& plugin : installed) {
          for (const int op : capability.allowedOperations) {
            // A plugin without a name shows a text key in place of one, so scopeIsKey must flip
            // with it or the key itself would be shown as the name.
            const bool named = !plugin.name.isEmpty();
            entries.append(entryFor(AgentResourceAccess::plugin(op, plugin.id),
                                    named ? plugin.name : kPrefix + QStringLiteral("target_unavailable"), !named,
                                    open && plugins.loaded));
          }
        }
        break;
      }
      case GuestManageableCapabilityKind::localInference:
        for (const int op : capability.allowedOperations) {
          entries.append(entryFor(AgentResourceAccess::compute(op), kPrefix + QStringLiteral("local_inference_scope"),
                                  true, open));
        }
        break;
      default:
        // A kind number without a case still leaves a visible row.
        entries.append(unavailableEntry(QStringLiteral("unknown"), false));
    }
  }
  return entries;
}

bool isEditableGrant(const ProfileGuestGrant& grant) {
  // The tests run left to right, so rule is known to be set before its access and decision are
  // read. Callers rely on this and dereference both without testing again.
  return grant.routeCeiling == GuestExecutionRouteCeiling::localNode && grant.rule && grant.rule->access &&
         (grant.rule->decision == AgentPermissionDecision::ask || grant.rule->decision == AgentPermissionDecision::allow);
}

QList<ProfileGuestGrant> matchingGrants(const ProfileGuest& guest, const AgentResourceAccess& access) {
  const QString key = capabilityAccessKey(access);
  QList<ProfileGuestGrant> found;
  for (const auto& grant : guest.grants) {
    // isEditableGrant has to come first, since the key is taken from an access that may be
    // missing.
    if (isEditableGrant(grant) && capabilityAccessKey(*grant.rule->access) == key) {
      found.append(grant);
    }
  }
  return found;
}

GrantChoice choiceFor(const ProfileGuest& guest, const AgentResourceAccess& access) {
  const auto grants = matchingGrants(guest, access);
  if (grants.isEmpty()) {
    return GrantChoice::none;
  }
  for (const auto& grant : grants) {
    if (grant.rule->decision == AgentPermissionDecision::ask) {
      return GrantChoice::ask;
    }
  }
  // Only ask and allow pass matchingGrants, so with no ask found all of the grants are allow.
  return GrantChoice::allow;
}

QList<ProfileGuestGrant> orphanGrants(const ProfileGuest& guest, const QList<CapabilityEntry>& entries) {
  QSet<QString> listed;
  for (const auto& entry : entries) {
    // Placeholder keys stay out of the set; only rows that can show a grant may claim it.
    if (entry.access) {
      listed.insert(entry.key);
    }
  }
  QList<ProfileGuestGrant> orphans;
  for (const auto& grant : guest.grants) {
    // A grant is an orphan for either of two reasons: it is not editable, even if a row exists for
    // its access, or no row has its key. A closed row still claims its grants.
    if (!isEditableGrant(grant) || !listed.contains(capabilityAccessKey(*grant.rule->access))) {
      orphans.append(grant);
    }
  }
  return orphans;
}

bool capabilityChoicesDirty(const ProfileGuest& guest, const QList<CapabilityEntry>& entries,
                            const QHash<QString, GrantChoice>& pending) {
  for (const auto& entry : entries) {
    if (!entry.access) {
      continue;
    }
    const auto it = pending.constFind(entry.key);
    // Compares effective choices, not grants: with both allow and ask held, a pending ask is no
    // change. Rows absent from pending are left out.
    if (it != pending.constEnd() && *it != choiceFor(guest, *entry.access)) {
      return true;
    }
  }
  return false;
}

// The parameters are taken by value so that they live in the coroutine frame across each co_await;
// the reference to hooks in the lambda below points at that copy.
QCoro::Task<void> saveCapabilityChoices(CapabilitySaveHooks hooks, QList<CapabilityEntry> entries,
                                        QHash<QString, GrantChoice> pending) {
  auto fresh = [&hooks]() -> ProfileGuest {
    if (!hooks.stillShown()) {
      throw core::services::StateError(QStringLiteral("Guest 授权页面已关闭"));
    }
    auto guest = hooks.readGuest();
    if (!guest) {
      throw core::services::StateError(QStringLiteral("Guest 已不在列表中"));
    }
    return *guest;
  };
  for (const auto& entry : entries) {
    const auto it = pending.constFind(entry.key);
    if (!entry.access || it == pending.constEnd()) {
      continue;
    }
    const GrantChoice wanted = *it;
    const auto grants = matchingGrants(fresh(), *entry.access);
    // Equal choices are skipped only when at most one grant is held. With allow and ask both held
    // and ask wanted, the choice already matches, but the two grants are still replaced by one.
    if (wanted == choiceFor(fresh(), *entry.access) && grants.size() <= 1) {
      continue;
    }
    // The held list was read before the first revocation, so its revisions may be out of date.
    // Only the grant id is used from it, to find the current grant in a fresh guest.
    for (const auto& held : grants) {
      const auto guest = fresh();
      std::optional<ProfileGuestGrant> latest;
      for (const auto& grant : guest.grants) {
        if (grant.grantId == held.grantId) {
          latest = grant;
        }
      }
      if (!latest) {
        throw core::services::StateError(QStringLiteral("Guest grant 已不存在"));
      }
      co_await hooks.revokeGrant(*latest, guest);
    }
    if (wanted != GrantChoice::none) {
      const auto decision = wanted == GrantChoice::ask ? AgentPermissionDecision::ask : AgentPermissionDecision::allow;
      // Read once more after the last revocation. If the page has closed by then this throws, and
      // the old grants are gone with no new one put.
      co_await hooks.putGrant(*entry.access, decision, fresh());
    }
  }
}

}  // namespace features::identity
