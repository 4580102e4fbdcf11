/*
 * Runs the validate and initialise requests of the set-up page and turns their outcomes into
 * texts. Each request publishes a loading state, awaits the gateway, and then publishes either the
 * answer or a request failure; exceptions from the gateway call end here. A successful
 * initialisation also invalidates the profile's storage figures. The texts come from two tables
 * indexed by the outcome's integer value, so table order and enum order have to change together.
 */
#include "features/storage_setup/presentation/storage_setup_providers.h"

#include "core/i18n/i18n_providers.h"
#include "features/storage_setup/domain/storage_setup_readiness_providers.h"

namespace features::storage_setup {

// Works on a copy and leaves isLoading as it is; nothing is published until the caller passes the
// copy to setState. validateRoot clears all three parts, while initializeRoot passes false for the
// last one and so keeps the validation.
StorageSetupActionState StorageSetupActionState::cleared(bool clearRequestFailure, bool clearInitialization,
                                                         bool clearValidation) const {
  StorageSetupActionState next = *this;
  if (clearRequestFailure) {
    next.requestFailure.reset();
  }
  if (clearInitialization) {
    next.initialization.reset();
  }
  if (clearValidation) {
    next.validation.reset();
    next.validatedInputPath.reset();
  }
  return next;
}

// The token is taken before the first suspension, because the notifier may be gone when the
// gateway answers. In that case the caller still gets the answer, but no state is touched.
QCoro::Task<StorageRootValidation> StorageSetupNotifier::validateRoot(QString path) {
  auto alive = token();
  auto loading = state().cleared(true, true, true);
  loading.isLoading = true;
  setState(loading);
  const auto gateway = ref().read(storageSetupGatewayProvider);
  // Stays empty only when the request threw. An answer with a negative outcome fills it and is
  // stored as a validation, not as a request failure.
  std::optional<StorageRootValidation> validation;
  try {
    validation = co_await gateway->validateRoot(path);
  } catch (...) {
    // Answered below as a request that could not be made.
  }
  if (!alive.isAlive()) {
    co_return validation.value_or(StorageRootValidation{});
  }
  // Read again after the await, since the copy made before it may be out of date by now.
  auto next = state();
  next.isLoading = false;
  if (validation) {
    next.validation = validation;
    // The path as it was sent, kept next to the answer so that the two can be matched later.
    next.validatedInputPath = path;
    next.requestFailure.reset();
  } else {
    next = next.cleared(false, false, true);
    next.requestFailure = StorageSetupRequestFailure::validationUnavailable;
  }
  setState(next);
  co_return validation.value_or(StorageRootValidation{});
}

// The early return keeps listeners quiet when a plain edit finds no result to clear.
void StorageSetupNotifier::clearValidation() {
  const auto& s = state();
  if (!s.validation && !s.requestFailure && !s.initialization) {
    return;
  }
  setState(s.cleared(true, true, true));
}

// Same course as validateRoot, except that the validation survives, so a failed attempt can be
// repeated without validating again.
QCoro::Task<InitializeStorageRootResult> StorageSetupNotifier::initializeRoot(QString path) {
  auto alive = token();
  auto loading = state().cleared(true, true, false);
  loading.isLoading = true;
  setState(loading);
  const auto gateway = ref().read(storageSetupGatewayProvider);
  std::optional<InitializeStorageRootResult> result;
  try {
    result = co_await gateway->initializeRoot(path);
  } catch (...) {
    // Answered below as a request that could not be made.
  }
  if (!alive.isAlive()) {
    co_return result.value_or(InitializeStorageRootResult{});
  }
  auto next = state();
  next.isLoading = false;
  if (result) {
    next.initialization = result;
    next.requestFailure.reset();
    // Other outcomes leave the figures valid, since a refused initialisation is no reason to
    // measure again.
    if (result->success()) {
      // The profile's storage changed under the figures.
      ref().invalidate(profileStorageConfigProvider);
      ref().invalidate(profileStorageUsageProvider);
    }
  } else {
    next.requestFailure = StorageSetupRequestFailure::initializationUnavailable;
  }
  setState(next);
  co_return result.value_or(InitializeStorageRootResult{});
}

namespace {

struct OutcomeText {
  const char* key;
  const char* fallback;
};

// Indexed by the validation outcome, so entry 0 has to stay the unspecified one and a new outcome
// needs its entry at the same position.
constexpr OutcomeText kValidationTexts[] = {
    {"storage_setup.validation.unspecified", "无法确认目录是否可用，请重试"},
    {"storage_setup.validation.valid", "目录可用"},
    {"storage_setup.validation.path_required", "请选择数据存储目录"},
    {"storage_setup.validation.path_invalid", "目录路径无效"},
    {"storage_setup.validation.metadata_root_forbidden", "请选择系统应用目录以外的位置"},
    {"storage_setup.validation.path_not_directory", "所选路径不是目录"},
    {"storage_setup.validation.parent_not_directory", "目标位置的父路径不是目录"},
    {"storage_setup.validation.parent_not_found", "找不到可用的父目录"},
    {"storage_setup.validation.not_writable", "目录不可写，请检查权限"},
    {"storage_setup.validation.filesystem_error", "无法访问该目录，请检查磁盘后重试"},
};

// In the order of the initialisation outcomes; shared outcomes reuse the validation texts.
constexpr OutcomeText kInitializationTexts[] = {
    {"storage_setup.initialization.unspecified", "未能确认初始化结果，请重试"},
    {"storage_setup.initialization.initialized", "数据存储目录已初始化"},
    {"storage_setup.initialization.already_initialized", "数据存储目录已就绪"},
    kValidationTexts[2],
    kValidationTexts[3],
    kValidationTexts[4],
    kValidationTexts[5],
    kValidationTexts[6],
    kValidationTexts[7],
    kValidationTexts[8],
    {"storage_setup.initialization.already_configured_different_root", "数据存储目录已经配置，如需更换请在设置中迁移"},
    {"storage_setup.initialization.layout_creation_failed", "无法创建数据目录结构，请检查磁盘后重试"},
    {"storage_setup.initialization.config_read_failed", "无法读取现有存储配置，请重试"},
    {"storage_setup.initialization.config_write_failed", "无法保存数据目录配置，请重试"},
    kValidationTexts[9],
};

// Keys are plain ASCII, but the fallbacks hold Chinese text and have to be decoded as UTF-8.
QString lookup(core::state::ProviderContainer* texts, const OutcomeText& text) {
  return core::i18n::tr(texts, QString::fromLatin1(text.key), QString::fromUtf8(text.fallback));
}

}  // namespace

QString validationOutcomeText(core::state::ProviderContainer* texts, StorageRootValidationOutcome outcome) {
  return lookup(texts, kValidationTexts[static_cast<int>(outcome)]);
}

// Entries 3 to 9 of this table repeat validation entries 2 to 8, and entry 14 repeats entry 9. An
// outcome with the value 9 therefore reads kValidationTexts[8], the text for a directory that
// cannot be written.
QString initializationOutcomeText(core::state::ProviderContainer* texts, StorageRootInitializationOutcome outcome) {
  return lookup(texts, kInitializationTexts[static_cast<int>(outcome)]);
}

}  // namespace features::storage_setup

namespace features::storage_setup {

const core::state::NotifierProvider<StorageSetupNotifier> storageSetupNotifierProvider(
    {.name = "storageSetupNotifierProvider"});

}  // namespace features::storage_setup
