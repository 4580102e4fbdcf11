/*
 * Loads the list by awaiting the bound lister; its exceptions pass through build() to the
 * notifier.
 */
#include "features/knowledge_base/domain/knowledge_base_list.h"

namespace features::knowledge_base {

QCoro::Task<QList<KnowledgeBase>> KnowledgeBaseListNotifier::build() {
  const KnowledgeBaseLister list = ref().read(knowledgeBaseListerProvider);
  co_return co_await list();
}

}  // namespace features::knowledge_base
