#pragma once

#include <QWidget>

namespace features::document_tools {

// The document tools page; until the area is built it shows what the area will do.
class DocumentToolsPage final : public QWidget {
  Q_OBJECT

 public:
  explicit DocumentToolsPage(QWidget* parent = nullptr);
};

}  // namespace features::document_tools
