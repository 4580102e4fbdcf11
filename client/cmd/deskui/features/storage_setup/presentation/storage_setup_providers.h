#pragma once

// The request state of the first-run set-up page: validating and initialising the chosen data
// directory. Failed requests are kept as state, never raised.

#include "core/state/state.h"
#include "features/storage_setup/domain/profile_storage_providers.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <optional>

namespace features::storage_setup {

enum class StorageSetupRequestFailure { validationUnavailable, initializationUnavailable };

struct StorageSetupActionState final {
  bool isLoading = false;
  std::optional<StorageSetupRequestFailure> requestFailure;
  std::optional<InitializeStorageRootResult> initialization;
  std::optional<StorageRootValidation> validation;
  std::optional<QString> validatedInputPath;  // the trimmed path the validation belongs to

  // Clearing the validation clears its path too.
  [[nodiscard]] StorageSetupActionState cleared(bool requestFailure, bool initialization, bool validation) const;
  bool operator==(const StorageSetupActionState&) const = default;
};

class StorageSetupNotifier final : public core::state::Notifier<StorageSetupActionState> {
 public:
  StorageSetupActionState build() override { return {}; }

  // A failed request answers an unspecified validation and leaves validationUnavailable.
  QCoro::Task<StorageRootValidation> validateRoot(QString path);
  // No new state when there is nothing to clear.
  void clearValidation();
  // The validation stays; a failed request answers an unspecified result and leaves
  // initializationUnavailable.
  QCoro::Task<InitializeStorageRootResult> initializeRoot(QString path);
};

extern const core::state::NotifierProvider<StorageSetupNotifier> storageSetupNotifierProvider;

// The text of an outcome, looked up in the nearest table.
[[nodiscard]] QString validationOutcomeText(core::state::ProviderContainer* texts, StorageRootValidationOutcome outcome);
[[nodiscard]] QString initializationOutcomeText(core::state::ProviderContainer* texts,
                                                StorageRootInitializationOutcome outcome);

}  // namespace features::storage_setup
