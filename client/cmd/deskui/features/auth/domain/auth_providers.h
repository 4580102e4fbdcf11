#pragma once

// The account status and what is derived from it, the local profiles of this machine and the
// trust state of space certificates in the operating system.

#include "core/i18n/i18n_service.h"
#include "core/state/state.h"
#include "features/auth/domain/auth_gateway.h"
#include "features/auth/domain/auth_models.h"

#include <QStringList>

#include <optional>

namespace features::auth {

// Whether storage set-up is complete; until it is, the account is not asked and reads as signed
// out. The root scope overrides this with the storage set-up readiness; the default answers
// ready, since the default gateway answers "signed out" anyway.
inline const core::state::FutureProvider<bool> authStorageReadyProvider(
    [](core::state::Ref&) -> QCoro::Task<bool> { co_return true; }, {.name = "authStorageReadyProvider"});

// The account status: a signed-out status while storage set-up is not complete; a failure to
// ask is the future's error.
extern const core::state::FutureProvider<AuthStatus> authStatusProvider;

// The signed-in flag of the latest status; while the status reloads or has failed, the last
// known flag; false while nothing is known.
[[nodiscard]] bool lastKnownSignedIn(const core::state::AsyncValue<AuthStatus>& status);
extern const core::state::Provider<bool> isLoggedInProvider;

// The account data sets kept on this machine.
extern const core::state::FutureProvider<ListProfilesResult> localProfilesProvider;

// The family key of a list of space ids: trimmed, empty ones dropped, de-duplicated, sorted,
// joined by U+001F.
[[nodiscard]] QString osTrustStatusMapKey(const QStringList& spaceIds);
// The space ids a family key stands for.
[[nodiscard]] QStringList spaceIdsOfTrustKey(const QString& key);

// Space id to trust state; empty when signed out; when asking fails, every requested space
// reads failed with the public error message.
extern const core::state::Family<core::state::FutureProvider<OsTrustStatusMap>, QString> osTrustStatusMapProvider;

// The result's message on failure; on success the success text, then the sorted, de-duplicated
// spaces whose certificates were not refreshed.
[[nodiscard]] QString formatLoginCertificateSummary(const LoginResult& result,
                                                    const std::optional<core::i18n::I18nService>& table = std::nullopt);

}  // namespace features::auth
