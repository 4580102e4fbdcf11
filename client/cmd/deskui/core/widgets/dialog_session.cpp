#include "core/widgets/dialog_session.h"

#include "core/state/consumer.h"
#include "core/state/session.h"

#include <QDialog>
#include <QMetaObject>
#include <QPointer>

namespace core::widgets {

namespace {

// Ends its subscription with the dialog it is a child of.
class SessionFollow final : public QObject {
 public:
  explicit SessionFollow(QDialog& dialog) : QObject(&dialog) {}
  core::state::ProviderSubscription subscription;
};

}  // namespace

void endWithSession(QDialog& dialog, const QWidget* context, std::function<void()> ending) {
  auto* container = core::state::findScope(context != nullptr ? context : dialog.parentWidget());
  if (container == nullptr) {
    return;
  }
  const auto opened = container->read(core::state::sessionScopeProvider);
  if (!opened) {
    return;
  }
  auto* follow = new SessionFollow(dialog);
  QPointer<QDialog> self(&dialog);
  follow->subscription = container->listen(
      core::state::sessionScopeProvider,
      [self, opened, ending = std::move(ending), done = false](const std::optional<core::state::SessionScope>& now) mutable {
        if (done || !self || now == opened) return;
        done = true;
        // Nothing of the dialog answers from here on; it goes once this change has been told.
        self->setEnabled(false);
        if (ending) ending();
        QMetaObject::invokeMethod(
            self.data(), [self] { if (self) self->done(QDialog::Rejected); }, Qt::QueuedConnection);
      });
}

}  // namespace core::widgets
