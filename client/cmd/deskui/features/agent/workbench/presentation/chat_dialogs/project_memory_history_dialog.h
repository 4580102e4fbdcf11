#pragma once

// Every memory item of a project, active, expired and revoked, with forgetting one, rebuilding
// the memory index and importing memories from a bundle file.

#include "core/widgets/responsive_dialog.h"

#include <QCoro/QCoroTask>
#include <QString>

namespace features::agent {

class ProjectMemoryHistoryList;

class ProjectMemoryHistoryDialog final : public core::widgets::ResponsiveDialog {
  Q_OBJECT

 public:
  ProjectMemoryHistoryDialog(QWidget* parent, QString projectId);

  static QCoro::Task<> show(QWidget* context, QString projectId);

  QCoro::Task<> rebuild();
  QCoro::Task<> importBundle();
  [[nodiscard]] ProjectMemoryHistoryList* list() const { return list_; }

 private:
  struct Parts;
  ProjectMemoryHistoryDialog(QWidget* parent, QString projectId, Parts* parts);
  void reloadMemoryViews();
  void error(const std::exception_ptr& failure);

  QString projectId_;
  ProjectMemoryHistoryList* list_;
};

}  // namespace features::agent
