#pragma once

// The knowledge search page: the query, scope and mode, the knowledge base filter or the LAN
// target, the scope hint and the results. The page writes the inputs and starts or clears the
// search; all search logic lives in the providers.

#include "core/state/consumer.h"
#include "core/widgets/keyed_rows.h"
#include "features/knowledge/search/domain/search_models.h"

#include <QWidget>

class QButtonGroup;
class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QStackedWidget;
class QBoxLayout;
class QHBoxLayout;
class QVBoxLayout;

namespace core::widgets {
class BusyButton;
}

namespace features::search {

class SearchResultList;

// The scope and mode choices.
class SearchControlBar final : public core::state::ConsumerWidget {
  Q_OBJECT
 public:
  explicit SearchControlBar(QWidget* parent = nullptr);

 protected:
  void updateView() override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  QBoxLayout* row_;
  QButtonGroup* scopes_;
  QButtonGroup* modes_;
};

class KnowledgeBaseFilterChips final : public core::state::ConsumerWidget {
  Q_OBJECT
 public:
  explicit KnowledgeBaseFilterChips(QWidget* parent = nullptr);

 protected:
  void updateView() override;

 private:
  QProgressBar* loading_;
  QWidget* failed_;
  QWidget* list_;
  QPushButton* all_;
  QHBoxLayout* chipRow_;
  core::widgets::KeyedRowList<QPushButton> chips_{chipRow_};
};

class LanTargetPicker final : public core::state::ConsumerWidget {
  Q_OBJECT
 public:
  explicit LanTargetPicker(QWidget* parent = nullptr);

 protected:
  void updateView() override;

 private:
  QVBoxLayout* main_;
  QPushButton* refresh_;
  QLabel* loading_;
  QLabel* error_;
  QLabel* empty_;
  QComboBox* target_;
  QLabel* partial_;
  QList<LanSearchTarget> targets_;
};

class SearchPage final : public core::state::ConsumerWidget {
  Q_OBJECT
 public:
  explicit SearchPage(QWidget* parent = nullptr);

 protected:
  void updateView() override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void onSearch();
  // The sign-in page, which brings the user back to the search.
  [[nodiscard]] QString signInLocation() const;
  void onClear();
  void showScopeLine(SearchScope scope);
  void buildScopeLine(SearchScope scope);

  QBoxLayout* bar_;
  QLabel* title_;
  QLineEdit* field_;
  core::widgets::BusyButton* submit_;
  QVBoxLayout* scopeLine_;
  QWidget* scopeWidget_ = nullptr;
  QWidget* hint_ = nullptr;
  std::optional<SearchScope> shownScope_;
  QStackedWidget* results_;
  QWidget* loading_;
  QWidget* failed_;
  QWidget* welcome_;
  QWidget* signInNeeded_ = nullptr;
  SearchResultList* list_;
};

}  // namespace features::search
