#pragma once

// The classifier's text lookup and loading skeleton; its other building blocks are the shared page
// parts of core/widgets.

#include <QCoro/QCoroTask>
#include <QString>
#include <exception>
#include <functional>
#include <optional>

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

// Whether a panel that shows a watched list has to build again: the list is in another state than
// the one shown, or holds another value. The new state counts as shown; the caller keeps the value.
template <typename Watched, typename T>
[[nodiscard]] bool classifierListMoved(const Watched& list, int& shownKind, std::optional<T>& shown) {
  const int kind = list.hasError() ? 1 : !list.hasValue() ? 2 : 0;
  if (kind == shownKind && (kind != 0 || shown == list.requireValue())) {
    return false;
  }
  shownKind = kind;
  shown.reset();
  return true;
}

// What a list that failed shows: the access block when the failure is one, else an icon, a
// title, the failure's text and "重试". Both retry.
struct ClassifierFailureLook {
  QString icon;
  QString title;
  const char* titleVariant = nullptr;
  std::function<QColor(const QWidget*)> iconColor;
  QString messageName;
  QString retryName;
};
[[nodiscard]] QWidget* classifierFailureBody(QWidget* context, const std::exception_ptr& failure, const QString& space,
                                             const ClassifierFailureLook& look, std::function<QCoro::Task<void>()> retry);

}  // namespace features::classifier_manager
