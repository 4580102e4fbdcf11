#pragma once

// Small pieces the search screens share: highlighted text, the source badge, the degradation
// banner, the reason chips and details, the detail row, the welcome tip and the control group.

#include "features/knowledge/search/domain/search_models.h"

#include <QColor>
#include <QFrame>
#include <QLabel>
#include <QString>

class QVBoxLayout;

namespace features::search {

// The text as markup in which only the mark tags become emphasis; everything else is escaped.
[[nodiscard]] QString highlightHtml(const QString& text, const QColor& highlight);

// A rich label whose only markup is the node agent's mark tags. maxLines 0: no limit.
class HighlightText final : public QLabel {
  Q_OBJECT
 public:
  HighlightText(QString text, int maxLines, double lineHeight, QWidget* parent = nullptr);
  [[nodiscard]] const QString& sourceText() const { return text_; }

 private:
  void apply();
  QString text_;
  int maxLines_;
  double lineHeight_;
};

[[nodiscard]] QString searchSourceLabel(const QWidget* context, SearchResultSource source);
[[nodiscard]] QString searchReasonLabel(const QWidget* context, SearchHitReasonKind kind);

struct FileTypeLook {
  QString icon;
  QColor color;
};
[[nodiscard]] FileTypeLook fileTypeOf(const QString& extension);
[[nodiscard]] QColor scoreColor(const QWidget* context, double score);

class SourceBadge final : public QFrame {
  Q_OBJECT
 public:
  explicit SourceBadge(SearchResultSource source, QWidget* parent = nullptr);
};

class DegradationBanner final : public QFrame {
  Q_OBJECT
 public:
  explicit DegradationBanner(SearchExecutionInfo execution, QWidget* parent = nullptr);
  void setExecution(const SearchExecutionInfo& execution);
  // The distinct messages joined with " · ".
  [[nodiscard]] static QString text(const QWidget* context, const SearchExecutionInfo& execution);

 private:
  QLabel* label_;
};

// The chip row of one result; hidden when there is no chip.
class ReasonSummary final : public QWidget {
  Q_OBJECT
 public:
  explicit ReasonSummary(const SearchResult& result, QWidget* parent = nullptr);
};

// The evidence section of the detail dialog; hidden without structured evidence.
class ReasonDetails final : public QWidget {
  Q_OBJECT
 public:
  explicit ReasonDetails(const SearchResult& result, QWidget* parent = nullptr);
};

void addDetailRow(QVBoxLayout* column, const QString& label, const QString& value);

class QuickTip final : public QFrame {
  Q_OBJECT
 public:
  QuickTip(const QString& icon, const QString& title, const QString& description, QWidget* parent = nullptr);
  void setTexts(const QString& title, const QString& description);

 private:
  QLabel* title_;
  QLabel* description_;
};

class SearchControlGroup final : public QWidget {
  Q_OBJECT
 public:
  SearchControlGroup(const QString& label, QWidget* control, QWidget* parent = nullptr);
};

}  // namespace features::search
