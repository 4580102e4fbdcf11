#pragma once

#include "vantrel/facade/llm/inbox.pb.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace protocol::llm {

namespace pb = vantrel::facade::llm;

// Refuses a blank project id or an unspecified kind: "invalid project inbox query".
[[nodiscard]] pb::ListProjectInboxRequest listProjectInboxRequest(const QString& projectId,
                                                                  const std::vector<pb::ProjectInboxItemKind>& kinds,
                                                                  bool unreadOnly, const QString& pageToken);
// Ids are trimmed, blank ones dropped and duplicates removed; 1 to 100 must remain:
// "invalid project inbox read mutation" otherwise.
[[nodiscard]] pb::MarkProjectInboxItemsReadRequest markProjectInboxItemsReadRequest(const QString& projectId,
                                                                                    const QStringList& itemIds);

// The text key that titles an item; unspecified and unknown kinds read as an unread message.
[[nodiscard]] QString inboxAttentionKey(int attentionKind);
[[nodiscard]] bool inboxItemOffersOpen(const pb::ProjectInboxItem& item);
[[nodiscard]] bool inboxItemOffersMarkRead(const pb::ProjectInboxItem& item);
// The thread to open: the collaboration's source thread when it is set and not the one
// open now, else the item's thread.
[[nodiscard]] QString inboxThreadToOpen(const pb::ProjectInboxItem& item, const QString& currentThreadId);

}  // namespace protocol::llm
