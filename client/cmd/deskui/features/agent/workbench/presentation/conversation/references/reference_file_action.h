#pragma once

// The download group of a remote reference row: download or pause (with a progress ring), the
// approval the node agent waits on, and after completion "show in folder" and the file report.
// The received file is offered, never opened on its own, and only where the user chose to save it.

#include "features/agent/workbench/presentation/conversation/references/reference_download.h"

#include <QWidget>

#include <memory>

class QToolButton;

namespace features::agent::conversation {

class RAGReferenceFileAction final : public QWidget {
 public:
  // Shows the registry's transfer of this reference (key) when there is one, else starts a new one.
  RAGReferenceFileAction(ReferenceFile file, const QString& key, ReferenceDownloadRegistry registry, QWidget* parent);
  ~RAGReferenceFileAction() override;

  [[nodiscard]] ReferenceDownloadController& controller() { return *controller_; }

 private:
  void refresh();
  QCoro::Task<QString> pickSavePath(QString suggestedName);

  ReferenceFile file_;
  std::shared_ptr<ReferenceDownloadController> controller_;
  QToolButton* download_ = nullptr;
  QToolButton* approval_ = nullptr;
  QToolButton* folder_ = nullptr;
  QToolButton* report_ = nullptr;
};

}  // namespace features::agent::conversation
