#pragma once

// What the area pages share around their content: the loading skeleton, the error view with
// retry, the refresh action of the page's state holder, and the line of a detection problem.

#include "core/state/async_value.h"
#include "core/widgets/async_value_shimmer.h"
#include "features/environment/presentation/environment_widgets.h"

#include <QPointer>

namespace features::environment {

// The model's detection problem in the error colour; nothing when there is none.
void addErrorLine(EnvPageColumn* column, const QString& errorMessage);

// The skeleton of `skeletonRows` rows while loading, the error view with retry, else what
// data(model, refresh) builds. refresh runs the state holder's refresh in the page's scope.
template <class Model, class Provider, class Page, class Data>
QWidget* areaContent(Page& page, const core::state::AsyncValue<Model>& value, const Provider& provider,
                     const EnvironmentTexts& texts, Data data, int skeletonRows = 3) {
  auto refresh = [&provider, target = QPointer<Page>(&page)] {
    if (auto* scope = target ? target->scope() : nullptr) {
      (void)scope->read(provider.notifier()).refresh();
    }
  };
  return core::widgets::AsyncValueShimmerX::whenShimmer(
      value, [&](const Model& model) { return data(model, refresh); },
      [&](const core::state::AsyncError& error) { return environmentErrorView(texts, error.message(), refresh); },
      [skeletonRows] { return environmentSkeleton(skeletonRows); }, 1);
}

}  // namespace features::environment
