#pragma once

// What every LAN screen draws alike: text lookups, themed icons and icon buttons, plain labels
// for text that comes from the node agent or a peer, badges, cards and the page bar.

#include "core/i18n/i18n_service.h"
#include "core/theme/visual_tokens.h"

#include <QColor>
#include <QAbstractButton>
#include <QFrame>
#include <QLabel>
#include <QString>

#include <exception>
#include <functional>

class QHBoxLayout;
class QLayout;
class QProgressBar;
class QPushButton;
class QToolButton;
class QWidget;

namespace core::widgets {
class ElidedText;
}

namespace features::lan_sharing {

using LanColorOf = std::function<QColor(const QWidget*)>;

// A lookup in the context's language, the fallback when no table is loaded.
[[nodiscard]] QString lanTr(const QWidget* context, const char* key, const char* fallback,
                            const core::i18n::I18nArgs& args = {});

// The text a screen shows for a caught failure, in the context's language: a refusal's own
// public text, else one sentence for the kind of failure with its diagnostic id.
[[nodiscard]] QString lanErrorText(const QWidget* context, const std::exception_ptr& error);

// A label for text of the node agent, a peer or a file: never read as markup.
QLabel* plainLabel(QWidget* parent, const QString& text = {});
// A tooltip that shows the text as it is, markup included.
[[nodiscard]] QString plainTip(const QString& text);

// A themed icon whose name and colour can change in place.
class LanIcon final : public QLabel {
 public:
  LanIcon(QWidget* parent, const QString& name, int size, LanColorOf color);
  // An empty color keeps the one it has.
  void setIcon(const QString& name, LanColorOf color = {});
  // Paints again after the state its colour reads has changed.
  void refresh();
  [[nodiscard]] const QString& iconName() const { return name_; }

 private:
  QString name_;
  int size_;
  LanColorOf color_;
};

LanIcon* lanIcon(QWidget* parent, const QString& name, int size, LanColorOf color);
QToolButton* lanIconButton(QWidget* parent, const QString& objectName, const QString& icon, int iconSize, LanColorOf color);
// The tooltip and the accessible name.
void setLanButtonTip(QToolButton* button, const QString& tip);
void setLanButtonIcon(QToolButton* button, const QString& icon, int iconSize, LanColorOf color);
// A push button with an icon in front that follows the theme; variant: filled, tonal, outlined, text.
QPushButton* lanPushButton(QWidget* parent, const QString& objectName, const QString& text, const QString& icon,
                           const char* variant, LanColorOf iconColor = {});

[[nodiscard]] QColor lanAlpha(QColor color, double alpha);
// A 2-unit indeterminate bar.
QWidget* thinBusyBar(QWidget* parent);

// A pill of one line of text in a colour on a light tint of it, at most maxWidth wide.
class LanBadge final : public QFrame {
  Q_OBJECT
 public:
  // button: announced as a button (give it an onTap); otherwise a static text.
  LanBadge(const QString& text, LanColorOf color, int maxWidth, QWidget* parent = nullptr, const QString& icon = {},
           bool button = false);
  void setText(const QString& text);
  void setColor(LanColorOf color);
  // Makes the badge a button (pointer, focus, Enter and Space) that calls onTap.
  void setOnTap(std::function<void()> onTap);

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  std::function<void()> onTap_;
  QLabel* icon_ = nullptr;
  core::widgets::ElidedText* label_;
  LanColorOf color_;
  QString iconName_;
  void restyle();
};

// A bordered card with the theme's radius; fill and border picked on each theme change.
void styleLanCard(QWidget* card, LanColorOf fill, LanColorOf border, int radius = 12, double borderWidth = 1);

// A switch with a track and a thumb in the theme's colours; compact halves its tap target.
class LanSwitch final : public QAbstractButton {
  Q_OBJECT
 public:
  explicit LanSwitch(QWidget* parent = nullptr, bool compact = false);
  // Shows a value without emitting toggled or clicked.
  void setShown(bool on);
  [[nodiscard]] QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  bool compact_;
};

// The bar of a LAN page: leading control, title (one line) and actions at the end.
class LanPageBar final : public QWidget {
  Q_OBJECT
 public:
  explicit LanPageBar(QWidget* parent = nullptr);
  void setTitle(const QString& title);
  [[nodiscard]] QString title() const;
  // icon empty: no leading control.
  void setLeading(const QString& icon, const QString& tip, std::function<void()> onPressed);
  void addAction(QWidget* action);
  // Extra widget right after the title (for example a summary text).
  void addTrailingText(QWidget* widget);
  [[nodiscard]] QToolButton* leadingButton() const { return leading_; }

 private:
  QToolButton* leading_;
  QLabel* title_;
  QHBoxLayout* row_;
  QHBoxLayout* actions_;
  std::function<void()> onLeading_;
};

}  // namespace features::lan_sharing
