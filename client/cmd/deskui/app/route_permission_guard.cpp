/*
 * Decides whether a location opens or is swapped for the sign-in prompt. redirectFor waits for the
 * storage answer, looks the path up in a fixed table, and only for a listed path asks who is
 * signed in. Only a definite guest is redirected; an answer that is missing or failed lets the
 * location open. The prompt's location carries the page's display name and the way back.
 */
#include "app/route_permission_guard.h"

#include "core/config/feature_registry.h"
#include "core/i18n/i18n_providers.h"

#include <utility>
#include <vector>

namespace app {

using core::config::FeatureId;

namespace {

// The path has no trailing slash, since the prefix match appends one itself.
struct GuardedPath {
  QString path;
  RoutePermissionRequirement requirement;
};

// Built on the first call and kept for the life of the process, so references to it stay valid.
const std::vector<GuardedPath>& requirementTable() {
  static const std::vector<GuardedPath> table{
      {QStringLiteral("/knowledge-base"), {FeatureId::knowledgeBaseManage, std::nullopt}},
      {QStringLiteral("/lan-sharing"), {FeatureId::lanShare, std::nullopt}},
      {QStringLiteral("/llm"), {std::nullopt, QStringLiteral("feature.llmChat.name"), QString::fromUtf8("AI 工作台")}},
      {QStringLiteral("/voice-production"), {FeatureId::voiceProduction, std::nullopt}},
      {QStringLiteral("/translation"), {FeatureId::translation, std::nullopt}},
      {QStringLiteral("/text-analysis/classifier"), {FeatureId::classifier, std::nullopt}},
      // The account's own pages: its cases, its profile, the plugins of its profile, the voice
      // guests of its profile (and their pages).
      {QStringLiteral("/settings/support"), {std::nullopt, QStringLiteral("support.title"), QString::fromUtf8("帮助与支持")}},
      {QStringLiteral("/settings/profile"), {std::nullopt, QStringLiteral("auth.profile.title"), QString::fromUtf8("个人资料")}},
      {QStringLiteral("/settings/plugins"), {std::nullopt, QStringLiteral("plugin_manager.title"), QString::fromUtf8("插件管理")}},
      {QStringLiteral("/settings/voice-guests"),
       {std::nullopt, QStringLiteral("settings.voice_guest.title"), QString::fromUtf8("语音访客")}},
  };
  return table;
}

}  // namespace

// An explicit display name wins over the feature, and its key counts only beside it. A feature the
// registry has no row for shows its bare id name.
QString RoutePermissionRequirement::resolvedDisplayName(const std::optional<core::i18n::I18nService>& table) const {
  if (displayName.has_value()) {
    return displayNameKey ? core::i18n::tr(table, *displayNameKey, *displayName) : *displayName;
  }
  if (feature.has_value()) {
    const auto& registry = core::config::FeatureRegistry::instance();
    if (const auto row = registry.getFeatureByKey(core::config::featureIdName(*feature)); row.has_value()) {
      return core::i18n::tr(table, row->nameKey, row->name);
    }
    return core::config::featureIdName(*feature);
  }
  return core::i18n::tr(table, QStringLiteral("route_guard.current_feature"), QString::fromUtf8("当前功能"));
}

std::optional<RoutePermissionRequirement> AppRoutePermissionGuard::requirementForPath(const QString& path) {
  // The prompt itself needs no sign-in; guarding it would redirect a guest back to it without end.
  if (path == kAuthRequiredPath) {
    return std::nullopt;
  }
  // Exact paths are tried before prefixes, so a row of its own for a subpage would win over its
  // parent's wherever it stands in the table.
  const auto& table = requirementTable();
  for (const auto& entry : table) {
    if (entry.path == path) {
      return entry.requirement;
    }
  }
  for (const auto& entry : table) {
    // The added slash keeps the match to whole segments: "/llm/chat" falls under "/llm", while
    // "/llmx" does not.
    if (path.startsWith(entry.path + QLatin1Char('/'))) {
      return entry.requirement;
    }
  }
  return std::nullopt;
}

QString AppRoutePermissionGuard::authRequiredLocation(const RoutePermissionRequirement& requirement,
                                                      const QString& returnTo,
                                                      const std::optional<core::i18n::I18nService>& table) {
  core::router::QueryItems query{{QStringLiteral("featureName"), requirement.resolvedDisplayName(table)}};
  if (!returnTo.isEmpty()) {
    query.append({QStringLiteral("returnTo"), returnTo});
  }
  return core::router::buildLocation(kAuthRequiredPath, query);
}

// Takes the inputs by value, so the callback outlives the suspension in the coroutine's own frame.
QCoro::Task<RouteLoginStatus> AppRoutePermissionGuard::loginStatus(RouteGuardInputs inputs) {
  if (!inputs.isSignedIn) {
    co_return RouteLoginStatus::unavailable;
  }
  try {
    const bool signedIn = co_await inputs.isSignedIn();
    co_return signedIn ? RouteLoginStatus::authenticated : RouteLoginStatus::guest;
  } catch (...) {
    // A failed read is kept apart from guest, so an error sends nobody to the prompt.
    co_return RouteLoginStatus::unavailable;
  }
}

QCoro::Task<std::optional<QString>> AppRoutePermissionGuard::redirectFor(core::router::Location location,
                                                                         RouteGuardInputs inputs) {
  // Until storage set-up is complete every location opens as asked; the storage set-up gate
  // covers the pages meanwhile.
  bool ready = false;
  if (inputs.storageSetupReady) {
    try {
      ready = co_await inputs.storageSetupReady();
    } catch (...) {
      ready = false;
    }
  }
  if (!ready) {
    co_return std::nullopt;
  }
  const auto requirement = requirementForPath(location.path());
  if (!requirement.has_value()) {
    co_return std::nullopt;
  }
  // Copied before the inputs are moved into loginStatus, as it is still needed after that.
  const auto texts = inputs.texts;
  const auto status = co_await loginStatus(std::move(inputs));
  if (status != RouteLoginStatus::guest) {
    co_return std::nullopt;
  }
  // The texts are read only now, after both waits, so the name follows the language of this
  // moment. A guest at "/translation" gets that feature's name and "/translation" as returnTo.
  co_return authRequiredLocation(*requirement, location.toString(),
                                 texts ? texts() : std::optional<core::i18n::I18nService>());
}

}  // namespace app
