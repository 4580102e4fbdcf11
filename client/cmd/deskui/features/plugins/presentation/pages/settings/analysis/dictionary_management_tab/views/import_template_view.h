#pragma once

// The content of the import-format help: the rules of a dictionary file and the txt template.

#include "core/state/consumer.h"

namespace features::plugin_manager::analysis {

class DictionarySlot;

class ImportTemplateView final : public core::state::ConsumerWidget {
  Q_OBJECT

 public:
  explicit ImportTemplateView(QWidget* context, QWidget* parent = nullptr);

 protected:
  void updateView() override;

 private:
  DictionarySlot* box_ = nullptr;
  int shown_ = -1;
};

}  // namespace features::plugin_manager::analysis
