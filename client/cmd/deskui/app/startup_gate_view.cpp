/*
 * Shows one page at a time for the phase of a startup gate: a splash while loading, a failure page
 * with a retry, and the application once ready. The gate's phaseChanged signal drives showPhase(),
 * which swaps pages through replacePage(). On ready, the snapshot's texts and languages go into
 * the root container before the application is built in a child scope, so its first widgets
 * already find them.
 */
#include "app/startup_gate_view.h"

#include "app/startup_pages.h"
#include "core/i18n/i18n_providers.h"
#include "core/i18n/language_providers.h"
#include "core/state/consumer.h"
#include "core/theme/spacing.h"

#include <QStackedLayout>

using core::theme::Insets;

namespace app {

using core::startup::StartupGatePhase;

AppStartupGateView::AppStartupGateView(core::state::ProviderContainer& root, Gate::Loader loader, AppBuilder buildApp,
                                       QWidget* parent, core::async::Duration minimumSplash,
                                       core::async::Duration timeLimit, core::async::Duration splashShownBefore)
    : QWidget(parent), root_(&root), buildApp_(std::move(buildApp)), stack_(new QStackedLayout(this)) {
  setObjectName(QStringLiteral("startup_gate"));
  stack_->setContentsMargins(Insets::none);
  gate_ = std::make_unique<Gate>(std::move(loader), minimumSplash, timeLimit, nullptr, splashShownBefore);
  connect(gate_.get(), &core::startup::AppStartupGateBase::phaseChanged, this, &AppStartupGateView::showPhase);
  // The signal reports only later changes, so the current phase is shown by hand; without this the
  // stack would start empty.
  showPhase(gate_->phase());
}

AppStartupGateView::~AppStartupGateView() {
  // The bootstrap scope's container goes with its widget, before the gate and the root.
  delete current_;
}

void AppStartupGateView::showPhase(StartupGatePhase phase) {
  switch (phase) {
    case StartupGatePhase::loading:
      replacePage(new StartupSplashPage(this));
      break;
    case StartupGatePhase::failed:
      replacePage(new StartupFailurePage([gate = gate_.get()] { gate->retry(); },
                                         describeStartupFailure(gate_->error()), this));
      break;
    case StartupGatePhase::ready: {
      const auto& snapshot = gate_->snapshot();
      // Ready without a snapshot keeps a splash up and builds no application, as there are no
      // texts or language to install.
      if (!snapshot) {
        replacePage(new StartupSplashPage(this));
        return;
      }
      // Set in the root, not overridden in the child scope: a provider that lives in the root (a
      // notifier's messages, a service's texts) must speak the language the window shows, and follow
      // a change of it.
      root_->read(core::i18n::bootstrapI18nProvider.notifier())
          .setState(std::optional<core::i18n::I18nService>(snapshot->texts));
      core::i18n::installStartupLanguage(*root_, {snapshot->language, snapshot->nodeAgentLanguage});
      auto* scope = new core::state::ProviderScope(*root_, {}, this);
      scope->setObjectName(QStringLiteral("bootstrap_scope"));
      // The scope becomes the current page before the builder runs, so the destructor deletes it
      // first even if no application is returned.
      replacePage(scope);
      QWidget* application = buildApp_ ? buildApp_(scope->container(), scope) : nullptr;
      if (application != nullptr) {
        scope->setContent(application);
        application_ = application;
        emit applicationReady(application);
      }
      break;
    }
  }
}

void AppStartupGateView::replacePage(QWidget* page) {
  QWidget* previous = current_;
  current_ = page;
  stack_->addWidget(page);
  stack_->setCurrentWidget(page);
  if (previous != nullptr) {
    stack_->removeWidget(previous);
    // Deferred because the page may still be running code: the failure page's retry can change the
    // phase and replace that very page from inside its own callback.
    previous->deleteLater();
  }
}

}  // namespace app
