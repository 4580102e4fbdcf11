#pragma once

// The route page of one document tool: once it stands in the app's scope it asks the tool table
// for the tool's page (so that texts, theme and the active space are read where the page is
// shown) and holds it. Its back request is the tool page's own.

#include "core/state/consumer.h"
#include "features/tools/document/presentation/pages/hub/document_tool_table.h"

#include <QPointer>
#include <QString>

namespace features::document_tools {

class DocumentToolHost final : public core::state::ConsumerWidget {
  Q_OBJECT

 public:
  explicit DocumentToolHost(QString toolId, DocumentToolServices services = {}, QWidget* parent = nullptr);
  [[nodiscard]] const QString& toolId() const { return toolId_; }
  // The tool's page; null before the host found its scope, and for an unknown id.
  [[nodiscard]] QWidget* toolPage() const { return page_; }

 signals:
  void backRequested();

 protected:
  void attachedToScope() override;
  // Keeps the signing and verification pages on the active space and its name.
  void updateView() override;

 private:
  QString toolId_;
  DocumentToolServices services_;
  bool followsSpace_ = false;
  QPointer<QWidget> page_;
};

}  // namespace features::document_tools
