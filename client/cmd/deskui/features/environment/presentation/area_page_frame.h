#pragma once

// What the area pages share around their content: the loading skeleton, the error view with
// retry, the refresh action of the page's state holder, and the line of a detection problem.
// Each is made once and updated with every new value.

#include "core/state/async_value.h"
#include "core/widgets/async_value_shimmer.h"
#include "features/environment/presentation/environment_pages.h"
#include "features/environment/presentation/environment_widgets.h"

#include <QPointer>

namespace features::environment {

// The model's detection problem in the error colour, made once and hidden while there is none.
class EnvErrorLine final {
 public:
  explicit EnvErrorLine(EnvPageColumn* column);
  void show(const QString& errorMessage);

 private:
  core::widgets::OutsideTextLabel* line_ = nullptr;
};

// The skeleton of `skeletonRows` rows while loading, the error view with retry, else the content:
// build(refresh) makes it once (refresh runs the state holder's refresh in the page's scope),
// show(model) shows every value after that, on the same widgets.
template <class Model, class Provider, class Build, class Show>
void EnvironmentAreaPage::showState(const core::state::AsyncValue<Model>& value, const Provider& provider,
                                    const EnvironmentTexts& texts, Build build, Show show, int skeletonRows) {
  auto refresh = [&provider, target = QPointer<EnvironmentAreaPage>(this)] {
    if (auto* scope = target ? target->scope() : nullptr) {
      (void)scope->read(provider.notifier()).refresh();
    }
  };
  if (!refresh_) setRefresh(refresh);
  value.when(
      [&](const Model& model) {
        if (data_ == nullptr) data_ = build(refresh);
        show(model);
        showPage(data_);
      },
      [&](const core::state::AsyncError& error) { showFailure(texts, error.message()); },
      [&] { showSkeleton(skeletonRows); });
}

}  // namespace features::environment
