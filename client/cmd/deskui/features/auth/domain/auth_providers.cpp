/*
 * Builds the account status and what follows from it on top of the auth gateway. The status waits
 * for storage readiness, the signed-in flag is taken from the status, and the trust states of
 * space certificates are asked for only while that flag is set. The flag and the trust maps watch
 * their sources, so invalidating the status is enough to refresh both. The remaining functions are
 * pure helpers for the trust family key and for the text shown after a login.
 */
#include "features/auth/domain/auth_providers.h"

#include "core/i18n/i18n_providers.h"
#include "core/services/public_failure.h"

#include <QSet>

#include <algorithm>

namespace features::auth {

using core::state::Ref;

const core::state::FutureProvider<AuthStatus> authStatusProvider(
    [](Ref& ref) -> QCoro::Task<AuthStatus> {
      auto gateway = ref.watch(authGatewayProvider);
      // The gateway is watched before this wait but asked only after it, so while storage is not
      // ready no account call is made.
      const bool ready = co_await ref.watch(authStorageReadyProvider.future());
      if (!ready) {
        co_return AuthStatus::signedOut();
      }
      co_return co_await gateway->getAuthStatus();
    },
    {.name = "authStatusProvider"});

bool lastKnownSignedIn(const core::state::AsyncValue<AuthStatus>& status) {
  // An error or a reload keeps the previous value beside it, which is the last known flag.
  const auto& value = status.valueOrNone();
  return value.has_value() && value->isLoggedIn;
}

const core::state::Provider<bool> isLoggedInProvider(
    [](Ref& ref) { return lastKnownSignedIn(ref.watch(authStatusProvider)); }, {.name = "isLoggedInProvider"});

const core::state::FutureProvider<ListProfilesResult> localProfilesProvider(
    [](Ref& ref) -> QCoro::Task<ListProfilesResult> {
      auto gateway = ref.watch(authGatewayProvider);
      co_return co_await gateway->listProfiles();
    },
    {.name = "localProfilesProvider", .autoDispose = true});

// Lists that differ only in order, spacing or repeats share one family entry: {"s2", "s1"} and
// {"s1 ", "s2", "s1"} both give s1, U+001F, s2. Trimming comes before the duplicate check, so " b"
// and "b" count as one.
QString osTrustStatusMapKey(const QStringList& spaceIds) {
  QSet<QString> seen;
  QStringList ids;
  for (const auto& id : spaceIds) {
    const QString trimmed = id.trimmed();
    if (!trimmed.isEmpty() && !seen.contains(trimmed)) {
      seen.insert(trimmed);
      ids.append(trimmed);
    }
  }
  std::sort(ids.begin(), ids.end());
  return ids.join(QChar(0x1F));
}

QStringList spaceIdsOfTrustKey(const QString& key) {
  // Splitting an empty string yields one empty part, so the empty key is answered separately as no
  // ids.
  return key.isEmpty() ? QStringList() : key.split(QChar(0x1F));
}

const core::state::Family<core::state::FutureProvider<OsTrustStatusMap>, QString> osTrustStatusMapProvider(
    [](Ref& ref, const QString& key) -> QCoro::Task<OsTrustStatusMap> {
      auto gateway = ref.watch(authGatewayProvider);
      const bool signedIn = ref.watch(isLoggedInProvider);
      const QStringList ids = spaceIdsOfTrustKey(key);
      if (!signedIn || ids.isEmpty()) {
        co_return OsTrustStatusMap();
      }
      std::exception_ptr failure;
      try {
        co_return co_await gateway->osTrustStatuses(ids);
      } catch (...) {
        failure = std::current_exception();
      }
      const QString message = core::services::publicErrorMessage(failure);
      OsTrustStatusMap failed;
      for (const auto& id : ids) {
        failed.insert(id, OsTrustStatusInfo{.spaceId = id, .kind = OsTrustStatusKind::failed, .errorMessage = message});
      }
      co_return failed;
    },
    {.name = "osTrustStatusMapProvider", .autoDispose = true});

// With team-b, team-a and team-b not refreshed, the second line names team-a、team-b. Repeats are
// dropped while collecting, and the sort makes the text independent of the order they were
// reported in.
QString formatLoginCertificateSummary(const LoginResult& result, const std::optional<core::i18n::I18nService>& table) {
  if (!result.success) {
    return result.message;
  }
  const QString success = core::i18n::tr(table, QStringLiteral("auth.login_success"), QString::fromUtf8("登录成功"));
  QStringList spaces;
  for (const auto& space : result.certificateRefreshFailedSpaces) {
    if (!spaces.contains(space)) {
      spaces.append(space);
    }
  }
  if (spaces.isEmpty()) {
    return success;
  }
  std::sort(spaces.begin(), spaces.end());
  return success + QStringLiteral("\n") +
         core::i18n::tr(table, QStringLiteral("auth.login_certificates_not_refreshed"),
                        QString::fromUtf8("以下空间的证书未刷新：{spaces}"),
                        {{QStringLiteral("spaces"), spaces.join(QString::fromUtf8("、"))}});
}

}  // namespace features::auth
