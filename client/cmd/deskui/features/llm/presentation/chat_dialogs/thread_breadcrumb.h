#pragma once

// Where the current thread sits in its thread tree: its ancestry, one selectable entry each.
// Hidden while the ancestry loads, when it failed, and for fewer than two threads.

#include "core/state/consumer.h"
#include "features/llm/domain/models/chat_project.h"

#include <optional>

class QHBoxLayout;

namespace features::llm {

class ThreadBreadcrumb final : public core::state::ConsumerWidget {
  Q_OBJECT

 public:
  explicit ThreadBreadcrumb(QWidget* parent = nullptr);
  void setProject(std::optional<ChatProject> project);
  [[nodiscard]] int entryCount() const { return entries_; }

 protected:
  void updateView() override;
  void paintEvent(QPaintEvent* event) override;

 private:
  std::optional<ChatProject> project_;
  QHBoxLayout* row_;
  int entries_ = 0;
};

}  // namespace features::llm
