/*
 * Builds the two project inbox requests and answers what an inbox item offers in the interface.
 * The request builders trim and check their input first and throw ArgumentError before any message
 * is filled. The item functions keep no state and work from the item alone, apart from the thread
 * to open, which also depends on the thread open now.
 */
#include "protocol/llm/inbox_rules.h"

#include "core/utils/text_rules.h"
#include "protocol/llm/wire_bytes.h"

namespace protocol::llm {

pb::ListProjectInboxRequest listProjectInboxRequest(const QString& projectId,
                                                    const std::vector<pb::ProjectInboxItemKind>& kinds,
                                                    bool unreadOnly, const QString& pageToken) {
  const QString project = core::utils::trimmed(projectId);
  bool kindsValid = true;
  // An empty list is valid and sends no kinds. Only the unspecified value is refused; numbers
  // unknown to this build pass.
  for (auto kind : kinds) kindsValid = kindsValid && kind != pb::PROJECT_INBOX_ITEM_KIND_UNSPECIFIED;
  if (project.isEmpty() || !kindsValid) throw ArgumentError(QStringLiteral("invalid project inbox query"));
  pb::ListProjectInboxRequest request;
  request.set_project_id(toStd(project));
  for (auto kind : kinds) request.add_kinds(kind);
  request.set_unread_only(unreadOnly);
  request.set_page_size(20);
  request.set_page_token(toStd(pageToken));
  return request;
}

pb::MarkProjectInboxItemsReadRequest markProjectInboxItemsReadRequest(const QString& projectId,
                                                                      const QStringList& itemIds) {
  const QString project = core::utils::trimmed(projectId);
  QStringList ids;
  for (const QString& raw : itemIds) {
    const QString id = core::utils::trimmed(raw);
    // Keeps the first occurrence and the given order: {" a", "a", ""} becomes {"a"}. The limit of
    // 100 is tested after this, so 150 raw ids with 60 distinct ones are accepted.
    if (!id.isEmpty() && !ids.contains(id)) ids.append(id);
  }
  if (project.isEmpty() || ids.isEmpty() || ids.size() > 100) {
    throw ArgumentError(QStringLiteral("invalid project inbox read mutation"));
  }
  pb::MarkProjectInboxItemsReadRequest request;
  request.set_project_id(toStd(project));
  for (const QString& id : ids) request.add_item_ids(toStd(id));
  return request;
}

QString inboxAttentionKey(int attentionKind) {
  static const char* const names[] = {"waiting_user", "blocked", "usage_limited", "budget_limited", "completed",
                                      "failed", "cancelled", "result", "cancel_request"};
  const QString prefix = QStringLiteral("llm.project_inbox.attention.");
  // The names are ordered by kind number starting at 1, so 1 gives waiting_user and 9 gives
  // cancel_request. A new name needs the upper bound raised with it.
  if (attentionKind >= 1 && attentionKind <= 9) return prefix + QLatin1String(names[attentionKind - 1]);
  return prefix + QStringLiteral("unread_message");
}

bool inboxItemOffersOpen(const pb::ProjectInboxItem& item) {
  return !item.thread_id().empty() || item.has_collaboration();
}

bool inboxItemOffersMarkRead(const pb::ProjectInboxItem& item) {
  // An unspecified or unknown read status counts as not read, so the action stays on offer.
  return item.read_status() != pb::PROJECT_INBOX_READ_STATUS_READ;
}

QString inboxThreadToOpen(const pb::ProjectInboxItem& item, const QString& currentThreadId) {
  if (item.has_collaboration()) {
    const QString source = fromStd(item.collaboration().source_thread_id());
    // With current thread "t1", source "t2" is returned, while source "t1" falls through to the
    // item's own thread, which may be empty.
    if (!source.isEmpty() && source != currentThreadId) return source;
  }
  return fromStd(item.thread_id());
}

}  // namespace protocol::llm
