#pragma once

// Turns the app-wide access events into the sign-in dialog and permission notices. Passes its
// child through unchanged.

#include "core/async/clock.h"
#include "core/async/stream.h"
#include "core/connection/grpc_access_events.h"
#include "core/i18n/i18n_service.h"
#include "core/state/consumer.h"

#include <QCoroTask>

#include <optional>

namespace features::auth {

class GrpcAuthRequiredListener final : public core::state::ConsumerWidget {
  Q_OBJECT

 public:
  // Repeats of the same permission notice within this span are dropped.
  static constexpr core::async::Duration kPermissionRepeatWindow{5000};
  // Looks for a window to open the sign-in dialog over: now, then after each of three frames.
  static constexpr int kDialogHostLooks = 4;

  explicit GrpcAuthRequiredListener(QWidget* child, QWidget* parent = nullptr);
  ~GrpcAuthRequiredListener() override;

  [[nodiscard]] QWidget* child() const { return child_; }

  // The notice text for a permission-denied event.
  [[nodiscard]] static QString permissionDeniedMessage(const core::connection::GrpcPermissionDeniedEvent& event,
                                                       const std::optional<core::i18n::I18nService>& table);

 protected:
  void attachedToScope() override;
  void updateView() override {}

 private:
  void onAuthRequired();
  QCoro::Task<> handleAuthRequired();
  void onPermissionDenied(const core::connection::GrpcPermissionDeniedEvent& event);
  void onLoginSucceeded();
  [[nodiscard]] QWidget* dialogHost();

  QWidget* child_ = nullptr;
  core::async::Subscription authSubscription_;
  core::async::Subscription permissionSubscription_;
  bool dialogOpen_ = false;
  bool pending_ = false;
  QString lastPermissionKey_;
  std::optional<core::async::Duration> lastPermissionAt_;
};

}  // namespace features::auth
