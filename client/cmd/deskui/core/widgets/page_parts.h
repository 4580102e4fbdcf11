#pragma once

// Small building blocks of feature pages: buttons of the style sheet's variants, icons, labels in a
// text role or a colour, a tinted rounded chip, a card frame and the dialog frame with a title.

#include <QFrame>
#include <QLabel>
#include <QString>
#include <functional>

#include "core/theme/app_style.h"
#include "core/widgets/pointer_tap.h"

class QLineEdit;
class QPushButton;
class QToolButton;

namespace core::widgets {

class ResponsiveDialog;

using PageColor = std::function<QColor(const QWidget*)>;

[[nodiscard]] QPushButton* pageButton(const QString& text, const char* variant, QWidget* parent,
                                            const QString& icon = {});
[[nodiscard]] QToolButton* pageIconButton(const QString& icon, const QString& tooltip, QWidget* parent,
                                                PageColor color = {}, int size = 18);
[[nodiscard]] QLabel* pageIcon(const QString& icon, int size, PageColor color, QWidget* parent);
[[nodiscard]] QLabel* pageLabel(const QString& text, core::theme::TextRole role, QWidget* parent,
                                      const char* tone = nullptr, bool wrap = false);
// Paints a label's text in a colour, with an opacity.
void pageTint(QLabel* label, PageColor color, double opacity = 1.0);

// A rounded chip: text on a fill, both from colour functions.
class PageChip final : public QLabel {
  Q_OBJECT

 public:
  PageChip(const QString& text, PageColor fill, PageColor ink, QWidget* parent, int pixelSize = 12,
                 double radius = 4);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  PageColor fill_;
  double radius_;
};

// A card on the low surface with a rounded outline; optionally a click, Space or Enter (it takes
// the Tab focus then) and a press through the accessibility tree emit clicked.
class PageCard final : public QFrame {
  Q_OBJECT

 public:
  explicit PageCard(QWidget* parent = nullptr, bool tappable = false, PageColor fill = {},
                          PageColor border = {});

 signals:
  void clicked();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  bool tappable_;
  PointerTap pointer_;
  PageColor fill_;
  PageColor border_;
};

// A one-pixel rule in the outline variant colour.
[[nodiscard]] QWidget* pageDivider(QWidget* parent);

// A search field's leading search icon and, with a clear name, a trailing clear button shown while it
// holds text; both buttons carry their names for a screen reader.
void decorateSearchField(QLineEdit* field, const QString& searchName, const QString& clearName = {});

// Opens a dialog with a title, content and actions over context's window; deletes itself once
// closed. barrier: a click outside closes it.
core::widgets::ResponsiveDialog* openPageDialog(QWidget* context, const QString& title, QWidget* content,
                                                      QList<QWidget*> actions, const QString& objectName, bool barrier,
                                                      bool scrollable = false, const QString& icon = {});

}  // namespace core::widgets
