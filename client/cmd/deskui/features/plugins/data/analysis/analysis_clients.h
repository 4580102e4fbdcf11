#pragma once

// The client of the node agent's analysis dictionary facade over the client models: it sits on
// the connector's channel with the app's interceptors and no worker-type header. It sets no
// deadline: each caller passes its own. A call that ends with a status other than OK throws a
// GrpcStatusError; an answer that reports a failure throws its common public failure.

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QString>
#include <QStringList>
#include <exception>
#include <functional>
#include <memory>

#include "core/async/stream.h"
#include "core/connection/call_options.h"
#include "core/connection/rpc_stub.h"
#include "features/plugins/domain/analysis/analysis_dictionary_write_models.h"

namespace features::plugin_manager::analysis {

struct DictionaryImportHandlers final {
  // Exactly once, unless the upload was cancelled first: the answer, or why the call failed.
  std::function<void(DictionaryImportResult)> onImported;
  std::function<void(std::exception_ptr)> onFailed;
  // Each time every queued block has gone out, while the writing side is open.
  std::function<void()> onDrained;
};

// One streamed import: the caller writes the meta, then the blocks (one at a time on onDrained),
// then writesDone. Destroying it cancels the call.
class DictionaryImportStream final {
 public:
  struct Call;
  explicit DictionaryImportStream(std::unique_ptr<Call> call);
  DictionaryImportStream(const DictionaryImportStream&) = delete;
  DictionaryImportStream& operator=(const DictionaryImportStream&) = delete;
  ~DictionaryImportStream();

  bool writeMeta(const DictionaryImportMeta& meta);
  bool writeChunk(const QByteArray& chunk, qint64 index);
  void writesDone();
  void cancel();

 private:
  std::unique_ptr<Call> call_;
};

class AnalysisDictionaryFacadeServiceClient final {
 public:
  explicit AnalysisDictionaryFacadeServiceClient(core::connection::RpcStub stub) : stub_(std::move(stub)) {}

  // Dictionaries and entries.
  [[nodiscard]] QCoro::Task<DictionaryInfo> upsertDictionary(DictionaryUpsert upsert,
                                                             core::connection::CallOptions options = {}) const;
  [[nodiscard]] QCoro::Task<> deleteDictionary(QString spaceId, QString dictionaryId,
                                               core::connection::CallOptions options = {}) const;
  [[nodiscard]] QCoro::Task<> updateDictionaryEnabled(QString spaceId, QString dictionaryId, bool enabled,
                                                      core::connection::CallOptions options = {}) const;
  [[nodiscard]] QCoro::Task<DictionaryEntriesAdded> addDictionaryEntries(
      DictionaryEntriesAddition addition, core::connection::CallOptions options = {}) const;
  [[nodiscard]] QCoro::Task<> removeDictionaryEntries(QString spaceId, QString dictionaryId, QStringList words,
                                                      core::connection::CallOptions options = {}) const;
  [[nodiscard]] QCoro::Task<> updateDictionaryEntry(QString spaceId, QString dictionaryId, DictionaryEntry entry,
                                                    core::connection::CallOptions options = {}) const;
  // Stopwords and synonyms; the counts are the answer's.
  [[nodiscard]] QCoro::Task<int> addStopwords(QString spaceId, QString language, QStringList words,
                                              core::connection::CallOptions options = {}) const;
  [[nodiscard]] QCoro::Task<int> removeStopwords(QString spaceId, QString language, QStringList words,
                                                 core::connection::CallOptions options = {}) const;
  [[nodiscard]] QCoro::Task<> upsertSynonymGroup(SynonymGroupUpsert upsert,
                                                 core::connection::CallOptions options = {}) const;
  [[nodiscard]] QCoro::Task<> deleteSynonymGroup(QString spaceId, QString groupId, QString language,
                                                 core::connection::CallOptions options = {}) const;
  // Text and rule assets.
  [[nodiscard]] QCoro::Task<> upsertAnalysisAsset(AnalysisAssetUpsert upsert,
                                                  core::connection::CallOptions options = {}) const;
  [[nodiscard]] QCoro::Task<> deleteAnalysisAsset(AnalysisAssetKey key,
                                                  core::connection::CallOptions options = {}) const;

  [[nodiscard]] std::unique_ptr<DictionaryImportStream> importDictionary(
      DictionaryImportHandlers handlers, core::connection::CallOptions options = {}) const;
  // Each listener opens its own call; a status other than OK, or a message that reports a
  // failure, arrives as an error.
  [[nodiscard]] core::async::Stream<DictionaryExportChunk> exportDictionary(
      DictionaryExportRequest request, core::connection::CallOptions options = {}) const;

  [[nodiscard]] const core::connection::RpcStub& stub() const { return stub_; }

 private:
  core::connection::RpcStub stub_;
};

}  // namespace features::plugin_manager::analysis
