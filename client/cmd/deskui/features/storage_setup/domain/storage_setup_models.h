#pragma once

// The client's view of the node agent's storage set-up: where the data directory is, whether
// it is initialised and whether the full runtime has started.

#include <QString>

#include <cstdint>

namespace features::storage_setup {

enum class StorageRuntimePhase { unspecified, setupRequired, starting, ready, error };

enum class StorageRootValidationOutcome {
  unspecified,
  valid,
  pathRequired,
  pathInvalid,
  metadataRootForbidden,
  pathNotDirectory,
  parentNotDirectory,
  parentNotFound,
  notWritable,
  filesystemError,
};

enum class StorageRootInitializationOutcome {
  unspecified,
  initialized,
  alreadyInitialized,
  pathRequired,
  pathInvalid,
  metadataRootForbidden,
  pathNotDirectory,
  parentNotDirectory,
  parentNotFound,
  notWritable,
  alreadyConfiguredDifferentRoot,
  layoutCreationFailed,
  configReadFailed,
  configWriteFailed,
  filesystemError,
};

// The node agent's status report without its free-text message.
struct StorageSetupStatus final {
  bool setupRequired = false;
  QString metadataRoot;
  QString storageRoot;
  QString sharedRoot;
  QString profilesRoot;
  QString activeProfileId;
  bool storageInitialized = false;
  bool runtimeReady = false;
  StorageRuntimePhase runtimePhase = StorageRuntimePhase::unspecified;
  QString runtimeError;

  // What readers see while the node agent is not connected: not ready, set-up not required.
  [[nodiscard]] static StorageSetupStatus empty() { return {}; }
  // The one readiness rule of the app: set-up not required, storage initialised, runtime
  // ready and its phase ready.
  [[nodiscard]] bool isReady() const {
    return !setupRequired && storageInitialized && runtimeReady && runtimePhase == StorageRuntimePhase::ready;
  }
  bool operator==(const StorageSetupStatus&) const = default;
};

struct StorageRootValidation final {
  StorageRootValidationOutcome outcome = StorageRootValidationOutcome::unspecified;
  QString normalizedPath;
  bool exists = false;
  bool writable = false;
  std::int64_t availableBytes = 0;
  bool operator==(const StorageRootValidation&) const = default;
};

struct InitializeStorageRootResult final {
  StorageRootInitializationOutcome outcome = StorageRootInitializationOutcome::unspecified;
  QString storageRoot;
  QString sharedRoot;
  QString profilesRoot;

  // A directory that was already initialised counts as success too.
  [[nodiscard]] bool success() const {
    return outcome == StorageRootInitializationOutcome::initialized ||
           outcome == StorageRootInitializationOutcome::alreadyInitialized;
  }
  bool operator==(const InitializeStorageRootResult&) const = default;
};

// The disk usage of the active profile's data by kind. A report with success false still carries
// its (zero) figures.
struct ProfileStorageUsage final {
  bool success = false;
  QString profileId;
  QString profileDataRoot;
  std::int64_t totalBytes = 0;
  std::int64_t sqliteBytes = 0;
  std::int64_t indexBytes = 0;
  std::int64_t certBytes = 0;
  std::int64_t pluginBytes = 0;
  std::int64_t otherBytes = 0;
  std::int64_t knowledgeBaseBytes = 0;
  std::int64_t cacheBytes = 0;
  QString message;

  [[nodiscard]] static ProfileStorageUsage empty() { return {}; }
  bool operator==(const ProfileStorageUsage&) const = default;
};

// Where the active profile's data lies.
struct ProfileStorageConfig final {
  QString storageRoot;
  QString profileDataRoot;
  QString sharedStorageRoot;
  QString modelStorageRoot;
  bool operator==(const ProfileStorageConfig&) const = default;
};

}  // namespace features::storage_setup
