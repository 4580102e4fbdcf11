#pragma once

// The building blocks the run workspace panel is made of: the bordered tile with its compact and
// wide layouts, section titles, the run status dot, metric chips, collapsible entries, status
// cards, and themed labels and buttons.

#include "core/theme/app_style.h"
#include "features/agent/workbench/presentation/run_workspace/run_workspace_texts.h"

#include <QColor>
#include <QFrame>
#include <QList>
#include <QString>
#include <QWidget>

#include <functional>

class QLabel;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace core::widgets {
class ElidedText;
}

namespace features::agent::run_workspace {

[[nodiscard]] QColor toneColor(const QWidget* context, Tone tone);
// The text table at the widget's place.
[[nodiscard]] TextTable textTableOf(const QWidget* context);

// A word-wrapped label in a text role and tone.
[[nodiscard]] QLabel* textLabel(QWidget* parent, const QString& text, core::theme::TextRole role,
                                Tone tone = Tone::onSurfaceVariant, bool bold = false);
// The tone and weight of a label made by textLabel, set again in place.
void setLabelTone(QLabel* label, Tone tone, bool bold = false);
// Sets a label's text only when it differs (a screen reader hears no change that is none).
void setLabelText(QLabel* label, const QString& text);
[[nodiscard]] QLabel* iconLabel(QWidget* parent, const QString& icon, int size, const QColor& color);
// variant: "filled", "tonal", "text" or "outlined"; the label is also the accessible name.
[[nodiscard]] QPushButton* actionButton(QWidget* parent, const char* variant, const QString& icon, const QString& label,
                                        const QString& key = {});
[[nodiscard]] QFrame* divider(QWidget* parent);

// The bordered tile: icon, title (or "untitled"), subtitle, badge and actions. Below a width of
// 600 the badge moves under the title and titles take three lines instead of two.
class RunWorkspaceTile final : public QFrame {
  Q_OBJECT

 public:
  explicit RunWorkspaceTile(QWidget* parent = nullptr);

  void setIcon(const QString& icon);
  void setTitle(const QString& title);
  void setSubtitle(const QString& subtitle);
  void setBadge(const QString& badge);
  // Replaces the actions: the widgets are shown in a wrapping row; the tile owns them.
  void setActions(const QList<QWidget*>& actions);
  // Shows these of the actions set before and hides the rest, which stay the tile's for later;
  // the row takes no room while none is shown.
  void showActions(const QList<QWidget*>& shown);
  // A column under the subtitle for content that is not a row of buttons (question fields).
  [[nodiscard]] QVBoxLayout* extraArea() const { return extra_; }

  [[nodiscard]] bool isCompact() const { return compact_; }
  [[nodiscard]] QString titleText() const;
  [[nodiscard]] QString subtitleText() const;
  [[nodiscard]] QString badgeText() const;
  // Where the badge stands: under the title (compact) or in the right column (wide).
  [[nodiscard]] bool badgeInRightColumn() const;
  [[nodiscard]] int badgeColumnWidth() const;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void applyLayout();

  QLabel* icon_ = nullptr;
  QString iconName_;
  core::widgets::ElidedText* title_ = nullptr;
  core::widgets::ElidedText* subtitle_ = nullptr;
  core::widgets::ElidedText* badge_ = nullptr;
  QVBoxLayout* middle_ = nullptr;
  QWidget* right_ = nullptr;
  QWidget* actions_ = nullptr;
  QVBoxLayout* extra_ = nullptr;
  QString rawTitle_;
  bool compact_ = false;
};

[[nodiscard]] QWidget* sectionTitle(QWidget* parent, const QString& icon, const QString& label);

// A small filled circle whose colour tells the run status; the status text is its tooltip.
class StatusDot final : public QWidget {
  Q_OBJECT

 public:
  StatusDot(const QString& status, QWidget* parent = nullptr);
  void setStatus(const QString& status);
  [[nodiscard]] Tone tone() const { return tone_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  Tone tone_;
};

[[nodiscard]] QWidget* metricChip(QWidget* parent, const QString& icon, const QString& label, qint64 count);
void setMetricChip(QWidget* chip, const QString& label, qint64 count);

// An entry with a header (icon, title, subtitle, chevron) that shows its body while expanded.
class CollapsibleEntry final : public QWidget {
  Q_OBJECT

 public:
  CollapsibleEntry(const QString& key, const QString& icon, const QString& title, const QString& subtitle, bool expanded,
                   QWidget* parent = nullptr);
  [[nodiscard]] QVBoxLayout* body() const { return bodyLayout_; }
  // The header's texts, set in place: the header keeps the focus and the entry its state.
  void setTexts(const QString& title, const QString& subtitle);
  [[nodiscard]] bool isExpanded() const;
  void setExpanded(bool expanded);
  // Told of every change the user makes.
  void onToggled(std::function<void(bool)> f) { toggled_ = std::move(f); }
  void setTitleTone(Tone tone, bool bold);

 private:
  void refreshChevron();

  QToolButton* header_ = nullptr;
  QLabel* chevron_ = nullptr;
  QLabel* title_ = nullptr;
  QLabel* subtitle_ = nullptr;
  QWidget* bodyHost_ = nullptr;
  QVBoxLayout* bodyLayout_ = nullptr;
  std::function<void(bool)> toggled_;
};

// A card with a busy ring or an icon, a title and an optional detail, read out as one label.
[[nodiscard]] QFrame* statusCard(QWidget* parent, const QString& icon, const QString& title, const QString& detail,
                                 bool busy);

}  // namespace features::agent::run_workspace
