#pragma once

// Where the node agent keeps its data and how much room the signed-in profile's data takes.

#include "core/state/consumer.h"
#include "core/widgets/keyed_rows.h"

#include <QString>

#include <cstdint>
#include <optional>

namespace features::settings {

class SettingsSection;

// Binary units up to TB, one decimal once divided; below 1 (zero or negative) "0 B".
[[nodiscard]] QString formatSettingsBytes(std::int64_t bytes);

class StorageSettingsSection final : public core::state::ConsumerWidget {
  Q_OBJECT

 public:
  explicit StorageSettingsSection(QWidget* parent = nullptr);

 protected:
  void updateView() override;

 private:
  SettingsSection* section_ = nullptr;
  // Keyed by slot and kind: a changed value is set on the row that shows it.
  std::optional<core::widgets::KeyedRowList<QWidget>> rows_;
};

}  // namespace features::settings
