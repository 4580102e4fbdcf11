#pragma once

// The knowledge bases of the node agent as the pages and the chat's picker read them: an
// asynchronous list (loading, data or error); reading it starts the load, invalidating it loads
// again. The list comes from the knowledge-base gateway.

#include "core/state/state.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

namespace features::knowledge_base {

struct KnowledgeBase final {
  QString id;
  QString name;
  QString description;
  QStringList labels;
  int documentCount = 0;

  bool operator==(const KnowledgeBase&) const = default;
};

// One listing of the node agent's knowledge bases, in its order.
using KnowledgeBaseLister = std::function<QCoro::Task<QList<KnowledgeBase>>()>;

// Until the knowledge-base service is bound the list is empty.
inline const core::state::Provider<KnowledgeBaseLister> knowledgeBaseListerProvider(
    [](core::state::Ref&) -> KnowledgeBaseLister {
      return []() -> QCoro::Task<QList<KnowledgeBase>> { co_return QList<KnowledgeBase>{}; };
    },
    {.name = "knowledgeBaseListerProvider"});

class KnowledgeBaseListNotifier final : public core::state::AsyncNotifier<QList<KnowledgeBase>> {
 public:
  QCoro::Task<QList<KnowledgeBase>> build() override;
};

inline const core::state::AsyncNotifierProvider<KnowledgeBaseListNotifier> knowledgeBaseListProvider(
    {.name = "knowledgeBaseListProvider"});

}  // namespace features::knowledge_base
