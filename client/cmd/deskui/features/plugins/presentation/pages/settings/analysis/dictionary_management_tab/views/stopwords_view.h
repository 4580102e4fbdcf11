#pragma once

// The stopwords of one language as removable chips, four a row in a list that builds only the rows
// in view (a list of 50,000 words stays quick), filtered locally as the user types, with adds of
// whitespace-separated words and the import of a txt file.

#include <QAbstractListModel>
#include <QListView>
#include <QStringList>
#include <QStyledItemDelegate>

#include "core/state/consumer.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QStackedLayout;

namespace features::plugin_manager::analysis {

class DictionarySlot;

inline constexpr int kStopwordsPerRow = 4;

// The words that contain the query (case-sensitive, as typed); all of them for an empty query.
[[nodiscard]] QStringList filterStopwords(const QStringList& words, const QString& query);

// Rows of four words.
class StopwordRowModel final : public QAbstractListModel {
  Q_OBJECT

 public:
  using QAbstractListModel::QAbstractListModel;
  void setWords(QStringList words);
  [[nodiscard]] const QStringList& words() const { return words_; }
  [[nodiscard]] int rowCount(const QModelIndex& parent = {}) const override;
  [[nodiscard]] QVariant data(const QModelIndex& index, int role) const override;
  // The words of one row.
  [[nodiscard]] QStringList rowWords(int row) const;

 private:
  QStringList words_;
};

// Paints a row's chips, each with a close mark that asks for the word's removal.
class StopwordChipDelegate final : public QStyledItemDelegate {
  Q_OBJECT

 public:
  explicit StopwordChipDelegate(QWidget* view);
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  [[nodiscard]] QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  // The chip boxes and their close marks in a row of the given rectangle.
  struct ChipBox {
    QRect chip;
    QRect close;
  };
  [[nodiscard]] QList<ChipBox> chipBoxes(const QRect& row, int count) const;

 signals:
  void removeRequested(const QString& word);

 protected:
  bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;

 private:
  QWidget* view_;
};

class StopwordsView final : public core::state::ConsumerWidget {
  Q_OBJECT

 public:
  explicit StopwordsView(QString language, QWidget* parent = nullptr);
  void setLanguage(const QString& language);

  [[nodiscard]] QLineEdit* searchField() const { return search_; }
  [[nodiscard]] QListView* chipList() const { return list_; }
  [[nodiscard]] StopwordRowModel* rows() const { return model_; }
  [[nodiscard]] QLabel* countLine() const { return count_; }
  [[nodiscard]] const QString& pendingAddText() const { return addText_; }
  void showAddDialog();
  void showImportDialog();

 protected:
  void updateView() override;

 private:
  void applyFilter();
  void removeWord(const QString& word);

  QString language_;
  QString query_;
  QString addText_;
  QStringList all_;
  QStackedLayout* pages_ = nullptr;
  DictionarySlot* status_ = nullptr;
  QWidget* content_ = nullptr;
  QLineEdit* search_ = nullptr;
  QPushButton* add_ = nullptr;
  QPushButton* import_ = nullptr;
  QLabel* count_ = nullptr;
  QLabel* emptyText_ = nullptr;
  QListView* list_ = nullptr;
  StopwordRowModel* model_ = nullptr;
  int shownKind_ = -1;
  bool searchDecorated_ = false;
};

}  // namespace features::plugin_manager::analysis
