/*
 * Runs the user's edits to dictionaries, entries, stopwords, synonym groups and analysis assets,
 * and tells their outcome through one shared state. Apart from the dictionary switch, an edit
 * registers a held save, calls the node agent under a time limit, and keeps the failure or success
 * until it has checked that the notifier is still alive. Only then does it set a message and, on
 * success, invalidate the providers whose data changed, so that they read again. The switch goes
 * through the dictionary list store instead, which orders the writes and reports what was kept.
 */
#include "features/plugins/presentation/pages/settings/analysis/dictionary_management_tab/providers/dictionary_operation_notifier.h"

#include "core/i18n/i18n_providers.h"
#include "core/services/public_failure.h"
#include "features/plugins/data/analysis/analysis_clients.h"
#include "features/plugins/data/analysis/analysis_plugin_stub.h"
#include "features/plugins/presentation/pages/settings/analysis/dictionary_management_tab/operations/dictionary_text_parsing.h"
#include "features/plugins/presentation/pages/settings/analysis/dictionary_management_tab/providers/client_helpers.h"
#include "features/plugins/presentation/pages/settings/analysis/dictionary_management_tab/providers/dictionary_list_store.h"
#include "features/plugins/presentation/pages/settings/analysis/dictionary_management_tab/providers/query_providers.h"

namespace features::plugin_manager::analysis {

namespace {

// For calls on dictionaries, stopwords and synonym groups, and for deleting an asset.
constexpr std::chrono::seconds kShortOperation{10};
// Twice as long, for calls on dictionary entries and for saving an asset.
constexpr std::chrono::seconds kEntryOperation{20};

core::connection::CallOptions operationDeadline(std::chrono::seconds limit) {
  return analysisDeadline(std::chrono::milliseconds(limit));
}

// The user reads the public message of any failure, never a transport's or a state error's own text.
QString operationErrorText(const std::exception_ptr& failure) { return core::services::publicErrorMessage(failure); }

}  // namespace

// Works only inside the notifier's methods, as it calls ref(), and therefore has to stand after
// the alive check once a method has waited. Key and fallback must be string literals. Further
// arguments are name and value pairs that fill the placeholders: {"count", 5} goes into "{count}".
// The translation table is read at the moment the text is built, so a message follows the language
// in use then.
#define CORVANE_DICTIONARY_TEXT(key, fallback, ...)                                              \
  core::i18n::tr(ref().read(core::i18n::effectiveI18nProvider), QStringLiteral(key), QStringLiteral(fallback), \
                 core::i18n::I18nArgs{__VA_ARGS__})

// Puts the whole state back to its defaults, the error and its details included, and returns an
// equally empty state.
DictionaryOperationState DictionaryOperationNotifier::clearMessage() {
  setState({});
  return {};
}

void DictionaryOperationNotifier::succeed(QString text) { setState(state().copyWith(std::move(text))); }
// For failures told with a fixed text. The held save is marked before the state changes, so a
// listener that reacts to the new state finds the mark already set.
void DictionaryOperationNotifier::fail(QString text, core::feedback::AppFeedbackFailureOrigin origin,
                                       core::feedback::AppFeedbackMessageForm form) {
  markNotKept();
  setState(state().copyWith(std::nullopt, std::move(text), origin, form));
}
// For failures that come from an exception: origin, form and next step are taken over from the
// caught failure together with its text.
void DictionaryOperationNotifier::fail(const core::feedback::CaughtFailure& failure) {
  markNotKept();
  setState(state().copyWith(std::nullopt, failure.text, failure.origin, failure.form, failure.localNextStep));
}

// The caller must keep the returned pointer in a local until it ends: the list has only weak
// references, so dropping the pointer ends the hold at once.
std::shared_ptr<core::async::HeldSave> DictionaryOperationNotifier::holdWhileRunning() {
  auto held = std::make_shared<core::async::HeldSave>();
  // Entries of finished operations are cleared out when the next one starts, which keeps the list
  // from growing without end.
  std::erase_if(running_, [](const std::weak_ptr<core::async::HeldSave>& w) { return w.expired(); });
  running_.push_back(held);
  return held;
}

void DictionaryOperationNotifier::markNotKept() {
  // A close waiting for the saves stays open when any of them was not kept: which one says it is the same.
  for (const auto& running : running_) {
    // An operation that ended since the last cleanup has left an expired entry; it locks to null
    // and is passed over.
    if (const auto held = running.lock()) {
      held->fail();
      return;
    }
  }
}

// Reads the active space anew at each call; the notifier keeps no copy of it.
QString DictionaryOperationNotifier::spaceId() { return readActiveAnalysisSpaceId(ref()); }

// The list is offered under two keys, language with space and language alone. Both are
// invalidated, or a view that uses the other one would go on showing the old list.
void DictionaryOperationNotifier::invalidateDictionaries(const QString& language) {
  ref().invalidate(dictionariesBySpaceProvider({language, spaceId()}));
  ref().invalidate(dictionariesProvider(language));
}

// No key is given, so the entries of every dictionary are dropped, not just those of the one that
// was edited.
void DictionaryOperationNotifier::invalidateDictionaryEntries() {
  ref().container().invalidateFamily(dictionaryEntriesBySpaceProvider.id());
  ref().container().invalidateFamily(dictionaryEntriesProvider.id());
}

// The same pair of keys as for the dictionary list: language with space, then language alone.
void DictionaryOperationNotifier::invalidateStopwords(const QString& language) {
  ref().invalidate(stopwordsBySpaceProvider({language, spaceId()}));
  ref().invalidate(stopwordsProvider(language));
}

void DictionaryOperationNotifier::invalidateSynonymGroups(const QString& language) {
  ref().invalidate(synonymGroupsBySpaceProvider({language, spaceId()}));
  ref().invalidate(synonymGroupsProvider(language));
}

// The asset lists are dropped only for this type and language, but contents and payloads for all
// assets, since their families are cleared whole. Note the key order: the type comes first here,
// before language and space.
void DictionaryOperationNotifier::invalidateAnalysisTextAssets(const QString& language, int assetType) {
  ref().invalidate(analysisTextAssetsBySpaceProvider({assetType, language, spaceId()}));
  ref().invalidate(analysisTextAssetsProvider({assetType, language}));
  ref().container().invalidateFamily(analysisTextAssetContentProvider.id());
  ref().container().invalidateFamily(analysisAssetPayloadProvider.id());
}

// The other direct edits below follow the same steps: hold, token, call, alive check, message,
// invalidation. A missing description is sent as an empty text.
QCoro::Task<> DictionaryOperationNotifier::createDictionary(QString name, QString language,
                                                            std::optional<QString> description) {
  const auto held = holdWhileRunning();
  // Taken before the first wait, because after it the notifier itself may be gone and only the
  // token can tell.
  auto alive = token();
  // The exception is kept rather than told in the catch block, so that success and failure both
  // pass the alive check first.
  std::exception_ptr failure;
  try {
    // Inside the try, so that an exception from getting the client is told to the user like a
    // failed call.
    const auto client = requireDictionaryClient(ref());
    (void)co_await client->upsertDictionary({spaceId(), name, language, description.value_or(QString())},
                                            operationDeadline(kShortOperation));
  } catch (...) {
    failure = std::current_exception();
  }
  // From here on the notifier's state and ref are used. If it is gone, the method ends without a
  // message, whatever the outcome of the call was.
  if (!alive.isAlive()) {
    co_return;
  }
  if (failure) {
    fail(core::feedback::publicFailureTold(
        failure, CORVANE_DICTIONARY_TEXT("plugin_manager.dictionary.create_failed", "创建失败: {error}",
                                 {"error", operationErrorText(failure)})));
    co_return;
  }
  succeed(CORVANE_DICTIONARY_TEXT("plugin_manager.dictionary.created", "词典创建成功"));
  invalidateDictionaries(language);
}

// Keeps only whether the call succeeded, since the failure text is fixed and names no cause.
QCoro::Task<> DictionaryOperationNotifier::deleteDictionary(QString dictionaryId, QString language) {
  const auto held = holdWhileRunning();
  auto alive = token();
  bool ok = false;
  try {
    const auto client = requireDictionaryClient(ref());
    co_await client->deleteDictionary(spaceId(), dictionaryId, operationDeadline(kShortOperation));
    // Reached only when the call returned without throwing; an exception at any earlier step
    // leaves the flag false.
    ok = true;
  } catch (...) {
    // Not done: told below as a failed operation.
  }
  if (!alive.isAlive()) {
    co_return;
  }
  if (!ok) {
    fail(CORVANE_DICTIONARY_TEXT("plugin_manager.dictionary.delete_failed", "Delete failed"));
    co_return;
  }
  succeed(CORVANE_DICTIONARY_TEXT("plugin_manager.dictionary.deleted", "词典已删除"));
  invalidateDictionaries(language);
}

// Changes the switch through the store of this language and the active space, never by a direct
// call. The store shows the new position while it writes, and it alone compares the answer with
// what was asked.
QCoro::Task<> DictionaryOperationNotifier::switchDictionary(QString dictionaryId, bool enabled, QString language) {
  auto alive = token();
  const QString id = dictionaryId;
  auto task = ref().read(dictionaryListStoreProvider({language, spaceId()}).notifier())
                  .change([id, enabled](QList<DictionaryInfo>& dictionaries) {
                    // Edits the list the store passes in. An id that is not in it changes nothing.
                    for (auto& dictionary : dictionaries) {
                      if (dictionary.id == id) dictionary.enabled = enabled;
                    }
                  });
  const auto change = co_await std::move(task);
  // Gone meanwhile, or a later switch speaks for this one.
  if (!alive.isAlive() || !change.newest || change.refusal == core::state::RecordRefusal::gone) {
    // The message is left to the newest change: when a switch is flipped twice quickly, only the
    // later change reports.
    co_return;
  }
  // The other readers of the list follow what the node agent now holds.
  invalidateDictionaries(language);
  if (change.saved()) {
    succeed(enabled ? CORVANE_DICTIONARY_TEXT("plugin_manager.dictionary.enabled", "词典已启用")
                    : CORVANE_DICTIONARY_TEXT("plugin_manager.dictionary.disabled", "词典已禁用"));
    co_return;
  }
  // Told with a fixed text, as this refusal is not about a call that threw and there is no cause
  // to add.
  if (change.refusal == core::state::RecordRefusal::keptOther) {
    fail(CORVANE_DICTIONARY_TEXT("plugin_manager.dictionary.switch_kept_other", "词典开关未按所选保存，页面显示已保存的状态"));
    co_return;
  }
  // The refusals left here carry an error, such as a failed write or a list that could not be
  // read. The text also depends on the direction: turning a dictionary off gives the disable
  // message followed by the cause.
  const QString cause = operationErrorText(change.error);
  fail(core::feedback::publicFailureTold(
      change.error, enabled ? CORVANE_DICTIONARY_TEXT("plugin_manager.dictionary.enable_failed", "启用词典失败: {error}",
                                                      {"error", cause})
                            : CORVANE_DICTIONARY_TEXT("plugin_manager.dictionary.disable_failed", "禁用词典失败: {error}",
                                                      {"error", cause})));
}

// Sends a list with a single entry through the same call that the batch uses. On success the
// dictionary list is refreshed along with the entries.
QCoro::Task<> DictionaryOperationNotifier::addDictionaryEntry(QString dictionaryId, QString language, QString word,
                                                              std::optional<QString> pos, double weight) {
  const auto held = holdWhileRunning();
  auto alive = token();
  std::exception_ptr failure;
  try {
    const auto client = requireDictionaryClient(ref());
    (void)co_await client->addDictionaryEntries({spaceId(), dictionaryId, {{word, pos, weight}}, true},
                                                operationDeadline(kEntryOperation));
  } catch (...) {
    failure = std::current_exception();
  }
  if (!alive.isAlive()) {
    co_return;
  }
  if (failure) {
    fail(core::feedback::publicFailureTold(
        failure, CORVANE_DICTIONARY_TEXT("plugin_manager.dictionary.add_failed", "添加失败: {error}",
                                 {"error", operationErrorText(failure)})));
    co_return;
  }
  succeed(CORVANE_DICTIONARY_TEXT("plugin_manager.dictionary.entry_added", "词条已添加"));
  invalidateDictionaries(language);
  invalidateDictionaryEntries();
}

QCoro::Task<> DictionaryOperationNotifier::batchAddDictionaryEntries(QString content, QString dictionaryId,
                                                                     QString language) {
  const auto held = holdWhileRunning();
  auto alive = token();
  // Parsed before anything is sent. Nothing has been waited for yet, so the empty case below can
  // report without an alive check.
  const auto lines = parseBatchEntries(content);
  // Text without a usable line ends here as a failure, and no call is made.
  if (lines.isEmpty()) {
    fail(CORVANE_DICTIONARY_TEXT("plugin_manager.dictionary.batch_empty", "未能解析出有效词条"));
    co_return;
  }
  std::exception_ptr failure;
  int processed = 0;
  try {
    const auto client = requireDictionaryClient(ref());
    // All parsed lines travel in one call under one time limit, so there is a single outcome to
    // tell for the whole batch.
    DictionaryEntriesAddition addition{spaceId(), dictionaryId, {}, true};
    for (const auto& line : lines) {
      // A line that gives no weight is sent with weight 0.
      addition.entries.append({line.word, line.pos, line.weight.value_or(0)});
    }
    const auto added = co_await client->addDictionaryEntries(std::move(addition), operationDeadline(kEntryOperation));
    // Added and updated entries count alike: 3 new words and 2 known ones are told as 5 processed.
    processed = added.addedCount + added.updatedCount;
  } catch (...) {
    failure = std::current_exception();
  }
  if (!alive.isAlive()) {
    co_return;
  }
  if (failure) {
    fail(core::feedback::publicFailureTold(
        failure, CORVANE_DICTIONARY_TEXT("plugin_manager.dictionary.batch_failed", "批量添加失败: {error}",
                                 {"error", operationErrorText(failure)})));
    co_return;
  }
  succeed(CORVANE_DICTIONARY_TEXT("plugin_manager.dictionary.batch_done", "已处理 {count} 条词条", {"count", processed}));
  invalidateDictionaries(language);
  invalidateDictionaryEntries();
}

// Takes no language, unlike adding and removing, because only the entries are refreshed afterwards
// and that needs no key.
QCoro::Task<> DictionaryOperationNotifier::updateDictionaryEntry(QString dictionaryId, QString word,
                                                                 std::optional<QString> pos, double weight) {
  const auto held = holdWhileRunning();
  auto alive = token();
  bool ok = false;
  try {
    const auto client = requireDictionaryClient(ref());
    co_await client->updateDictionaryEntry(spaceId(), dictionaryId, {word, pos, weight},
                                           operationDeadline(kEntryOperation));
    ok = true;
  } catch (...) {
    // Not done: told below as a failed operation.
  }
  if (!alive.isAlive()) {
    co_return;
  }
  if (!ok) {
    fail(CORVANE_DICTIONARY_TEXT("plugin_manager.dictionary.update_failed", "Update failed"));
    co_return;
  }
  succeed(CORVANE_DICTIONARY_TEXT("plugin_manager.dictionary.entry_updated", "词条已更新"));
  invalidateDictionaryEntries();
}

QCoro::Task<> DictionaryOperationNotifier::removeDictionaryEntry(QString dictionaryId, QString language, QString word) {
  const auto held = holdWhileRunning();
  auto alive = token();
  bool ok = false;
  try {
    const auto client = requireDictionaryClient(ref());
    // The call takes a list of words; this method always sends exactly one.
    co_await client->removeDictionaryEntries(spaceId(), dictionaryId, {word}, operationDeadline(kEntryOperation));
    ok = true;
  } catch (...) {
    // Not done: told below as a failed operation.
  }
  if (!alive.isAlive()) {
    co_return;
  }
  if (!ok) {
    fail(CORVANE_DICTIONARY_TEXT("plugin_manager.dictionary.delete_failed", "Delete failed"));
    co_return;
  }
  succeed(CORVANE_DICTIONARY_TEXT("plugin_manager.dictionary.entry_deleted", "词条已删除"));
  invalidateDictionaries(language);
  invalidateDictionaryEntries();
}

// The number told is the one the call returned, not the length of the given list, so the two may
// differ.
QCoro::Task<> DictionaryOperationNotifier::addStopwords(QString language, QStringList words) {
  const auto held = holdWhileRunning();
  auto alive = token();
  std::exception_ptr failure;
  int added = 0;
  try {
    const auto client = requireDictionaryClient(ref());
    added = co_await client->addStopwords(spaceId(), language, words, operationDeadline(kShortOperation));
  } catch (...) {
    failure = std::current_exception();
  }
  if (!alive.isAlive()) {
    co_return;
  }
  if (failure) {
    fail(core::feedback::publicFailureTold(
        failure, CORVANE_DICTIONARY_TEXT("plugin_manager.dictionary.add_failed", "添加失败: {error}",
                                 {"error", operationErrorText(failure)})));
    co_return;
  }
  succeed(CORVANE_DICTIONARY_TEXT("plugin_manager.dictionary.stopwords_added", "已添加 {count} 个停用词",
                                  {"count", added}));
  invalidateStopwords(language);
}

QCoro::Task<> DictionaryOperationNotifier::removeStopwords(QString language, QStringList words) {
  const auto held = holdWhileRunning();
  auto alive = token();
  // Kept apart from the count, because 0 removed words is a valid answer and must not be taken for
  // a failure.
  bool ok = false;
  int removed = 0;
  try {
    const auto client = requireDictionaryClient(ref());
    removed = co_await client->removeStopwords(spaceId(), language, words, operationDeadline(kShortOperation));
    ok = true;
  } catch (...) {
    // Not done: told below as a failed operation.
  }
  if (!alive.isAlive()) {
    co_return;
  }
  if (!ok) {
    fail(CORVANE_DICTIONARY_TEXT("plugin_manager.dictionary.delete_failed", "Delete failed"));
    co_return;
  }
  succeed(CORVANE_DICTIONARY_TEXT("plugin_manager.dictionary.stopwords_removed", "已删除 {count} 个停用词",
                                  {"count", removed}));
  invalidateStopwords(language);
}

// Creates through the same upsert that updateSynonymGroup uses; the difference is that no group id
// is given here.
QCoro::Task<> DictionaryOperationNotifier::addSynonymGroup(QString language, QString mainWord, QStringList synonyms) {
  const auto held = holdWhileRunning();
  auto alive = token();
  std::exception_ptr failure;
  try {
    const auto client = requireDictionaryClient(ref());
    co_await client->upsertSynonymGroup({spaceId(), QString(), language, mainWord, synonyms},
                                        operationDeadline(kShortOperation));
  } catch (...) {
    failure = std::current_exception();
  }
  if (!alive.isAlive()) {
    co_return;
  }
  if (failure) {
    fail(core::feedback::publicFailureTold(
        failure, CORVANE_DICTIONARY_TEXT("plugin_manager.dictionary.add_failed", "添加失败: {error}",
                                 {"error", operationErrorText(failure)})));
    co_return;
  }
  succeed(CORVANE_DICTIONARY_TEXT("plugin_manager.dictionary.synonym_added", "同义词组已添加"));
  invalidateSynonymGroups(language);
}

QCoro::Task<> DictionaryOperationNotifier::updateSynonymGroup(QString groupId, QString language,
                                                              std::optional<QString> mainWord,
                                                              std::optional<QStringList> synonyms) {
  const auto held = holdWhileRunning();
  auto alive = token();
  bool ok = false;
  try {
    const auto client = requireDictionaryClient(ref());
    co_await client->upsertSynonymGroup(
        {spaceId(), groupId, language, mainWord.value_or(QString()), synonyms.value_or(QStringList())},
        operationDeadline(kShortOperation));
    ok = true;
  } catch (...) {
    // Not done: told below as a failed operation.
  }
  if (!alive.isAlive()) {
    co_return;
  }
  if (!ok) {
    fail(CORVANE_DICTIONARY_TEXT("plugin_manager.dictionary.update_failed", "Update failed"));
    co_return;
  }
  succeed(CORVANE_DICTIONARY_TEXT("plugin_manager.dictionary.synonym_updated", "同义词组已更新"));
  invalidateSynonymGroups(language);
}

// The call needs the language besides the group id, and the same language then picks the synonym
// lists to refresh.
QCoro::Task<> DictionaryOperationNotifier::deleteSynonymGroup(QString groupId, QString language) {
  const auto held = holdWhileRunning();
  auto alive = token();
  bool ok = false;
  try {
    const auto client = requireDictionaryClient(ref());
    co_await client->deleteSynonymGroup(spaceId(), groupId, language, operationDeadline(kShortOperation));
    ok = true;
  } catch (...) {
    // Not done: told below as a failed operation.
  }
  if (!alive.isAlive()) {
    co_return;
  }
  if (!ok) {
    fail(CORVANE_DICTIONARY_TEXT("plugin_manager.dictionary.delete_failed", "Delete failed"));
    co_return;
  }
  succeed(CORVANE_DICTIONARY_TEXT("plugin_manager.dictionary.synonym_deleted", "同义词组已删除"));
  invalidateSynonymGroups(language);
}

// Saves an asset whose body is text. The first four values, space, type, language and asset id,
// are the same set by which deleteAnalysisTextAsset names an asset.
QCoro::Task<> DictionaryOperationNotifier::saveAnalysisTextAsset(QString assetId, int assetType, QString content,
                                                                 QString displayName, QString fileName,
                                                                 QString language) {
  const auto held = holdWhileRunning();
  auto alive = token();
  std::exception_ptr failure;
  try {
    const auto client = requireDictionaryClient(ref());
    AnalysisAssetUpsert upsert{{spaceId(), assetType, language, assetId}, displayName, fileName, content};
    co_await client->upsertAnalysisAsset(std::move(upsert), operationDeadline(kEntryOperation));
  } catch (...) {
    failure = std::current_exception();
  }
  if (!alive.isAlive()) {
    co_return;
  }
  if (failure) {
    fail(core::feedback::publicFailureTold(
        failure, CORVANE_DICTIONARY_TEXT("plugin_manager.assets.save_failed", "保存失败: {error}",
                                 {"error", operationErrorText(failure)})));
    co_return;
  }
  // The message names the asset by the display name passed in, not by anything in the answer.
  succeed(CORVANE_DICTIONARY_TEXT("plugin_manager.assets.saved", "{name} 已保存", {"name", displayName}));
  invalidateAnalysisTextAssets(language, assetType);
}

// Saves an asset whose body is a structured pattern. It shares the call, messages and refresh with
// saveAnalysisTextAsset.
QCoro::Task<> DictionaryOperationNotifier::saveAnalysisRuleAsset(
    QString assetId, int assetType, QString displayName, QString fileName, QString language,
    AnalysisExtractionRulePattern pattern) {
  const auto held = holdWhileRunning();
  auto alive = token();
  std::exception_ptr failure;
  try {
    const auto client = requireDictionaryClient(ref());
    // The content stays empty and the pattern follows it, where the text variant fills the content
    // and leaves the pattern out. The fields are set by position, so their order must match the
    // struct.
    AnalysisAssetUpsert upsert{{spaceId(), assetType, language, assetId}, displayName, fileName, QString(), pattern};
    co_await client->upsertAnalysisAsset(std::move(upsert), operationDeadline(kEntryOperation));
  } catch (...) {
    failure = std::current_exception();
  }
  if (!alive.isAlive()) {
    co_return;
  }
  if (failure) {
    fail(core::feedback::publicFailureTold(
        failure, CORVANE_DICTIONARY_TEXT("plugin_manager.assets.save_failed", "保存失败: {error}",
                                 {"error", operationErrorText(failure)})));
    co_return;
  }
  succeed(CORVANE_DICTIONARY_TEXT("plugin_manager.assets.saved", "{name} 已保存", {"name", displayName}));
  invalidateAnalysisTextAssets(language, assetType);
}

// Unlike the other deletions here, it keeps the exception, because its failure text includes the
// cause.
QCoro::Task<> DictionaryOperationNotifier::deleteAnalysisTextAsset(QString assetId, int assetType, QString displayName,
                                                                   QString language) {
  const auto held = holdWhileRunning();
  auto alive = token();
  std::exception_ptr failure;
  try {
    const auto client = requireDictionaryClient(ref());
    co_await client->deleteAnalysisAsset({spaceId(), assetType, language, assetId}, operationDeadline(kShortOperation));
  } catch (...) {
    failure = std::current_exception();
  }
  if (!alive.isAlive()) {
    co_return;
  }
  if (failure) {
    fail(core::feedback::publicFailureTold(
        failure, CORVANE_DICTIONARY_TEXT("plugin_manager.assets.delete_failed", "删除失败: {error}",
                                 {"error", operationErrorText(failure)})));
    co_return;
  }
  succeed(CORVANE_DICTIONARY_TEXT("plugin_manager.assets.deleted", "{name} 已删除", {"name", displayName}));
  // Clears the contents and payloads as well as the lists, so the deleted asset's text is not
  // served from an earlier read.
  invalidateAnalysisTextAssets(language, assetType);
}

#undef CORVANE_DICTIONARY_TEXT

}  // namespace features::plugin_manager::analysis

namespace features::plugin_manager::analysis {

// One notifier serves all the edits above, so a new message or error takes its place in the same
// state as the one before.
const core::state::NotifierProvider<DictionaryOperationNotifier> dictionaryOperationProvider(
    {.name = "dictionaryOperationProvider"});

// A second name for the same provider, not a second notifier: whoever watches either one sees the
// same messages. It is a reference, so it has to be defined after the provider it refers to.
const core::state::NotifierProvider<DictionaryOperationNotifier>& analysisOperationProvider =
    dictionaryOperationProvider;

}  // namespace features::plugin_manager::analysis
