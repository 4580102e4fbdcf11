#pragma once

// The blocks an answer stacks above its text: knowledge references, web-search results, the
// failure note (with retry) and the cancellation note. Each is built for one value and replaced
// when that value changes; a new language sets its texts on the widgets it has.

#include "features/agent/domain/models/stream_event.h"

#include <QHash>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

class QHBoxLayout;
class QLabel;
class QToolButton;

namespace core::widgets {
class ElidedText;
}

namespace features::agent::conversation {

// Expanded or collapsed sections, by their storage key; shared by the bubbles of one timeline so
// that a section keeps its state while its answer streams and when its row is rebuilt.
using ExpansionStore = std::shared_ptr<QHash<QString, bool>>;

// Whether a reference file lives on another peer and can be fetched from it.
[[nodiscard]] bool isRemoteReferenceFile(const ReferenceFile& file);
// The relevance chip's number: the score as a whole percentage.
[[nodiscard]] QString referenceScorePercent(double score);
[[nodiscard]] QString webSearchStorageKey(const WebSearchResult& result);
// The search engine of a result as the user knows it ("Bing"); empty when it is not named.
[[nodiscard]] QString webSearchProviderLabel(const QWidget* context, const QString& provider);

class ErrorBlock final : public QWidget {
 public:
  // onRetry is offered only for a retryable failure.
  ErrorBlock(const std::optional<AgentFailureInfo>& failure, std::function<void()> onRetry, QWidget* parent = nullptr);

 private:
  void retranslate();

  std::optional<AgentFailureInfo> failure_;
  QLabel* message_ = nullptr;
  QToolButton* retry_ = nullptr;
};

class CancellationBlock final : public QWidget {
 public:
  CancellationBlock(RunCancellationReason reason, QWidget* parent = nullptr);

 private:
  RunCancellationReason reason_;
  QLabel* label_ = nullptr;
};

class WebSearchResultsSection final : public QWidget {
 public:
  // opener receives only http and https links.
  WebSearchResultsSection(const WebSearchResult& result, ExpansionStore store, std::function<void(const QUrl&)> opener,
                          QWidget* parent = nullptr);

 protected:
  // Compact or not follows the section's own width, as it is laid out.
  void resizeEvent(QResizeEvent* event) override;

 private:
  struct Tile {
    QLabel* number = nullptr;
    core::widgets::ElidedText* title = nullptr;
    core::widgets::ElidedText* url = nullptr;
    core::widgets::ElidedText* snippet = nullptr;
    QLabel* openIcon = nullptr;
  };
  void setExpanded(bool expanded);
  void retranslate();
  void applyCompact(bool compact);

  WebSearchResult result_;
  QList<Tile> tiles_;
  std::optional<bool> compactApplied_;
  QToolButton* header_ = nullptr;
  QWidget* body_ = nullptr;
  QString key_;
  ExpansionStore store_;
};

// Builds the action of a remote reference file (download, pause, approval, report); none leaves
// the row without one.
using ReferenceFileActionFactory = std::function<QWidget*(const ReferenceFile&, QWidget* parent)>;

class RAGReferencesWidget final : public QWidget {
 public:
  RAGReferencesWidget(const QList<ReferenceChunk>& references, const ReferenceFileActionFactory& fileAction,
                      QWidget* parent = nullptr);

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void retranslate();
  void applyCompact(bool compact);

  QList<ReferenceChunk> references_;
  QList<std::pair<QHBoxLayout*, QLabel*>> rows_;  // each row's line and its file icon
  std::optional<bool> compactApplied_;
  QLabel* title_ = nullptr;
  QList<std::pair<int, QLabel*>> scores_;  // a chunk's index and its relevance chip
  QList<QWidget*> hints_;
};

}  // namespace features::agent::conversation
