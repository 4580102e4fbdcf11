/*
 * Carries dictionary, stopword, synonym and asset calls from the app's models to the facade and
 * back. The unary methods share one path: build a facade stub over stub_, convert the arguments,
 * await the call, pass the answer through analysisResponseChecked, then convert what the caller
 * needs or return nothing. Import and export are streams that report through callbacks instead of
 * a task, so a failure during the call reaches onFailed or onError rather than being thrown. stub_
 * is the client's only state.
 */
#include "features/plugins/data/analysis/analysis_clients.h"

#include "features/plugins/data/analysis/analysis_dictionary_facade_stub.h"
#include "features/plugins/data/analysis/analysis_dictionary_wire.h"
#include "features/plugins/data/analysis/analysis_dictionary_write_wire.h"
#include "features/plugins/data/analysis/analysis_response_check.h"

namespace features::plugin_manager::analysis {

namespace clientpb = ::vantrel::facade::analysis;

// Keeps the protobuf request type out of the header: the class there only points to this struct,
// which owns the open stream.
struct DictionaryImportStream::Call final {
  std::unique_ptr<core::connection::ClientStream<clientpb::ImportDictionaryRequest>> stream;
};

// call and the stream inside it must not be null, since the methods below use both unchecked;
// importDictionary sets the stream before it constructs this object.
DictionaryImportStream::DictionaryImportStream(std::unique_ptr<Call> call) : call_(std::move(call)) {}
// Has to be defined where Call is complete, because unique_ptr needs the full type to delete it.
DictionaryImportStream::~DictionaryImportStream() = default;

bool DictionaryImportStream::writeMeta(const DictionaryImportMeta& meta) {
  return call_->stream->write(dictionaryImportMetaToPb(meta));
}

// index goes out as given: nothing here counts blocks or checks that the meta came first, so the
// caller is responsible for both. The result is that of the stream's own write.
bool DictionaryImportStream::writeChunk(const QByteArray& chunk, qint64 index) {
  return call_->stream->write(dictionaryImportChunkToPb(chunk, index));
}

void DictionaryImportStream::writesDone() { call_->stream->writesDone(); }
void DictionaryImportStream::cancel() { call_->stream->cancel(); }

// The arguments are taken by value, so the coroutine frame owns them while the call is suspended;
// references could dangle once the caller moves on.
QCoro::Task<DictionaryInfo> AnalysisDictionaryFacadeServiceClient::upsertDictionary(
    DictionaryUpsert upsert, core::connection::CallOptions options) const {
  const AnalysisDictionaryFacadeStub facade(stub_);
  const auto response = co_await facade.upsertDictionary(dictionaryUpsertToPb(upsert), std::move(options));
  // Checked before dictionary() is read: protobuf returns a default message for an unset field, so
  // a failure could otherwise look like an empty dictionary.
  co_return dictionaryInfoFromPb(analysisResponseChecked(response).dictionary());
}

QCoro::Task<> AnalysisDictionaryFacadeServiceClient::deleteDictionary(QString spaceId, QString dictionaryId,
                                                                      core::connection::CallOptions options) const {
  const AnalysisDictionaryFacadeStub facade(stub_);
  // Nothing from the answer is returned, so the check is made for its throw alone; without it a
  // reported failure would pass as success. The other methods that return Task<> work the same
  // way.
  analysisResponseChecked(
      co_await facade.deleteDictionary(dictionaryDeleteToPb(spaceId, dictionaryId), std::move(options)));
}

QCoro::Task<> AnalysisDictionaryFacadeServiceClient::updateDictionaryEnabled(
    QString spaceId, QString dictionaryId, bool enabled, core::connection::CallOptions options) const {
  const AnalysisDictionaryFacadeStub facade(stub_);
  analysisResponseChecked(co_await facade.updateDictionaryEnabled(
      dictionaryEnabledToPb(spaceId, dictionaryId, enabled), std::move(options)));
}

QCoro::Task<DictionaryEntriesAdded> AnalysisDictionaryFacadeServiceClient::addDictionaryEntries(
    DictionaryEntriesAddition addition, core::connection::CallOptions options) const {
  const AnalysisDictionaryFacadeStub facade(stub_);
  const auto response =
      co_await facade.addDictionaryEntries(dictionaryEntriesAdditionToPb(addition), std::move(options));
  co_return dictionaryEntriesAddedFromPb(analysisResponseChecked(response));
}

QCoro::Task<> AnalysisDictionaryFacadeServiceClient::removeDictionaryEntries(
    QString spaceId, QString dictionaryId, QStringList words, core::connection::CallOptions options) const {
  const AnalysisDictionaryFacadeStub facade(stub_);
  analysisResponseChecked(co_await facade.removeDictionaryEntries(
      dictionaryEntriesRemovalToPb(spaceId, dictionaryId, words), std::move(options)));
}

QCoro::Task<> AnalysisDictionaryFacadeServiceClient::updateDictionaryEntry(
    QString spaceId, QString dictionaryId, DictionaryEntry entry, core::connection::CallOptions options) const {
  const AnalysisDictionaryFacadeStub facade(stub_);
  analysisResponseChecked(co_await facade.updateDictionaryEntry(
      dictionaryEntryUpdateToPb(spaceId, dictionaryId, entry), std::move(options)));
}

QCoro::Task<int> AnalysisDictionaryFacadeServiceClient::addStopwords(QString spaceId, QString language,
                                                                     QStringList words,
                                                                     core::connection::CallOptions options) const {
  const AnalysisDictionaryFacadeStub facade(stub_);
  const auto response =
      co_await facade.addStopwords(stopwordsAdditionToPb(spaceId, language, words), std::move(options));
  // Taken from the answer, not from words.size(), so it is what the service says it added.
  co_return analysisResponseChecked(response).added_count();
}

QCoro::Task<int> AnalysisDictionaryFacadeServiceClient::removeStopwords(QString spaceId, QString language,
                                                                        QStringList words,
                                                                        core::connection::CallOptions options) const {
  const AnalysisDictionaryFacadeStub facade(stub_);
  const auto response =
      co_await facade.removeStopwords(stopwordsRemovalToPb(spaceId, language, words), std::move(options));
  co_return analysisResponseChecked(response).removed_count();
}

QCoro::Task<> AnalysisDictionaryFacadeServiceClient::upsertSynonymGroup(SynonymGroupUpsert upsert,
                                                                        core::connection::CallOptions options) const {
  const AnalysisDictionaryFacadeStub facade(stub_);
  analysisResponseChecked(co_await facade.upsertSynonymGroup(synonymGroupUpsertToPb(upsert), std::move(options)));
}

QCoro::Task<> AnalysisDictionaryFacadeServiceClient::deleteSynonymGroup(QString spaceId, QString groupId,
                                                                        QString language,
                                                                        core::connection::CallOptions options) const {
  const AnalysisDictionaryFacadeStub facade(stub_);
  analysisResponseChecked(
      co_await facade.deleteSynonymGroup(synonymGroupDeleteToPb(spaceId, groupId, language), std::move(options)));
}

QCoro::Task<> AnalysisDictionaryFacadeServiceClient::upsertAnalysisAsset(AnalysisAssetUpsert upsert,
                                                                         core::connection::CallOptions options) const {
  const AnalysisDictionaryFacadeStub facade(stub_);
  analysisResponseChecked(co_await facade.upsertAnalysisAsset(analysisAssetUpsertToPb(upsert), std::move(options)));
}

QCoro::Task<> AnalysisDictionaryFacadeServiceClient::deleteAnalysisAsset(AnalysisAssetKey key,
                                                                         core::connection::CallOptions options) const {
  const AnalysisDictionaryFacadeStub facade(stub_);
  analysisResponseChecked(co_await facade.deleteAnalysisAsset(analysisAssetDeleteToPb(key), std::move(options)));
}

// Wraps the caller's handlers in ones that take wire messages, opens the call and returns the
// object that owns it. Each handler is moved out along the way, so handlers is spent by the end.
std::unique_ptr<DictionaryImportStream> AnalysisDictionaryFacadeServiceClient::importDictionary(
    DictionaryImportHandlers handlers, core::connection::CallOptions options) const {
  core::connection::ClientStreamHandlers<clientpb::ImportDictionaryResponse> wire;
  wire.onFinished = [onImported = std::move(handlers.onImported), onFailed = std::move(handlers.onFailed)](
                        core::connection::RpcResult<clientpb::ImportDictionaryResponse> result) {
    // The outcome is settled first and the callbacks run after the try block, so an exception
    // thrown by onImported is not caught here and reported as a failed import, and at most one of
    // the two is called.
    std::exception_ptr failure;
    DictionaryImportResult imported;
    if (!result.ok()) {
      failure = std::make_exception_ptr(core::services::GrpcStatusError(result.status));
    } else {
      // This is a plain callback with no task to carry an exception, so one thrown by the check or
      // the conversion is captured and handed to onFailed.
      try {
        imported = dictionaryImportResultFromPb(analysisResponseChecked(result.response));
      } catch (...) {
        failure = std::current_exception();
      }
    }
    if (failure) {
      // Calling an empty std::function throws, so this test lets a caller leave the handler unset.
      if (onFailed) {
        onFailed(failure);
      }
    } else if (onImported) {
      onImported(imported);
    }
  };
  wire.onDrained = std::move(handlers.onDrained);
  auto call = std::make_unique<DictionaryImportStream::Call>();
  call->stream = AnalysisDictionaryFacadeStub(stub_).importDictionary(std::move(wire), std::move(options));
  return std::make_unique<DictionaryImportStream>(std::move(call));
}

// The request is converted once, here; the listeners then share that message, while each gets its
// own inner handlers.
core::async::Stream<DictionaryExportChunk> AnalysisDictionaryFacadeServiceClient::exportDictionary(
    DictionaryExportRequest request, core::connection::CallOptions options) const {
  auto wire = AnalysisDictionaryFacadeStub(stub_).exportDictionary(dictionaryExportRequestToPb(request),
                                                                   std::move(options));
  // wire is captured by value because the stream can be listened to after this function has
  // returned.
  return core::async::Stream<DictionaryExportChunk>(
      [wire](core::async::StreamHandlers<DictionaryExportChunk> handlers) {
        core::async::StreamHandlers<clientpb::ExportDictionaryResponse> inner;
        // onError is needed twice, for a message that reports a failure and for a call that ends
        // badly. This copy must be taken before the move into inner.onError below, or it would
        // come from a moved-from function.
        inner.onData = [onData = handlers.onData, onError = handlers.onError](
                           const clientpb::ExportDictionaryResponse& message) {
          if (core::services::hasFailure(message)) {
            if (onError) {
              onError(std::make_exception_ptr(core::services::commonPublicFailureFromError(message.error())));
            }
            // Returning here keeps a message that reports a failure from also being delivered as a
            // chunk.
            return;
          }
          if (onData) {
            onData(dictionaryExportChunkFromPb(message));
          }
        };
        inner.onError = std::move(handlers.onError);
        inner.onDone = std::move(handlers.onDone);
        return wire.listen(std::move(inner));
      });
}

}  // namespace features::plugin_manager::analysis
