#pragma once

// Two texts side by side, typed, pasted or loaded, compared line by line: coloured blocks on both
// sides, the line counts and the similarity above them, and panels that can scroll together. The
// comparison runs off the Qt thread.

#include "features/tools/document/presentation/widgets/document_tool_page.h"
#include "features/tools/document/services/text_diff_service.h"

#include <QAbstractListModel>
#include <QStyledItemDelegate>

#include <array>
#include <optional>

class QBoxLayout;
class QCheckBox;
class QLabel;
class QListView;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;
class QToolButton;

namespace core::widgets {
class WrapLayout;
}

namespace features::document_tools {

// One line of a side's diff view.
struct DiffLineRow final {
  qint64 number = 0;
  DiffType type = DiffType::same;
  QString text;
};
[[nodiscard]] QList<DiffLineRow> diffRowsOf(const QList<DiffBlock>& blocks);

class DiffLinesModel final : public QAbstractListModel {
 public:
  using QAbstractListModel::QAbstractListModel;
  void setRows(QList<DiffLineRow> rows);
  [[nodiscard]] int rowCount(const QModelIndex& parent = {}) const override;
  [[nodiscard]] QVariant data(const QModelIndex& index, int role) const override;
  [[nodiscard]] const DiffLineRow& row(int i) const { return rows_.at(i); }

 private:
  QList<DiffLineRow> rows_;
};

class DiffLineDelegate final : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  [[nodiscard]] QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

// The similarity's colour: success from 0.9, warning from 0.5, error below.
enum class SimilarityTone { success, warning, error };
[[nodiscard]] SimilarityTone similarityTone(double similarity);

class TextDiffPage final : public DocumentToolPage {
  Q_OBJECT

 public:
  explicit TextDiffPage(QWidget* parent = nullptr);

  [[nodiscard]] const std::optional<DiffResult>& result() const { return result_; }
  [[nodiscard]] bool isComparing() const { return comparing_; }
  [[nodiscard]] QPlainTextEdit* editor(int side) const { return panels_[side].editor; }
  [[nodiscard]] QListView* diffView(int side) const { return panels_[side].view; }
  [[nodiscard]] bool syncScroll() const { return syncScroll_; }
  void setSyncScroll(bool on);

  void compare();
  void loadFile(int side);
  void clearPanel(int side);

 protected:
  void render() override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  struct Panel {
    QFrame* frame = nullptr;
    QLabel* title = nullptr;
    QLabel* fileName = nullptr;
    QPushButton* open = nullptr;
    QToolButton* clear = nullptr;
    QStackedWidget* stack = nullptr;
    QPlainTextEdit* editor = nullptr;
    QListView* view = nullptr;
    DiffLinesModel* model = nullptr;
    std::optional<QString> path;
  };
  void buildTextPanel(int side);
  void buildStatsBar();
  void onScroll(int side, int value, bool diffMode);
  void dropResult();

  std::array<Panel, 2> panels_;
  std::optional<DiffResult> result_;
  bool comparing_ = false;
  bool syncScroll_ = true;
  bool syncing_ = false;
  std::uint64_t run_ = 0;

  QCheckBox* sync_ = nullptr;
  QToolButton* compare_ = nullptr;
  QWidget* compareBusy_ = nullptr;
  QWidget* statsBar_ = nullptr;
  core::widgets::WrapLayout* statsFlow_ = nullptr;
  std::array<QLabel*, 4> statChips_{};
  QLabel* similarity_ = nullptr;
  QBoxLayout* panelsLayout_ = nullptr;
  QFrame* panelDivider_ = nullptr;
  bool wide_ = true;
};

}  // namespace features::document_tools
