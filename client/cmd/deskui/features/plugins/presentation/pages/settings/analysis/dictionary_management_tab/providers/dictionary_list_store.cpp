/*
 * Reads and writes the dictionary list of one language and space, and decides which on/off state a
 * dictionary shows. Calls go through a gateway taken from a provider, so the store and the list
 * readers share one way to the node agent and a test can put its own in place. A write compares
 * the asked list with the stored one, sends the switches that differ and then reads the list
 * again. A list read from outside the store is offered to it under a ticket taken before the read
 * began.
 */
#include "features/plugins/presentation/pages/settings/analysis/dictionary_management_tab/providers/dictionary_list_store.h"

#include "core/state/record_list.h"
#include "features/plugins/data/analysis/analysis_clients.h"
#include "features/plugins/data/analysis/analysis_dictionary_queries.h"
#include "features/plugins/data/analysis/analysis_plugin_stub.h"
#include "features/plugins/presentation/pages/settings/analysis/dictionary_management_tab/providers/client_helpers.h"
#include "features/plugins/presentation/pages/settings/analysis/providers/analysis_client_providers.h"

namespace features::plugin_manager::analysis {

namespace {

// The limit is asked for anew with each call, not once per write: two switches and the read after
// them may take up to 30 seconds together.
constexpr std::chrono::seconds kDictionaryCallDeadline{10};

core::connection::CallOptions dictionaryDeadline() {
  return analysisDeadline(std::chrono::milliseconds(kDictionaryCallDeadline));
}

// The pointer points into the given list, so it holds only while that list lives unchanged. It is
// null when no dictionary has the id.
const DictionaryInfo* dictionaryOf(const QList<DictionaryInfo>& list, const QString& id) {
  for (const auto& dictionary : list) {
    if (dictionary.id == id) return &dictionary;
  }
  return nullptr;
}

class FacadeDictionaryList final : public DictionaryListGateway {
 public:
  explicit FacadeDictionaryList(std::shared_ptr<const AnalysisDictionaryFacadeServiceClient> client)
      : client_(std::move(client)) {}
  QCoro::Task<QList<DictionaryInfo>> listDictionaries(LanguageSpaceKey key) override {
    co_return co_await fetchDictionaries(client_, normalizedAnalysisSpaceId(key.spaceId), key.language,
                                         dictionaryDeadline());
  }
  QCoro::Task<> updateDictionaryEnabled(QString spaceId, QString dictionaryId, bool enabled) override {
    co_await client_->updateDictionaryEnabled(std::move(spaceId), std::move(dictionaryId), enabled,
                                              dictionaryDeadline());
  }

 private:
  std::shared_ptr<const AnalysisDictionaryFacadeServiceClient> client_;
};

// A free coroutine that takes the gateway and key by value: its frame keeps both alive over the
// wait, even when the store that began the read is gone.
QCoro::Task<QList<DictionaryInfo>> readDictionaries(std::shared_ptr<DictionaryListGateway> gateway,
                                                    LanguageSpaceKey key) {
  co_return co_await gateway->listDictionaries(std::move(key));
}

// These two decide what counts as a change, both when a write is built and when its answer is
// judged. Only the enabled flag is compared, so a dictionary renamed elsewhere is neither sent nor
// taken for a refusal.
const auto dictionaryIdOf = [](const DictionaryInfo& d) { return d.id; };
const auto sameDictionarySwitch = [](const DictionaryInfo& a, const DictionaryInfo& b) { return a.enabled == b.enabled; };

// The switch of each dictionary the user set, then the list as the node agent holds it: one
// switched elsewhere shows its state. The first failure ends the write (the list is read back:
// the switches before it were taken).
QCoro::Task<QList<DictionaryInfo>> writeDictionarySwitches(std::shared_ptr<DictionaryListGateway> gateway,
                                                           LanguageSpaceKey key, QString spaceId,
                                                           QList<DictionaryInfo> switched) {
  // One call after the other, in list order. If the second of three throws, the first stands, the
  // third is not sent, and the read below is skipped.
  for (const auto& dictionary : switched) {
    co_await gateway->updateDictionaryEnabled(spaceId, dictionary.id, dictionary.enabled);
  }
  co_return co_await gateway->listDictionaries(std::move(key));
}

}  // namespace

std::optional<QString> DictionaryListStore::recordScope() {
  (void)ref().watch(dictionaryListGatewayProvider);
  return QString();
}

QCoro::Task<QList<DictionaryInfo>> DictionaryListStore::readRecord() {
  return readDictionaries(ref().read(dictionaryListGatewayProvider), key_);
}

QCoro::Task<QList<DictionaryInfo>> DictionaryListStore::writeRecord(QList<DictionaryInfo> dictionaries) {
  const auto stored = record().stored.value_or(QList<DictionaryInfo>{});
  auto switched = core::state::changedItems(stored, dictionaries, dictionaryIdOf, sameDictionarySwitch);
  return writeDictionarySwitches(ref().read(dictionaryListGatewayProvider), key_, normalizedAnalysisSpaceId(key_.spaceId),
                                 std::move(switched));
}

// With d1 off and d2 on as the basis, d1 asked on, and an answer of d1 on and d2 off, the result
// is true: d2 was not part of the request.
bool DictionaryListStore::holdsChanges(const QList<DictionaryInfo>& basis, const QList<DictionaryInfo>& asked,
                                       const QList<DictionaryInfo>& answer) const {
  return core::state::refusedItems(basis, asked, answer, dictionaryIdOf, sameDictionarySwitch).isEmpty();
}

// The ref is used again after the wait, so the caller must keep it alive until the task ends. When
// the read throws, nothing is offered and the caller gets the exception.
QCoro::Task<QList<DictionaryInfo>> readDictionaryList(core::state::Ref& ref, LanguageSpaceKey key) {
  auto gateway = ref.read(dictionaryListGatewayProvider);
  // Taken before the read starts, since it marks the read's place among the writes. Taken after
  // the wait, an old list would pass for a new one.
  const core::state::RecordTicket ticket = core::state::nextRecordTicket();
  auto list = co_await readDictionaries(std::move(gateway), key);
  ref.read(dictionaryListStoreProvider(key).notifier()).offer(ticket, list);
  co_return list;
}

// A dictionary listed as on while the store holds it as off shows off. The listed flag counts only
// when the store has no list, or a list without this id.
bool shownDictionarySwitch(const core::state::RecordState<QList<DictionaryInfo>>& store, const DictionaryInfo& listed) {
  if (const auto& shown = store.shown()) {
    if (const DictionaryInfo* held = dictionaryOf(*shown, listed.id)) return held->enabled;
  }
  return listed.enabled;
}

}  // namespace features::plugin_manager::analysis

namespace features::plugin_manager::analysis {

// The client is watched, not just read, so a changed client yields a new gateway, and the stores
// that watch the gateway follow.
const core::state::Provider<std::shared_ptr<DictionaryListGateway>> dictionaryListGatewayProvider(
    [](core::state::Ref& ref) -> std::shared_ptr<DictionaryListGateway> {
      // A new client with every channel: the facade client follows the connection.
      return std::make_shared<FacadeDictionaryList>(ref.watch(analysisDictionaryClientProvider));
    },
    {.name = "dictionaryListGatewayProvider"});

const core::state::Family<core::state::NotifierProvider<DictionaryListStore>, LanguageSpaceKey>
    dictionaryListStoreProvider({.name = "dictionaryListStoreProvider"});

}  // namespace features::plugin_manager::analysis
