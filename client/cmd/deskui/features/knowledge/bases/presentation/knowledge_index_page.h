#pragma once

#include "core/state/consumer.h"
#include "features/knowledge/bases/domain/knowledge_base_list.h"

class QBoxLayout;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;

namespace features::knowledge_base {

class KBFileRecordsWidget;
class KnowledgeBaseDetailWidget;
class KnowledgeBaseListWidget;

// The knowledge base page: the header with the switch between the knowledge bases and the file
// pool, refresh and create, the how-to card and the current view; or, while a knowledge base is
// selected, that knowledge base in detail.
class KnowledgeIndexPage final : public core::state::ConsumerWidget {
  Q_OBJECT

 public:
  enum class View { knowledgeBases, filePool };

  explicit KnowledgeIndexPage(QWidget* parent = nullptr);

  [[nodiscard]] View view() const { return view_; }
  void setView(View view);
  [[nodiscard]] int filePoolRefreshToken() const { return filePoolRefreshToken_; }
  void refresh();
  void openCreate();

 protected:
  void updateView() override;
  void attachedToScope() override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void setupHeader(QVBoxLayout* column);
  void setupGuide(QVBoxLayout* column);

  View view_ = View::knowledgeBases;
  int filePoolRefreshToken_ = 0;
  QWidget* main_ = nullptr;
  QVBoxLayout* root_ = nullptr;
  KnowledgeBaseDetailWidget* detail_ = nullptr;
  std::optional<KnowledgeBase> shownDetail_;
  QStackedWidget* views_ = nullptr;
  KnowledgeBaseListWidget* list_ = nullptr;
  KBFileRecordsWidget* records_ = nullptr;
  QWidget* guide_ = nullptr;
  QPushButton* basesSegment_ = nullptr;
  QPushButton* poolSegment_ = nullptr;
  QPushButton* create_ = nullptr;
  // The title and the actions side by side, or the actions under the title when both do not fit.
  QBoxLayout* header_ = nullptr;
  QWidget* headerActions_ = nullptr;
};

}  // namespace features::knowledge_base
