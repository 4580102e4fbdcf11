#pragma once

// The project memory candidates of the current project waiting for review: confirm, revoke or
// correct each. One change runs at a time; a change started on another card takes the busy mark.

#include "core/state/consumer.h"
#include "features/agent/domain/models/project_memory.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace core::widgets {
class ElidedText;
template <class Row>
class KeyedRowList;
}  // namespace core::widgets

namespace features::agent::run_workspace {

class ProjectMemoryCard;

// The correction dialog: the trimmed new text, or none when cancelled. The submit button does
// nothing while the text is blank or unchanged.
QCoro::Task<std::optional<QString>> showProjectMemoryCorrectionDialog(QWidget* context, const ProjectMemory& memory);
using MemoryCorrectionPrompt = std::function<QCoro::Task<std::optional<QString>>(QWidget*, const ProjectMemory&)>;

class ProjectMemoryReviewSection final : public core::state::ConsumerWidget {
  Q_OBJECT

 public:
  explicit ProjectMemoryReviewSection(QList<ProjectMemory> memories, QWidget* parent = nullptr);
  ~ProjectMemoryReviewSection() override;

  void setMemories(QList<ProjectMemory> memories);
  void setCorrectionPrompt(MemoryCorrectionPrompt prompt) { prompt_ = std::move(prompt); }
  [[nodiscard]] const std::optional<QString>& busyMemory() const { return busy_; }

  QCoro::Task<> confirm(ProjectMemory memory);
  QCoro::Task<> revoke(ProjectMemory memory);
  QCoro::Task<> correct(ProjectMemory memory);

 protected:
  void updateView() override;

 private:
  enum class Change { confirm, revoke, correct };
  QCoro::Task<> mutate(ProjectMemory memory, Change change, QString correctedText);

  QList<ProjectMemory> memories_;
  std::optional<QString> busy_;
  MemoryCorrectionPrompt prompt_;
  core::widgets::ElidedText* title_ = nullptr;
  // Keyed by item id: a card that stays is the same widget across updates.
  std::unique_ptr<core::widgets::KeyedRowList<ProjectMemoryCard>> cards_;
};

}  // namespace features::agent::run_workspace
