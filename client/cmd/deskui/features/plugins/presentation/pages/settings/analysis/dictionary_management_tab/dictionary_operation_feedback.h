#pragma once

// Shows each outcome text of the dictionary operations once as an app-wide message (success, then
// error when a state carries both) and clears it. The text analysis page holds one.

#include "core/state/consumer.h"

namespace features::plugin_manager::analysis {

class DictionaryOperationFeedback final : public core::state::ConsumerWidget {
  Q_OBJECT

 public:
  explicit DictionaryOperationFeedback(QWidget* parent = nullptr);

 protected:
  void attachedToScope() override;
  void updateView() override {}
};

}  // namespace features::plugin_manager::analysis
