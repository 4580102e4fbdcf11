#pragma once

#include "core/state/consumer.h"

class QVBoxLayout;

namespace features::knowledge_base {

class KnowledgeBaseListWidget;

// The knowledge base page: the header with its refresh action, the how-to card and the grid of
// knowledge bases.
class KnowledgeIndexPage final : public core::state::ConsumerWidget {
  Q_OBJECT

 public:
  explicit KnowledgeIndexPage(QWidget* parent = nullptr);

 protected:
  void updateView() override {}

 private:
  void setupHeader(QVBoxLayout* column);
  void setupGuide(QVBoxLayout* column);
  void setupList(QVBoxLayout* column);

  KnowledgeBaseListWidget* list_ = nullptr;
  QWidget* guide_ = nullptr;
};

}  // namespace features::knowledge_base
