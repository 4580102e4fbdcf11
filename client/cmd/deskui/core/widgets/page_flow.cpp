/*
 * Records a page's scope liveness and session at construction, then compares both with the present
 * each time a flow asks whether it may go on.
 */
#include "core/widgets/page_flow.h"

#include "core/state/consumer.h"

namespace core::widgets {

namespace {

std::optional<state::SessionScope> sessionOf(QWidget* page) {
  auto* scope = state::findScope(page);
  return scope != nullptr ? scope->read(state::sessionScopeProvider) : std::nullopt;
}

}  // namespace

PageFlow::PageFlow(QWidget* page) : page_(page) {
  if (auto* scope = page != nullptr ? state::findScope(page) : nullptr) {
    hasScope_ = true;
    scope_ = scope->liveness();
    session_ = scope->read(state::sessionScopeProvider);
  }
}

bool PageFlow::holds() const {
  if (!page_ || !page_->isVisibleTo(page_->window())) return false;
  if (!hasScope_) return true;
  // Liveness is tested first, so an expired scope ends the flow without a session lookup.
  return !scope_.expired() && sessionOf(page_) == session_;
}

}  // namespace core::widgets
