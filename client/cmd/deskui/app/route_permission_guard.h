#pragma once

#include "core/config/feature_id.h"
#include "core/i18n/i18n_service.h"
#include "core/router/location.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <functional>
#include <optional>

namespace app {

// What a sign-in-only location needs: a feature, a display name, or both.
struct RoutePermissionRequirement final {
  std::optional<core::config::FeatureId> feature;
  // The key that looks the own display name up (the display name is its fallback).
  std::optional<QString> displayNameKey;
  std::optional<QString> displayName;

  // The own display name; else the feature's registry name; else its identifier's name;
  // "当前功能" when neither is given. Names are looked up in the table (fallbacks without one).
  [[nodiscard]] QString resolvedDisplayName(const std::optional<core::i18n::I18nService>& table = std::nullopt) const;
  bool operator==(const RoutePermissionRequirement&) const = default;
};

enum class RouteLoginStatus { authenticated, guest, unavailable };

// What the redirect needs to know; each is asked only when the previous answer requires it.
struct RouteGuardInputs final {
  // Whether storage set-up is complete. A failure counts as not complete.
  std::function<QCoro::Task<bool>()> storageSetupReady;
  // Whether an account is signed in. A failure makes the status unavailable.
  std::function<QCoro::Task<bool>()> isSignedIn;
  // The text table the feature's name is looked up in; none when not given.
  std::function<std::optional<core::i18n::I18nService>()> texts;
};

class AppRoutePermissionGuard final {
 public:
  static inline const QString kAuthRequiredPath = QStringLiteral("/auth/required");

  // None for "/auth/required"; else the entry for the exact path; else the first entry
  // (in table order) whose path followed by "/" begins the path; else none.
  [[nodiscard]] static std::optional<RoutePermissionRequirement> requirementForPath(const QString& path);

  // "/auth/required?featureName=…" and, when returnTo is not empty, "&returnTo=…",
  // each a percent-encoded query component (space as "+").
  [[nodiscard]] static QString authRequiredLocation(
      const RoutePermissionRequirement& requirement, const QString& returnTo,
      const std::optional<core::i18n::I18nService>& table = std::nullopt);

  [[nodiscard]] static QCoro::Task<RouteLoginStatus> loginStatus(RouteGuardInputs inputs);

  // The router's redirect: guests opening a sign-in-only location (once storage set-up is
  // complete) go to the sign-in-required page, which brings them back afterwards. Statuses
  // that cannot be read never block navigation.
  [[nodiscard]] static QCoro::Task<std::optional<QString>> redirectFor(core::router::Location location,
                                                                       RouteGuardInputs inputs);
};

}  // namespace app
