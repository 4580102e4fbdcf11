#pragma once

// The classifier's text lookup and loading skeleton; its other building blocks are the shared page
// parts of core/widgets.

#include <QString>

#include "core/i18n/i18n_service.h"
#include "core/widgets/page_parts.h"

namespace features::classifier_manager {

using core::widgets::openPageDialog;
using core::widgets::PageCard;
using core::widgets::PageChip;
using core::widgets::PageColor;
using core::widgets::pageButton;
using core::widgets::pageIcon;
using core::widgets::pageIconButton;
using core::widgets::pageLabel;
using core::widgets::pageTint;

[[nodiscard]] QString ctext(const QWidget* context, const char* key, const char* fallback,
                            const core::i18n::I18nArgs& args = {});
// Six shimmering 64-high cards, the look of a classifier list that is loading.
[[nodiscard]] QWidget* classifierSkeleton();

}  // namespace features::classifier_manager
