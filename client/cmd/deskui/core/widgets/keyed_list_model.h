#pragma once

// A list model whose rows are found by a stable key, for lists that can grow past a screenful
// (shown in a QListView or QTreeView: only the rows in sight are painted). setItems() turns a new
// list into the fewest row signals — removals, moves, insertions, and a data change for each row
// whose item differs (==) — so the view keeps its selection, current row, scroll position and the
// screen reader's place, and a progress event costs the one row it changed.
//
//   model_ = new core::widgets::KeyedListModel<Peer>(
//       [](const Peer& p) { return p.id; },
//       [](const Peer& p, int role) -> QVariant { return role == Qt::DisplayRole ? p.name : QVariant(); }, this);
//   view_->setModel(model_);
//   // In updateView():
//   model_->setItems(watch(peersProvider));
//
// Every row needs a name for a screen reader: answer Qt::DisplayRole or Qt::AccessibleTextRole.

#include <QAbstractListModel>
#include <QList>
#include <QStringList>

#include <functional>
#include <utility>

namespace core::widgets {

class KeyedListModelBase : public QAbstractListModel {
  Q_OBJECT

 public:
  // data() answers a row's key under this role.
  static constexpr int KeyRole = Qt::UserRole + 0x4b00;

  using QAbstractListModel::QAbstractListModel;

  [[nodiscard]] int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  // The row of key, or -1. A key given twice names a second row: "key" then "key\x1f2".
  [[nodiscard]] int rowOf(const QString& key) const { return static_cast<int>(keys_.indexOf(key)); }
  [[nodiscard]] QString keyAt(int row) const { return keys_.value(row); }
  [[nodiscard]] const QStringList& keys() const { return keys_; }
  // Every row's role is asked again (a new theme's icons); the rows stay.
  void refreshRole(int role) {
    if (!keys_.isEmpty()) emit dataChanged(index(0), index(static_cast<int>(keys_.size()) - 1), {role});
  }

 protected:
  // The storage of the derived model follows each step, called between Qt's begin and end calls.
  virtual void takeEntry(int row) = 0;
  virtual void moveEntry(int from, int to) = 0;
  // Puts the new list's entry at source into row.
  virtual void insertEntry(int row, qsizetype source) = 0;
  // Replaces row with the new list's entry at source; answers whether it differs.
  virtual bool updateEntry(int row, qsizetype source) = 0;

  // Brings the rows to keys (the new list's, in its order) and signals every step.
  void applyKeys(const QStringList& keys);
  [[nodiscard]] QVariant keyData(const QModelIndex& index) const { return keys_.value(index.row()); }

 private:
  QStringList keys_;
};

template <class Item>
class KeyedListModel final : public KeyedListModelBase {
 public:
  using KeyOf = std::function<QString(const Item&)>;
  using DataOf = std::function<QVariant(const Item&, int role)>;

  KeyedListModel(KeyOf keyOf, DataOf dataOf, QObject* parent = nullptr)
      : KeyedListModelBase(parent), keyOf_(std::move(keyOf)), dataOf_(std::move(dataOf)) {}

  void setItems(const QList<Item>& items) {
    incoming_ = &items;
    QStringList keys;
    keys.reserve(items.size());
    for (const Item& item : items) keys.append(keyOf_(item));
    applyKeys(keys);
    incoming_ = nullptr;
  }
  [[nodiscard]] const QList<Item>& items() const { return items_; }
  [[nodiscard]] const Item* item(const QString& key) const {
    const int row = rowOf(key);
    return row < 0 ? nullptr : &items_[row];
  }
  [[nodiscard]] const Item* itemAt(int row) const {
    return row >= 0 && row < items_.size() ? &items_[row] : nullptr;
  }

  [[nodiscard]] QVariant data(const QModelIndex& index, int role) const override {
    if (!index.isValid() || index.row() >= items_.size()) return {};
    if (role == KeyRole) return keyData(index);
    return dataOf_ ? dataOf_(items_[index.row()], role) : QVariant();
  }

  // Rows the user changes in the view (a check box): their flags, and the change handed to the
  // owner, whose new list comes back through setItems().
  using FlagsOf = std::function<Qt::ItemFlags(const Item&)>;
  using SetDataOf = std::function<bool(const Item&, const QVariant& value, int role)>;
  void setEditing(FlagsOf flagsOf, SetDataOf setDataOf) {
    flagsOf_ = std::move(flagsOf);
    setDataOf_ = std::move(setDataOf);
  }
  [[nodiscard]] Qt::ItemFlags flags(const QModelIndex& index) const override {
    if (!flagsOf_) return KeyedListModelBase::flags(index);
    if (!index.isValid() || index.row() >= items_.size()) return Qt::NoItemFlags;
    return flagsOf_(items_[index.row()]);
  }
  bool setData(const QModelIndex& index, const QVariant& value, int role) override {
    if (!setDataOf_ || !index.isValid() || index.row() >= items_.size()) return false;
    return setDataOf_(items_[index.row()], value, role);
  }

 private:
  void takeEntry(int row) override { items_.removeAt(row); }
  void moveEntry(int from, int to) override { items_.move(from, to); }
  void insertEntry(int row, qsizetype source) override { items_.insert(row, (*incoming_)[source]); }
  bool updateEntry(int row, qsizetype source) override {
    const Item& next = (*incoming_)[source];
    if (items_[row] == next) return false;
    items_[row] = next;
    return true;
  }

  KeyOf keyOf_;
  DataOf dataOf_;
  FlagsOf flagsOf_;
  SetDataOf setDataOf_;
  QList<Item> items_;
  const QList<Item>* incoming_ = nullptr;
};

}  // namespace core::widgets
