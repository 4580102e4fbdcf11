#pragma once

// The framed drop and click area of the document tools: a click asks for files; a drop keeps the
// dropped local files whose last extension is accepted (any when the list is empty) and hands
// them over in drop order, once, when any remain. It names the accepted extensions as chips,
// highlights itself while files are dragged over it and grows slightly under a drag or the
// pointer (at once when the desktop asks for reduced motion).

#include "core/theme/motion_tween.h"
#include "core/widgets/file_drop.h"

#include <QColor>
#include <QFrame>
#include <QList>
#include <QStringList>

class QLabel;

namespace features::document_tools {

// The accepted extensions in upper case, as chips in centred rows that wrap.
class DocumentExtensionChips final : public QWidget {
  Q_OBJECT

 public:
  explicit DocumentExtensionChips(const QStringList& extensions, QWidget* parent = nullptr);
  [[nodiscard]] QList<QLabel*> chips() const { return chips_; }
  void setLarge(bool large);
  [[nodiscard]] bool hasHeightForWidth() const override { return true; }
  [[nodiscard]] int heightForWidth(int width) const override;
  [[nodiscard]] QSize sizeHint() const override;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  int place(int width, bool apply) const;

  QList<QLabel*> chips_;
};

class DocumentDropZone final : public QFrame {
  Q_OBJECT

 public:
  DocumentDropZone(const QString& objectName, const QString& icon, QStringList acceptedExtensions,
                   QWidget* parent = nullptr);
  void setTexts(const QString& title, const QString& subtitle);
  // The accent: the theme's primary, secondary or tertiary colour.
  enum class Accent { primary, secondary, tertiary };
  void setAccent(Accent accent);
  // An accent of the caller's own (a tool's colour); wins over setAccent.
  void setAccentColor(const QColor& color);

  // The paths of the list that the zone accepts, in order.
  [[nodiscard]] QStringList acceptedOf(const QStringList& paths) const;

  [[nodiscard]] bool isDragging() const { return drag_.dragging(); }
  // 1.0 at rest, 1.02 fully grown.
  [[nodiscard]] double scale() const { return scale_; }
  // The larger sizes from a width of 900.
  [[nodiscard]] bool usesLargeSizes() const { return large_; }
  [[nodiscard]] DocumentExtensionChips* extensionChips() const { return chips_; }

 signals:
  void tapped();
  void filesDropped(const QStringList& paths);

 protected:
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragLeaveEvent(QDragLeaveEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void applyLook();
  void applySizes();
  void applyScale();
  void growTo(double target);

  QStringList accepted_;
  core::widgets::FileDragTracker drag_;
  QFrame* surface_ = nullptr;
  QLabel* icon_ = nullptr;
  QLabel* title_ = nullptr;
  QLabel* subtitle_ = nullptr;
  DocumentExtensionChips* chips_ = nullptr;
  QString iconName_;
  Accent accent_ = Accent::primary;
  QColor accentColor_;
  bool large_ = false;
  bool sized_ = false;
  double scale_ = 1.0;
  core::theme::MotionTween scaleTween_;
};

}  // namespace features::document_tools
