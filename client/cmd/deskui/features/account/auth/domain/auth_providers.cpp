#include "features/account/auth/domain/auth_providers.h"

#include "core/connection/connection_providers.h"
#include "core/i18n/i18n_providers.h"
#include "core/services/public_failure.h"
#include "core/state/session.h"
#include "core/utils/text_rules.h"
#include "features/account/identity/domain/profile_space_controller.h"

#include <algorithm>

namespace features::auth {

using core::state::Ref;

namespace {

constexpr QChar kUnitSeparator(0x1F);

OsTrustStatusInfo placeholderInfo(OsTrustStatusKind kind, const QString& message) {
  OsTrustStatusInfo info;
  info.message = message;
  info.kind = kind;
  return info;
}

class GatewayOsTrustAdmin final : public OsTrustAdmin {
 public:
  explicit GatewayOsTrustAdmin(std::shared_ptr<AuthGateway> gateway) : gateway_(std::move(gateway)) {}
  QCoro::Task<OsTrustStatusInfo> install(QString spaceId) override {
    return gateway_->installSpaceTrustAnchor(std::move(spaceId));
  }
  QCoro::Task<OsTrustStatusInfo> remove(QString spaceId) override {
    return gateway_->removeSpaceTrustAnchor(std::move(spaceId));
  }

 private:
  std::shared_ptr<AuthGateway> gateway_;
};

}  // namespace

const core::state::Provider<bool> accountCheckingProvider(
    [](Ref& ref) {
      const auto status = ref.watch(authStatusProvider);
      // A status that names no process (no connector behind it, or signed out before any answer)
      // is nobody's to confirm; a failed read keeps the last answer beside it, and its process.
      const auto& last = status.valueOrNone();
      if (!last || !last->loggedIn || last->nodeAgent == 0) return false;
      if (ref.watch(authStatusMemoryProvider)->signOutConfirmed()) return false;
      return ref.watch(core::connection::nodeAgentInstanceProvider) != last->nodeAgent;
    },
    {.name = "accountCheckingProvider"});

const core::state::FutureProvider<RealNameStatusResult> realNameStatusProvider(
    [](Ref& ref) -> QCoro::Task<RealNameStatusResult> {
      auto gateway = ref.watch(authGatewayProvider);
      if (!ref.watch(isLoggedInProvider)) {
        co_return RealNameStatusResult();
      }
      // A failed read is this provider's error: read as "not verified" it would offer a verified
      // user to submit the identity card again.
      co_return co_await gateway->getRealNameStatus();
    },
    {.name = "realNameStatusProvider", .sessionScoped = true});

const core::state::FutureProvider<std::optional<UserProfile>> storedProfileProvider(
    [](Ref& ref) -> QCoro::Task<std::optional<UserProfile>> {
      auto gateway = ref.watch(authGatewayProvider);
      co_return co_await gateway->getProfile();
    },
    {.name = "storedProfileProvider", .autoDispose = true, .sessionScoped = true});

const core::state::FutureProvider<ListProfilesResult> localProfilesProvider(
    [](Ref& ref) -> QCoro::Task<ListProfilesResult> {
      auto gateway = ref.watch(authGatewayProvider);
      co_return co_await gateway->listProfiles();
    },
    {.name = "localProfilesProvider"});

const core::state::Family<core::state::FutureProvider<OsTrustStatusInfo>, QString> osTrustStatusProvider(
    [](Ref& ref, const QString& spaceId) -> QCoro::Task<OsTrustStatusInfo> {
      auto gateway = ref.watch(authGatewayProvider);
      // Signed out as far as the session knows: a new node agent that has not said who is signed in
      // is asked nothing of the account either.
      if (!ref.watch(isLoggedInProvider) || !ref.watch(core::state::sessionScopeProvider)) {
        co_return placeholderInfo(OsTrustStatusKind::appOnly, QString::fromUtf8("未登录"));
      }
      const QString id = core::utils::trimmed(spaceId);
      if (id.isEmpty()) {
        co_return placeholderInfo(OsTrustStatusKind::invalidSpace, QString::fromUtf8("当前 Space 无效"));
      }
      std::exception_ptr failure;
      try {
        co_return co_await gateway->getOSTrustStatus(id);
      } catch (...) {
        failure = std::current_exception();
      }
      co_return OsTrustStatusInfo::failedFor(id, core::services::publicErrorMessage(failure));
    },
    {.name = "osTrustStatusProvider", .autoDispose = true});

const core::state::FutureProvider<OsTrustStatusInfo> activeSpaceOsTrustStatusProvider(
    [](Ref& ref) -> QCoro::Task<OsTrustStatusInfo> {
      const QString id = core::utils::trimmed(ref.watch(features::identity::activeSpaceIdProvider));
      co_return co_await ref.watch(osTrustStatusProvider(id).future());
    },
    {.name = "activeSpaceOsTrustStatusProvider", .autoDispose = true});

QString osTrustStatusMapKey(const QStringList& spaceIds) {
  QStringList ids = normalizedSpaceIds(spaceIds);
  std::sort(ids.begin(), ids.end());
  return ids.join(kUnitSeparator);
}

QStringList spaceIdsOfTrustKey(const QString& key) {
  QStringList ids;
  if (key.isEmpty()) {
    return ids;
  }
  for (const auto& part : key.split(kUnitSeparator)) {
    const QString id = core::utils::trimmed(part);
    if (!id.isEmpty()) {
      ids.append(id);
    }
  }
  return ids;
}

const core::state::Family<core::state::FutureProvider<OsTrustStatusMap>, QString> osTrustStatusMapProvider(
    [](Ref& ref, const QString& key) -> QCoro::Task<OsTrustStatusMap> {
      auto gateway = ref.watch(authGatewayProvider);
      if (!ref.watch(isLoggedInProvider)) {
        co_return OsTrustStatusMap();
      }
      const QStringList ids = spaceIdsOfTrustKey(key);
      std::exception_ptr failure;
      try {
        const auto infos = co_await gateway->listOSTrustStatuses(ids);
        OsTrustStatusMap map;
        for (const auto& info : infos) {
          if (!core::utils::isBlank(info.spaceId)) {
            map.insert(info.spaceId, info);
          }
        }
        co_return map;
      } catch (...) {
        failure = std::current_exception();
      }
      const QString message = core::services::publicErrorMessage(failure);
      OsTrustStatusMap failed;
      for (const auto& id : ids) {
        failed.insert(id, OsTrustStatusInfo::failedFor(id, message));
      }
      co_return failed;
    },
    {.name = "osTrustStatusMapProvider", .autoDispose = true, .sessionScoped = true});

const core::state::Provider<std::shared_ptr<OsTrustAdmin>> osTrustAdminProvider(
    [](Ref& ref) -> std::shared_ptr<OsTrustAdmin> {
      return std::make_shared<GatewayOsTrustAdmin>(ref.watch(authGatewayProvider));
    },
    {.name = "osTrustAdminProvider"});

QString formatFailedSpaceIdsMessage(const QStringList& spaceIds, const std::optional<core::i18n::I18nService>& table) {
  QStringList ids = normalizedSpaceIds(spaceIds);
  if (ids.isEmpty()) {
    return {};
  }
  std::sort(ids.begin(), ids.end());
  return core::i18n::tr(table, QStringLiteral("auth.login_failed_spaces"),
                        QString::fromUtf8("以下 Space 的证书刷新失败：{spaces}。这些 Space 可能已删除、未授权或尚未初始化 Space CA。"),
                        {{QStringLiteral("spaces"), ids.join(QString::fromUtf8("、"))}});
}

QString formatLoginCertificateSummary(const LoginResult& result, const std::optional<core::i18n::I18nService>& table) {
  if (!result.success) {
    return result.message;
  }
  const QString failed = formatFailedSpaceIdsMessage(result.failedSpaceIds, table);
  if (failed.isEmpty()) {
    return core::i18n::tr(table, QStringLiteral("auth.login_success"), QString::fromUtf8("登录成功"));
  }
  return core::i18n::tr(table, QStringLiteral("auth.login_partial_certificates"),
                        QString::fromUtf8("登录成功，但部分 Space 证书未刷新。")) +
         failed;
}

}  // namespace features::auth
