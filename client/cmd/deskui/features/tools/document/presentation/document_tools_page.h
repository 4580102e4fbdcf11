#pragma once

#include <QWidget>

namespace features::document_tools {

class DocumentToolsFullPage;

// The page of the "/document-tools" route: the document tools catalogue, whole.
class DocumentToolsPage final : public QWidget {
  Q_OBJECT

 public:
  explicit DocumentToolsPage(QWidget* parent = nullptr);
  [[nodiscard]] DocumentToolsFullPage* catalogue() const { return catalogue_; }

 private:
  DocumentToolsFullPage* catalogue_ = nullptr;
};

}  // namespace features::document_tools
