#pragma once

// Where the current thread sits in its thread tree: its ancestry, one selectable entry each.
// Hidden while the ancestry loads, when it failed, and for fewer than two threads.

#include "core/state/consumer.h"
#include "features/agent/domain/models/chat_project.h"

#include <memory>
#include <optional>

class QHBoxLayout;

namespace core::widgets {
template <class Row>
class KeyedRowList;
}

namespace features::agent {

class ThreadBreadcrumbEntry;

class ThreadBreadcrumb final : public core::state::ConsumerWidget {
  Q_OBJECT

 public:
  explicit ThreadBreadcrumb(QWidget* parent = nullptr);
  ~ThreadBreadcrumb() override;
  void setProject(std::optional<ChatProject> project);
  [[nodiscard]] int entryCount() const { return entries_; }

 protected:
  void updateView() override;
  void paintEvent(QPaintEvent* event) override;

 private:
  std::optional<ChatProject> project_;
  QHBoxLayout* row_;
  std::unique_ptr<core::widgets::KeyedRowList<ThreadBreadcrumbEntry>> entryList_;
  int entries_ = 0;
};

}  // namespace features::agent
