#pragma once

#include <QWidget>

namespace features::knowledge_base {

// The knowledge base page; until the area is built it shows what the area will do.
class KnowledgeIndexPage final : public QWidget {
  Q_OBJECT

 public:
  explicit KnowledgeIndexPage(QWidget* parent = nullptr);
};

}  // namespace features::knowledge_base
