#pragma once

// The results of a search: the list with its statistics, notices and bottom row, the result
// card, and the detail dialogs of local and LAN hits.

#include "core/state/consumer.h"
#include "core/widgets/keyed_rows.h"
#include "features/knowledge/search/domain/search_providers.h"

#include <QFrame>
#include <QWidget>

#include <functional>

class QLabel;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace core::widgets {
class EmptyState;
class OutsideTextView;
}

namespace features::search {

using SearchPathRevealer = std::function<QCoro::Task<bool>(QString path)>;

// Opens the folder of an absolute local path as a file URI: nothing goes through a shell, and a
// path that is not absolute (one beginning with "-" among them) is refused.
[[nodiscard]] QCoro::Task<bool> revealSearchPathSafely(QString path);

extern const core::state::Provider<SearchPathRevealer> searchPathRevealerProvider;

[[nodiscard]] bool canRevealSearchResult(const SearchResult& result);
[[nodiscard]] QCoro::Task<bool> revealLocalSearchResult(SearchResult result, SearchPathRevealer reveal);

class SearchResultCard final : public QFrame {
  Q_OBJECT
 public:
  SearchResultCard(SearchResult result, std::optional<core::services::ProfileIdentityScope> identityScope,
                   std::optional<SearchAuthority> authority, QWidget* parent = nullptr);
  [[nodiscard]] const SearchResult& result() const { return result_; }
  // The highlights shown on the card: at most three non-blank ones.
  [[nodiscard]] static QStringList cardSegments(const SearchResult& result);
  // The row's key: one hit as served once (the highlights and reasons belong to its query).
  [[nodiscard]] static QString keyOf(const SearchResult& result);
  // Takes the latest copy of the same hit: what the card acts on, its name and its score.
  void show(const SearchResult& result, const std::optional<core::services::ProfileIdentityScope>& identityScope,
            const std::optional<SearchAuthority>& authority);

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void activate();
  void recordClick();
  void showDetail();
  void styleScore();

  QLabel* name_ = nullptr;
  QLabel* score_ = nullptr;
  SearchResult result_;
  std::optional<core::services::ProfileIdentityScope> identityScope_;
  std::optional<SearchAuthority> authority_;
};

// Opens the detail of a hit: the LAN dialog for a LAN hit, the local one for every other.
QWidget* openSearchResultDetail(QWidget* context, const SearchResult& result, const std::optional<SearchAuthority>& authority);

class LanResultDialogContent final : public core::state::ConsumerWidget {
  Q_OBJECT
 public:
  LanResultDialogContent(SearchResult hit, std::optional<SearchAuthority> authority, QWidget* parent = nullptr);

 protected:
  void updateView() override;

 private:
  LanDetailKey key_;
  QLabel* loading_;
  QLabel* error_;
  QPushButton* retry_;
  QLabel* title_;
  core::widgets::OutsideTextView* content_;
  bool fitted_ = false;
};

class SearchResultList final : public QWidget {
  Q_OBJECT
 public:
  explicit SearchResultList(QWidget* parent = nullptr);
  void setState(const SearchState& state);

 private:
  void onScroll();
  void showHeader();
  void showBottom();

  SearchState state_;
  QVBoxLayout* header_;
  QScrollArea* scroll_;
  QVBoxLayout* cardsLayout_;
  core::widgets::KeyedRowList<SearchResultCard> cards_{cardsLayout_};
  QWidget* banner_;
  QLabel* bounded_;
  QWidget* pageError_;
  QWidget* stats_;
  QLabel* count_;
  core::widgets::EmptyState* empty_ = nullptr;
  QWidget* bottom_;
  QWidget* limit_;
  QWidget* loadingMore_;
  QLabel* end_;
};

}  // namespace features::search
