#pragma once

// Small pieces that every document tool page shares: text lookup, themed icon buttons and labels,
// the output folder tile, the statistics box and the full-width start button.

#include "core/i18n/i18n_service.h"
#include "core/theme/app_style.h"

#include <QFrame>
#include <QPushButton>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QHBoxLayout;
class QLabel;
class QToolButton;
class QVBoxLayout;

namespace core::widgets {
class BusyButton;
}

namespace features::document_tools {

[[nodiscard]] QString dtText(const QWidget* context, const char* key, const QString& fallback,
                             const core::i18n::I18nArgs& args = {});

// An icon of the theme in a role colour, refreshed on theme changes.
enum class IconTone { onSurface, variant, primary, secondary, tertiary, success, error, warning, muted, onPrimary };
[[nodiscard]] QColor iconToneColor(const QWidget* context, IconTone tone);
void setThemedIcon(QToolButton* button, const QString& icon, IconTone tone = IconTone::variant, int size = 20);
void setThemedIcon(QPushButton* button, const QString& icon, IconTone tone = IconTone::primary, int size = 18);
void setThemedIcon(QLabel* label, const QString& icon, IconTone tone = IconTone::primary, int size = 20);
[[nodiscard]] QToolButton* dtIconButton(QWidget* parent, const QString& objectName, const QString& icon,
                                        IconTone tone = IconTone::variant, int size = 20);
[[nodiscard]] QLabel* dtLabel(QWidget* parent, core::theme::TextRole role, const char* tone = nullptr);
[[nodiscard]] QLabel* dtIconLabel(QWidget* parent, const QString& icon, IconTone tone = IconTone::primary, int size = 20);
[[nodiscard]] QFrame* dtDivider(QWidget* parent, bool vertical = false);
// A label that shows outside text as it is and wraps.
[[nodiscard]] QLabel* dtPlainLabel(QWidget* parent, core::theme::TextRole role, const char* tone = nullptr);

// The output folder tile of the PDF pages: a call to choose one, or the chosen folder with a
// button that forgets it.
class OutputFolderTile final : public QFrame {
  Q_OBJECT

 public:
  OutputFolderTile(const QString& objectName, QWidget* parent = nullptr);
  // chooseText: without a folder; label: above a chosen folder; clearTip: the clear button's tooltip.
  void setTexts(const QString& chooseText, const QString& label, const QString& clearTip);
  void setFolder(const std::optional<QString>& folder);
  void setIcons(const QString& emptyIcon, const QString& chosenIcon);

 signals:
  void tapped();
  void cleared();

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void applyLook();

  QLabel* icon_ = nullptr;
  QLabel* caption_ = nullptr;
  QLabel* value_ = nullptr;
  QLabel* chevron_ = nullptr;
  QToolButton* clear_ = nullptr;
  std::optional<QString> folder_;
  QString chooseText_;
  QString emptyIcon_ = QStringLiteral("folder");
  QString chosenIcon_ = QStringLiteral("folder_open");
};

// Rows of label and value separated by dividers; the value stands below its label when compact.
class StatisticsBox final : public QFrame {
 public:
  explicit StatisticsBox(int rows, QWidget* parent = nullptr);
  void setRow(int row, const QString& label, const QString& value);
  void setCompact(bool compact);

 private:
  struct Row {
    QWidget* box;
    QLabel* label;
    QLabel* value;
  };
  QList<Row> rows_;
  bool compact_ = false;
};

// The full-width action of a tool page's bottom bar: 48 high, a small spinner while busy.
class ToolStartButton final : public QPushButton {
  Q_OBJECT

 public:
  explicit ToolStartButton(const QString& objectName, QWidget* parent = nullptr);
  void setState(const QString& text, const QString& icon, bool busy, bool enabled);

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  QWidget* ring_ = nullptr;
  QString icon_;
};

// A framed panel of the theme's low surface-container colour with rounded corners.
void styleAsTintedBox(QFrame* frame, double radius = 12);
// The bar under a panel's scrolling content, with a thin top border.
[[nodiscard]] QFrame* dtBottomBar(QWidget* parent);

}  // namespace features::document_tools
