#pragma once

// The custom dictionaries of one language in one analysis space as the node agent holds them, one
// store per (language, space) (core/state/record_store.h). What the dictionary list reads is
// offered to it, so that a dictionary's switch is written on the list as read, one write after the
// other, and a read that started before a switch's answer never lands over it.

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <memory>

#include "core/state/record_store.h"
#include "core/state/state.h"
#include "features/plugins/presentation/pages/settings/analysis/dictionary_management_tab/providers/dictionary_models.h"
#include "features/plugins/presentation/pages/settings/analysis/dictionary_management_tab/providers/query_providers.h"

namespace features::plugin_manager::analysis {

// What the store asks of the node agent: the facade client of the current channel unless a test
// gives its own.
class DictionaryListGateway {
 public:
  virtual ~DictionaryListGateway() = default;
  virtual QCoro::Task<QList<DictionaryInfo>> listDictionaries(LanguageSpaceKey key) = 0;
  virtual QCoro::Task<> updateDictionaryEnabled(QString spaceId, QString dictionaryId, bool enabled) = 0;
};

extern const core::state::Provider<std::shared_ptr<DictionaryListGateway>> dictionaryListGatewayProvider;

// A change sends the switch of each dictionary the user set, on the list as last answered, and
// nothing else, then reads the list, so that one switched elsewhere shows as the node agent holds
// it. A failed write (after others were taken, or past its deadline) reads the list back too, and
// a switch it holds is saved.
class DictionaryListStore final : public core::state::RecordStore<QList<DictionaryInfo>> {
 public:
  explicit DictionaryListStore(LanguageSpaceKey key) : key_(std::move(key)) {}

 protected:
  QCoro::Task<QList<DictionaryInfo>> readRecord() override;
  QCoro::Task<QList<DictionaryInfo>> writeRecord(QList<DictionaryInfo> dictionaries) override;
  // Every switch the user set is what the answer holds; one switched elsewhere is no refusal.
  [[nodiscard]] bool holdsChanges(const QList<DictionaryInfo>& basis, const QList<DictionaryInfo>& asked,
                                  const QList<DictionaryInfo>& answer) const override;
  [[nodiscard]] bool readsAfterFailedWrite() const override { return true; }
  // Watches its gateway, so that the store lives where a scope gives its own.
  [[nodiscard]] std::optional<QString> recordScope() override;

 private:
  LanguageSpaceKey key_;
};

extern const core::state::Family<core::state::NotifierProvider<DictionaryListStore>, LanguageSpaceKey>
    dictionaryListStoreProvider;

// The list for the dictionaries' providers: the read is offered to the key's store too.
[[nodiscard]] QCoro::Task<QList<DictionaryInfo>> readDictionaryList(core::state::Ref& ref, LanguageSpaceKey key);

// The switch a dictionary shows: the store's (the user's while it is written, the stored one
// after) once the store holds the dictionary, else the flag as listed.
[[nodiscard]] bool shownDictionarySwitch(const core::state::RecordState<QList<DictionaryInfo>>& store,
                                         const DictionaryInfo& listed);

}  // namespace features::plugin_manager::analysis
