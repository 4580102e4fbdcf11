#pragma once

// The framed drop and click area of the document tools: a click asks for files; a drop keeps the
// dropped local files whose last extension is accepted (any when the list is empty) and hands
// them over in drop order, once, when any remain. Highlights itself while files are dragged over.

#include <QFrame>
#include <QStringList>

class QLabel;

namespace features::document_tools {

class DocumentDropZone final : public QFrame {
  Q_OBJECT

 public:
  DocumentDropZone(const QString& objectName, const QString& icon, QStringList acceptedExtensions,
                   QWidget* parent = nullptr);
  void setTexts(const QString& title, const QString& subtitle);
  // The accent: the theme's primary, secondary or tertiary colour.
  enum class Accent { primary, secondary, tertiary };
  void setAccent(Accent accent);

  // The paths of the list that the zone accepts, in order.
  [[nodiscard]] QStringList acceptedOf(const QStringList& paths) const;

 signals:
  void tapped();
  void filesDropped(const QStringList& paths);

 protected:
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragLeaveEvent(QDragLeaveEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void applyLook();

  QStringList accepted_;
  QLabel* icon_ = nullptr;
  QLabel* title_ = nullptr;
  QLabel* subtitle_ = nullptr;
  QLabel* extensions_ = nullptr;
  QString iconName_;
  Accent accent_ = Accent::primary;
  bool dragging_ = false;
};

}  // namespace features::document_tools
