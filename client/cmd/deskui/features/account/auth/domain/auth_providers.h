#pragma once

// What is derived from the account: the real-name state, the local profiles of this machine,
// the operating-system trust of space certificates, and the texts that sum up a sign-in's
// certificate refresh.

#include "core/i18n/i18n_service.h"
#include "core/state/state.h"
#include "features/account/auth/domain/auth_gateway.h"
#include "features/account/auth/domain/auth_models.h"
#include "features/account/auth/domain/auth_status_provider.h"

#include <QStringList>

#include <memory>
#include <optional>

namespace features::auth {

// Whether the account shown signed in is being confirmed: the node agent process that said so is
// no longer the one followed (another took its place, or none is known since it ended), and the
// one followed now has yet to say whose account it holds. Meanwhile nothing shows it signed in
// (the user menu says it is checking) and the return gate asks nothing of it.
extern const core::state::Provider<bool> accountCheckingProvider;

// Signed out: the not-verified default without a call. Signed in: the node agent's answer; a
// failure is the future's error. Kept for the whole run.
extern const core::state::FutureProvider<RealNameStatusResult> realNameStatusProvider;

// The signed-in account's profile as stored (its name and e-mail); none when the answer holds
// none; a failure is the future's error. It belongs to the session: signed out none is read.
extern const core::state::FutureProvider<std::optional<UserProfile>> storedProfileProvider;

// The account data sets kept on this machine; a failure is the future's error. Kept.
extern const core::state::FutureProvider<ListProfilesResult> localProfilesProvider;

// The trust state of one space's CA: signed out, appOnly "未登录"; a blank id, invalidSpace
// "当前 Space 无效"; else the node agent's answer for the trimmed id, or a failed info with the
// public error message.
extern const core::state::Family<core::state::FutureProvider<OsTrustStatusInfo>, QString> osTrustStatusProvider;
// The same for the active space of the current profile scope.
extern const core::state::FutureProvider<OsTrustStatusInfo> activeSpaceOsTrustStatusProvider;

// The family key of a list of space ids: trimmed, empty ones dropped, de-duplicated, sorted,
// joined by U+001F. The same set in any order and spacing gives the same key.
[[nodiscard]] QString osTrustStatusMapKey(const QStringList& spaceIds);
// The space ids a family key stands for.
[[nodiscard]] QStringList spaceIdsOfTrustKey(const QString& key);
// Space id to trust state; empty when signed out; when asking fails, every space of the key
// reads failed with the public error message. A later answer for the same id wins.
extern const core::state::Family<core::state::FutureProvider<OsTrustStatusMap>, QString> osTrustStatusMapProvider;

// Installs and removes a space's CA in the current user's trust store.
class OsTrustAdmin {
 public:
  virtual ~OsTrustAdmin() = default;
  virtual QCoro::Task<OsTrustStatusInfo> install(QString spaceId) = 0;
  virtual QCoro::Task<OsTrustStatusInfo> remove(QString spaceId) = 0;
};
// Through the account gateway.
extern const core::state::Provider<std::shared_ptr<OsTrustAdmin>> osTrustAdminProvider;

// The trimmed, de-duplicated, sorted ids after "以下 Space 的证书刷新失败："; empty when none is left.
[[nodiscard]] QString formatFailedSpaceIdsMessage(const QStringList& spaceIds,
                                                  const std::optional<core::i18n::I18nService>& table = std::nullopt);
// A failed sign-in: its message. A success: "登录成功", or the partial text followed by the
// failed spaces when some certificates were not refreshed.
[[nodiscard]] QString formatLoginCertificateSummary(const LoginResult& result,
                                                    const std::optional<core::i18n::I18nService>& table = std::nullopt);

}  // namespace features::auth
