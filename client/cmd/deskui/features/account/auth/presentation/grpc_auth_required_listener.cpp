/*
 * Listens for two kinds of refused calls and answers them on screen. An auth-required event goes
 * through onAuthRequired, which lets one handler run at a time, to handleAuthRequired, a coroutine
 * that checks the client's own view of the sign-in, looks for a visible window and opens the
 * sign-in dialog over it. A permission-denied event becomes a warning notice, with quick repeats
 * dropped. Events that arrived before the listener was attached are picked up from the pending
 * slots in attachedToScope. The coroutine holds a QPointer to the listener, since the widget can
 * be destroyed during a wait.
 */
#include "features/account/auth/presentation/grpc_auth_required_listener.h"

#include "core/async/completer.h"
#include "core/async/event_loop.h"
#include "core/config/feature_registry.h"
#include "core/feedback/app_feedback.h"
#include "core/i18n/i18n_providers.h"
#include "core/log/log.h"
#include "core/theme/spacing.h"
#include "features/account/auth/domain/auth_notifier.h"
#include "features/account/auth/domain/auth_providers.h"
#include "features/account/auth/presentation/auth_login_dialog.h"

#include <QPointer>
#include <QVBoxLayout>

using core::theme::Insets;
using core::theme::Spacing;

namespace features::auth {

using core::connection::GrpcAuthRequiredEvents;
using core::connection::GrpcPermissionDeniedEvent;
using core::connection::GrpcPermissionDeniedEvents;

namespace {

// Resumes after the events queued now; the caller checks its own lifetime afterwards.
QCoro::Task<> nextFrame() {
  // The posted callback shares ownership of the completer, so it still has a live object to
  // complete if the waiting coroutine is gone by then.
  auto done = std::make_shared<core::async::Completer<void>>();
  core::async::post([done] { done->complete(); });
  co_await done->future();
}

}  // namespace

GrpcAuthRequiredListener::GrpcAuthRequiredListener(QWidget* child, QWidget* parent)
    : ConsumerWidget(parent), child_(child) {
  setObjectName(QStringLiteral("grpc_auth_required_listener"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(Insets::none);
  layout->setSpacing(Spacing::none);
  if (child_ != nullptr) {
    layout->addWidget(child_);
  }
}

GrpcAuthRequiredListener::~GrpcAuthRequiredListener() {
  // Cancelled before the base class destructors run. The QPointer held by the handlers turns null
  // only in those, so until then it would still let an event through to a listener that is being
  // torn down.
  authSubscription_.cancel();
  permissionSubscription_.cancel();
}

void GrpcAuthRequiredListener::attachedToScope() {
  QPointer<GrpcAuthRequiredListener> self(this);
  authSubscription_ = GrpcAuthRequiredEvents::stream().listen([self](const auto&) {
    if (self) {
      self->onAuthRequired();
    }
  });
  permissionSubscription_ = GrpcPermissionDeniedEvents::stream().listen([self](const GrpcPermissionDeniedEvent& e) {
    if (self) {
      self->onPermissionDenied(e);
    }
  });
  const auto pendingAuth = GrpcAuthRequiredEvents::takePending();
  const auto pendingPermission = GrpcPermissionDeniedEvents::takePending();
  if (pendingAuth || pendingPermission) {
    // Put off by a frame so that nothing opens in the middle of attaching. Both kinds may be
    // pending at once, and then both are handled, the sign-in first.
    core::async::afterFrame(this, [this, pendingAuth, pendingPermission] {
      if (pendingAuth) {
        onAuthRequired();
      }
      if (pendingPermission) {
        onPermissionDenied(*pendingPermission);
      }
    });
  }
}

void GrpcAuthRequiredListener::onAuthRequired() {
  // A burst of events starts one handler: the first sets pending_ and those that follow return
  // here. They are dropped, not queued.
  if (dialogOpen_ || pending_ || isAuthLoginDialogOpen()) {
    return;
  }
  pending_ = true;
  core::async::afterFrame(this, [this] { handleAuthRequired(); });
}

QCoro::Task<> GrpcAuthRequiredListener::handleAuthRequired() {
  QPointer<GrpcAuthRequiredListener> self(this);
  auto* container = scope();
  // Each way out of the handler that leaves the listener alive has to call this. With pending_ or
  // dialogOpen_ left set, onAuthRequired would ignore later events for good.
  const auto clearFlags = [self] {
    if (self) {
      self->pending_ = false;
      self->dialogOpen_ = false;
    }
  };
  if (container == nullptr) {
    clearFlags();
    co_return;
  }
  // The node agent refused a call for want of a sign-in. The dialog opens only for an account the
  // client can tell is signed in: a readiness or status that cannot be read is logged and nothing
  // is asked (the status keeps its error).
  bool ready = false;
  try {
    ready = co_await container->read(authStorageReadyProvider.future());
  } catch (...) {
    core::log::Log::e(QString::fromUtf8("需要登录：无法读取存储就绪状态"),
                      core::log::LogError::of(std::current_exception()));
  }
  if (!self) {
    co_return;
  }
  // Looked at again because a sign-in dialog may have been opened from elsewhere while the
  // readiness was being read.
  if (!ready || dialogOpen_ || isAuthLoginDialogOpen()) {
    clearFlags();
    co_return;
  }
  bool signedIn = false;
  try {
    signedIn = (co_await container->read(authStatusProvider.future())).loggedIn;
  } catch (...) {
    core::log::Log::e(QString::fromUtf8("需要登录：无法读取登录状态"),
                      core::log::LogError::of(std::current_exception()));
  }
  if (!self || !signedIn) {
    clearFlags();
    co_return;
  }
  // The agent no longer accepts the account the client believes in: read it again and ask.
  dialogOpen_ = true;
  container->invalidate(authStatusProvider);
  QWidget* host = nullptr;
  for (int look = 0; look < kDialogHostLooks; ++look) {
    if (look > 0) {
      co_await nextFrame();
      if (!self) {
        co_return;
      }
    }
    // Nothing is awaited between finding the host and opening the dialog over it, so the pointer
    // cannot go stale in between.
    host = dialogHost();
    if (host != nullptr) {
      break;
    }
  }
  if (host == nullptr) {
    // Without a visible window after the last look, the user gets a warning notice in place of the
    // dialog.
    const auto table = container->read(core::i18n::effectiveI18nProvider);
    container->read(core::feedback::appFeedbackProvider.notifier())
        .warning(core::i18n::tr(table, QStringLiteral("auth.login_required"), QString::fromUtf8("未登录，请先登录")));
    clearFlags();
    co_return;
  }
  AuthLoginDialogOptions options;
  // The result is announced by onLoginSucceeded, so the dialog is told not to announce it as well.
  options.announceSuccess = false;
  options.onSuccess = [self] {
    if (self) {
      self->onLoginSucceeded();
    }
  };
  // Resumes when the dialog is done. The flags stay set until then, which keeps further events
  // from starting another handler.
  co_await showAuthLoginDialog(host, std::move(options));
  clearFlags();
}

QWidget* GrpcAuthRequiredListener::dialogHost() {
  // The window the listener lives in, once it shows.
  QWidget* top = window();
  return top != nullptr && top->isVisible() ? this : nullptr;
}

void GrpcAuthRequiredListener::onLoginSucceeded() {
  auto* container = scope();
  if (container == nullptr) {
    return;
  }
  // Invalidated before the announcement, so that the status held from before the sign-in is not
  // used any longer.
  container->invalidate(authStatusProvider);
  (void)announceLoginResult(*container);
}

QString GrpcAuthRequiredListener::permissionDeniedMessage(const GrpcPermissionDeniedEvent& event,
                                                          const std::optional<core::i18n::I18nService>& table) {
  const QString code = event.diagnosticId();
  const QString featureId = event.featureId.trimmed();
  const QString permissionId = event.permissionId.trimmed();
  if (featureId.isEmpty() && permissionId.isEmpty()) {
    return core::i18n::tr(table, QStringLiteral("auth.permission_denied.generic"),
                          QString::fromUtf8("当前账号无权执行此操作。本次操作未执行，请检查权限或积分。诊断编号：{code}"),
                          {{QStringLiteral("code"), code}});
  }
  QString feature;
  if (!featureId.isEmpty()) {
    if (const auto info = core::config::FeatureRegistry::instance().getFeatureByKey(featureId)) {
      feature = core::i18n::tr(table, info->nameKey, info->name).trimmed();
    }
  }
  // The name falls back in steps: the registry's translated name, then the raw feature id, then
  // the permission id. An unregistered feature "image_ocr" is shown as such, and an event with
  // just the permission " perm.x " shows "perm.x".
  if (feature.isEmpty()) {
    feature = !featureId.isEmpty() ? featureId : permissionId;
  }
  return core::i18n::tr(
      table, QStringLiteral("auth.permission_denied.feature"),
      QString::fromUtf8("当前账号无权使用「{feature}」。本次操作未执行，请检查权限或积分。诊断编号：{code}"),
      {{QStringLiteral("feature"), feature}, {QStringLiteral("code"), code}});
}

void GrpcAuthRequiredListener::onPermissionDenied(const GrpcPermissionDeniedEvent& event) {
  auto* container = scope();
  if (container == nullptr) {
    return;
  }
  const QString key = QString::number(event.code) + QLatin1Char('|') + event.featureId + QLatin1Char('|') +
                      event.permissionId + QLatin1Char('|') + event.spaceId;
  const auto now = core::async::clock().elapsed();
  // Only the last notice is remembered, so two different refusals taking turns are both shown each
  // time. A dropped repeat does not move lastPermissionAt_: after a notice at 0 ms, one at 4999 is
  // dropped and one at 5000 is shown.
  if (key == lastPermissionKey_ && lastPermissionAt_ && now - *lastPermissionAt_ < kPermissionRepeatWindow) {
    return;
  }
  lastPermissionKey_ = key;
  lastPermissionAt_ = now;
  const auto table = container->read(core::i18n::effectiveI18nProvider);
  container->read(core::feedback::appFeedbackProvider.notifier()).warning(permissionDeniedMessage(event, table));
}

}  // namespace features::auth
