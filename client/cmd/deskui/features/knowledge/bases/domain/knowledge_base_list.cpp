/*
 * Keeps the shared list of knowledge bases in step with the gateway without rereading it after
 * every edit. The notifier's build and refresh read the whole list, while create, update and
 * delete call the gateway first and then patch the held list. Each step takes a liveness token
 * before its await and touches the state afterwards only if the token still holds. The providers
 * at the end wire the gateway, the list and the selection.
 */
#include "features/knowledge/bases/domain/knowledge_base_list.h"

#include "core/connection/connection_providers.h"
#include "features/knowledge/bases/domain/kb_file_models.h"

namespace features::knowledge_base {

// Name, labels, the sharing flag, the analysis engine and the chunk settings are overwritten
// unconditionally, so a caller must fill them with the current values to keep them. Fields that
// changes lacks, such as id and documentCount, come from this object.
KnowledgeBase KnowledgeBase::copyWith(const KnowledgeBaseChanges& changes) const {
  KnowledgeBase next = *this;
  next.name = changes.name;
  next.labels = changes.labels;
  next.enableNetworkSharing = changes.enableNetworkSharing;
  next.analysisEngineConfig = changes.analysisEngineConfig;
  next.chunkConfig = changes.chunkConfig;
  if (changes.description) next.description = *changes.description;
  if (changes.documentType) next.documentType = *changes.documentType;
  if (changes.embeddingConfig) next.embeddingConfig = changes.embeddingConfig;
  if (changes.ocrConfig) next.ocrConfig = changes.ocrConfig;
  // A declaration only means something while sharing is on.
  if (!changes.enableNetworkSharing) {
    next.networkSharingDeclaration.reset();
  } else if (changes.networkSharingDeclaration) {
    next.networkSharingDeclaration = changes.networkSharingDeclaration;
  }
  return next;
}

QString KnowledgeBase::formattedSize() const {
  return formatKnowledgeSize(totalSizeBytes);
}

// Guards the list edits below: a value that is loading or holds an error has no settled list to
// patch.
bool KnowledgeBaseListNotifier::holdsLoadedList() const {
  return state().kind() == core::state::AsyncValue<QList<KnowledgeBase>>::Kind::Data && !state().isLoading();
}

std::shared_ptr<KnowledgeBaseGateway> KnowledgeBaseListNotifier::gateway() {
  return ref().read(knowledgeBaseGatewayProvider);
}

QCoro::Task<QList<KnowledgeBase>> KnowledgeBaseListNotifier::build() {
  // What was read from the node agent before an outage or a restart is read again from it.
  (void)ref().watch(core::connection::nodeAgentReturnsProvider);
  const auto g = gateway();
  co_return co_await g->listKnowledgeBases();
}

QCoro::Task<void> KnowledgeBaseListNotifier::refresh() {
  if (!signedIn()) co_return;
  auto alive = token();
  const auto g = gateway();
  setState(core::state::AsyncValue<QList<KnowledgeBase>>::loading());
  auto work = [g] { return g->listKnowledgeBases(); };
  // guard turns an exception from the gateway into an error value, so a failure ends up in the
  // state instead of reaching the caller.
  auto next = co_await core::state::guard<QList<KnowledgeBase>>(work);
  if (alive.isAlive()) setState(std::move(next));
}

QCoro::Task<KnowledgeBase> KnowledgeBaseListNotifier::createKnowledgeBase(KnowledgeBaseChanges values) {
  auto alive = token();
  const auto g = gateway();
  KnowledgeBase created = co_await g->createKnowledgeBase(std::move(values));
  // Checked after the await, since a refresh may have started meanwhile. The token comes first so
  // that a disposed notifier's state is not read. If the gateway throws, this point is never
  // reached and the list stays as it was.
  if (alive.isAlive() && holdsLoadedList()) {
    QList<KnowledgeBase> next;
    next.reserve(state().requireValue().size() + 1);
    next.append(created);
    next.append(state().requireValue());
    setState(core::state::AsyncValue<QList<KnowledgeBase>>::data(std::move(next)));
  }
  co_return created;
}

QCoro::Task<KnowledgeBase> KnowledgeBaseListNotifier::updateKnowledgeBase(QString id, KnowledgeBaseChanges values) {
  auto alive = token();
  const auto g = gateway();
  KnowledgeBase updated = co_await g->updateKnowledgeBase(id, std::move(values));
  if (alive.isAlive() && holdsLoadedList()) {
    QList<KnowledgeBase> next = state().requireValue();
    for (auto& kb : next) {
      // The gateway's answer replaces the entry, not the submitted values, and the position is
      // kept.
      if (kb.id == id) kb = updated;
    }
    setState(core::state::AsyncValue<QList<KnowledgeBase>>::data(std::move(next)));
  }
  co_return updated;
}

QCoro::Task<void> KnowledgeBaseListNotifier::deleteKnowledgeBase(QString id) {
  auto alive = token();
  const auto g = gateway();
  co_await g->deleteKnowledgeBase(id);
  if (alive.isAlive() && holdsLoadedList()) {
    QList<KnowledgeBase> next = state().requireValue();
    next.removeIf([&](const KnowledgeBase& kb) { return kb.id == id; });
    setState(core::state::AsyncValue<QList<KnowledgeBase>>::data(std::move(next)));
  }
}

}  // namespace features::knowledge_base

namespace features::knowledge_base {

const core::state::Provider<std::shared_ptr<KnowledgeBaseGateway>> knowledgeBaseGatewayProvider(
    [](core::state::Ref&) { return makeGrpcKnowledgeBaseGateway(); }, {.name = "knowledgeBaseGatewayProvider"});

const core::state::AsyncNotifierProvider<KnowledgeBaseListNotifier> knowledgeBaseListProvider(
    {.name = "knowledgeBaseListProvider", .sessionScoped = true});

// Holds its own copy of the knowledge base, so the list edits above do not change it.
const core::state::StateProvider<std::optional<KnowledgeBase>> selectedKnowledgeBaseProvider(
    [](core::state::Ref&) { return std::optional<KnowledgeBase>(); }, {.name = "selectedKnowledgeBaseProvider"});

}  // namespace features::knowledge_base
