/*
 * Works out which sync modes a folder can be given and runs the dialog's load and save steps
 * against the watch gateway. Both steps raise busy, announce it, await the gateway, then store the
 * result or a public error message. A successful save ends in load, so the shown watches come from
 * the gateway again.
 */
#include "features/knowledge/bases/domain/kb_watch_models.h"

#include "core/services/public_failure.h"

namespace features::knowledge_base {

// Native events alone give nativeEvents, localEventsOnly, manual; with no event capability just
// manual is left.
QList<DirectorySyncMode> offeredSyncModes(const DirectoryStorageDetection& detection) {
  const bool native = detection.capabilities.contains(WatchCapability::nativeEvents);
  const bool provider = detection.capabilities.contains(WatchCapability::providerEvents);
  QList<DirectorySyncMode> modes;
  if (native) modes.append(DirectorySyncMode::nativeEvents);
  if (provider) modes.append(DirectorySyncMode::providerEvents);
  if (native) modes.append(DirectorySyncMode::localEventsOnly);
  if (native && provider) modes.append(DirectorySyncMode::hybrid);
  modes.append(DirectorySyncMode::manual);
  return modes;
}

QCoro::Task<void> DirectorySyncState::load() {
  // The coroutine's own copy of the flag outlives the object, so it can be tested after the await
  // before any member is touched.
  const auto alive = alive_;
  busy = true;
  changed();
  try {
    auto loaded = co_await gateway_->list(knowledgeBaseId_);
    if (!*alive) co_return;
    watches = std::move(loaded);
  } catch (...) {
    if (!*alive) co_return;
    errorText = core::services::publicErrorMessage(std::current_exception());
  }
  busy = false;
  changed();
}

QCoro::Task<void> DirectorySyncState::save() {
  const QString trimmed = path.trimmed();
  if (trimmed.isEmpty()) co_return;
  const auto alive = alive_;
  busy = true;
  errorText.reset();
  changed();
  try {
    (void)co_await gateway_->put(deleteMissingFiles, knowledgeBaseId_, mode, trimmed);
  } catch (...) {
    if (!*alive) co_return;
    errorText = core::services::publicErrorMessage(std::current_exception());
    busy = false;
    changed();
    co_return;
  }
  if (!*alive) co_return;
  path.clear();
  detection.reset();
  // busy is still true here; load lowers it.
  co_await load();
}

}  // namespace features::knowledge_base

namespace features::knowledge_base {

const core::state::Provider<std::shared_ptr<KBDirectoryWatchGateway>> kbDirectoryWatchGatewayProvider(
    [](core::state::Ref&) { return makeGrpcKBDirectoryWatchGateway(); }, {.name = "kbDirectoryWatchGatewayProvider"});

}  // namespace features::knowledge_base
