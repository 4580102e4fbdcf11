#pragma once

// The view of an asynchronous value with shimmering skeletons while it loads.

#include "core/state/async_value.h"

#include <functional>

class QWidget;

namespace core::widgets {

// How the skeleton column sits in its parent: sized to its content (an unbounded height)
// or inside a scroll area without padding (a bounded height).
enum class SkeletonFit { content, scroll };

// A ShimmerLoading over `count` skeleton items (one when count <= 1), each followed by 12 px
// when there are several. The result has no parent.
[[nodiscard]] QWidget* buildShimmerSkeleton(const std::function<QWidget*()>& skeletonItem, int count,
                                            SkeletonFit fit = SkeletonFit::content);

struct AsyncValueShimmerX final {
  AsyncValueShimmerX() = delete;

  // Data and error through their builders; loading as skeletons. A refresh of a value
  // that already has an outcome keeps showing that outcome.
  template <class T, class DataBuilder, class ErrorBuilder>
  [[nodiscard]] static QWidget* whenShimmer(const state::AsyncValue<T>& value, DataBuilder&& data,
                                            ErrorBuilder&& error, const std::function<QWidget*()>& skeletonItem,
                                            int count = 1, SkeletonFit fit = SkeletonFit::content) {
    return value.when([&](const T& v) -> QWidget* { return data(v); },
                      [&](const state::AsyncError& e) -> QWidget* { return error(e); },
                      [&]() -> QWidget* { return buildShimmerSkeleton(skeletonItem, count, fit); });
  }
};

}  // namespace core::widgets
