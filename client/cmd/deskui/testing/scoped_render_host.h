#pragma once

// A render host drawn in a look: a child scope of the screen's providers that shows the look's text
// table, the look's theme, and a column to lay the screen out in.

#include "core/i18n/i18n_providers.h"
#include "core/state/consumer.h"
#include "core/theme/theme_context.h"
#include "testing/render_gallery.h"

#include <QVBoxLayout>
#include <QWidget>

#include <optional>
#include <utility>

namespace deskui_testing {

template <class Host = QWidget>
struct ScopedRenderHost {
  ScopedRenderHost(core::state::ProviderContainer& parent, const RenderLook& look, int margins)
      : scope(parent,
              {core::i18n::effectiveI18nProvider.overrideWithValue(std::optional<core::i18n::I18nService>(look.table))}) {
    core::theme::ThemeScope::set(&host, look.theme);
    core::state::attachScope(host, scope);
    column = new QVBoxLayout(&host);
    column->setContentsMargins(margins, margins, margins, margins);
  }

  // A page built in the host's column (under the look's scope, as the app builds it under the
  // theme in effect) and shown at the width of a desktop window's content area.
  template <class Page, class... Args>
  Page* showPage(Args&&... args) {
    auto* page = new Page(std::forward<Args>(args)..., &host);
    column->addWidget(page);
    host.resize(1180, 780);
    host.show();
    runEvents(4);
    return page;
  }

  // Declared before the host, which goes first.
  core::state::ProviderContainer scope;
  Host host;
  QVBoxLayout* column = nullptr;
};

}  // namespace deskui_testing
