#pragma once

// One record of the file pool; a tap anywhere toggles its selection. Made once per record and
// shown anew on every change, so a kept record keeps its widgets, its focus and its place.

#include "features/knowledge/bases/domain/kb_file_models.h"
#include "features/knowledge/bases/presentation/kb_view_rules.h"

#include <QFrame>

class QCheckBox;
class QHBoxLayout;
class QLabel;
class QVariantAnimation;

namespace core::widgets {
class ElidedText;
}  // namespace core::widgets

namespace features::knowledge_base {

class KBFileRecordTile final : public QFrame {
  Q_OBJECT

 public:
  explicit KBFileRecordTile(QWidget* parent = nullptr);
  // Sets only what differs from what the tile shows.
  void showRecord(const KBFile& record, const QString& referenceText);
  void setSelected(bool selected);
  [[nodiscard]] const QString& recordId() const { return record_.fileRecordId; }
  [[nodiscard]] bool isSelected() const { return selected_; }
  [[nodiscard]] bool isCompactLayout() const { return compact_; }
  [[nodiscard]] QLabel* referenceBadge() const { return badge_; }
  [[nodiscard]] QLabel* sizeBox() const { return size_; }

 signals:
  void toggled();

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  void place();
  void paintIcon();
  void paintBadge();
  void showWhere();
  [[nodiscard]] QColor fillFor(bool selected) const;

  KBFile record_;
  QString referenceText_;
  Texts texts_;
  bool selected_ = false;
  QColor fill_;
  QVariantAnimation* fade_ = nullptr;
  bool compact_ = false;
  QCheckBox* check_ = nullptr;
  QLabel* icon_ = nullptr;
  core::widgets::ElidedText* name_ = nullptr;
  core::widgets::ElidedText* where_ = nullptr;
  QHBoxLayout* row_ = nullptr;
  QHBoxLayout* second_ = nullptr;
  QLabel* badge_ = nullptr;
  QLabel* size_ = nullptr;
};

}  // namespace features::knowledge_base
