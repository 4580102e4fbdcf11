/*
 * Answers the storage setup gateway's calls from public fields that a test sets beforehand, so
 * code using the gateway can run without an agent. Each call records itself first, then fails,
 * waits or answers as the flags say. Status reads take their answers from a queue, while the other
 * calls return one configured value. The functions at the end build sample statuses, derived from
 * the ready one by changing a few fields.
 */
#pragma once

// A node agent stand-in for the readiness providers: scripted status answers, held answers
// the test completes later, and a count of every call.

#include "core/async/completer.h"
#include "features/storage_setup/domain/storage_setup_readiness_providers.h"

#include <QStringList>

#include <deque>
#include <memory>
#include <stdexcept>
#include <variant>
#include <utility>

namespace features::storage_setup::testing {

// Thrown for validation and initialization failures too, not just for status reads.
struct StatusReadFailed final : std::runtime_error {
  StatusReadFailed() : std::runtime_error("status read failed") {}
};

class FakeStorageSetupGateway final : public StorageSetupGateway {
 public:
  // The next reads answer these in order; the last one repeats.
  void answer(StorageSetupStatus status) { answers.push_back(status); }
  // A monostate in the queue stands for a failed read, so failures and statuses can be mixed in
  // one sequence.
  void fail() { answers.push_back(std::monostate{}); }

  QCoro::Task<StorageSetupStatus> getStatus() override {
    ++statusReads;
    // Copied before the queue is popped. With A and B queued, reads give A, B, B, as a read never
    // removes the last entry; with nothing queued, a read gives the empty status.
    auto next = answers.empty() ? Answer(StorageSetupStatus::empty()) : answers.front();
    if (answers.size() > 1) {
      answers.pop_front();
    }
    // Checked after the queue has advanced, so a held read still takes its turn in the script, and
    // a queued failure is not thrown.
    if (holdStatus) {
      co_return co_await heldStatus->wait();
    }
    if (std::holds_alternative<std::monostate>(next)) {
      throw StatusReadFailed();
    }
    co_return std::get<StorageSetupStatus>(next);
  }

  QCoro::Task<StorageRootValidation> validateRoot(QString path) override {
    // Recorded before the failure check, so failed attempts are listed as well.
    validatedPaths.append(path);
    if (failValidation) {
      throw StatusReadFailed();
    }
    // The const lvalue cannot be moved from, so the member keeps its value for later calls.
    co_return std::as_const(validation);
  }
  QCoro::Task<InitializeStorageRootResult> initializeRoot(QString path) override {
    initializedPaths.append(path);
    if (failInitialization) {
      throw StatusReadFailed();
    }
    co_return std::as_const(initialization);
  }

  QCoro::Task<ProfileStorageUsage> getProfileStorageUsage() override {
    ++usageReads;
    co_return std::as_const(usage);
  }
  QCoro::Task<std::optional<ProfileStorageConfig>> getProfileStorageConfig() override {
    ++configReads;
    co_return std::as_const(config);
  }

  QCoro::Task<bool> reconnect() override {
    ++reconnects;
    if (holdReconnect) {
      co_return co_await heldReconnect->wait();
    }
    co_return true;
  }

  QCoro::Task<bool> recover() override {
    ++recoveries;
    co_return recoverAnswer;
  }

  using Answer = std::variant<StorageSetupStatus, std::monostate>;
  StorageRootValidation validation{StorageRootValidationOutcome::valid, QStringLiteral("/data/corvane"), false, true,
                                    1536};
  InitializeStorageRootResult initialization{StorageRootInitializationOutcome::initialized,
                                             QStringLiteral("/data/corvane")};
  ProfileStorageUsage usage{.success = true, .profileId = QStringLiteral("p1"), .totalBytes = 2048};
  std::optional<ProfileStorageConfig> config = ProfileStorageConfig{QStringLiteral("/data")};
  int usageReads = 0;
  int configReads = 0;
  bool failValidation = false;
  bool failInitialization = false;
  QStringList validatedPaths;
  QStringList initializedPaths;
  std::deque<Answer> answers;
  int statusReads = 0;
  int reconnects = 0;
  int recoveries = 0;
  bool recoverAnswer = true;
  bool holdStatus = false;
  bool holdReconnect = false;
  // A held read waits on whichever completer is here when it is called.
  std::shared_ptr<core::async::Completer<StorageSetupStatus>> heldStatus =
      std::make_shared<core::async::Completer<StorageSetupStatus>>();
  std::shared_ptr<core::async::Completer<bool>> heldReconnect = std::make_shared<core::async::Completer<bool>>();
};

inline StorageSetupStatus readyStatus() {
  StorageSetupStatus s;
  s.storageRoot = QStringLiteral("/data");
  s.storageInitialized = true;
  s.runtimeReady = true;
  s.runtimePhase = StorageRuntimePhase::ready;
  return s;
}

inline StorageSetupStatus startingStatus() {
  // Only the two runtime fields differ from ready; the storage root stays initialized.
  StorageSetupStatus s = readyStatus();
  s.runtimeReady = false;
  s.runtimePhase = StorageRuntimePhase::starting;
  return s;
}

inline StorageSetupStatus failedRuntimeStatus() {
  // runtimeReady is already false from startingStatus.
  StorageSetupStatus s = startingStatus();
  s.runtimePhase = StorageRuntimePhase::error;
  s.runtimeError = QStringLiteral("port in use");
  return s;
}

inline StorageSetupStatus setupRequiredStatus() {
  StorageSetupStatus s = readyStatus();
  s.setupRequired = true;  // every other flag right as well
  return s;
}

}  // namespace features::storage_setup::testing
