#pragma once

// What every LAN screen draws alike: text lookups, failure texts, badges, the switch and the page
// bar. Icons, icon buttons, cards and plain labels are core/widgets' (themed_parts.h, plain_text.h).

#include "core/feedback/app_feedback.h"
#include "core/i18n/i18n_service.h"
#include "core/theme/visual_tokens.h"
#include "core/widgets/plain_text.h"
#include "core/widgets/pointer_tap.h"
#include "core/widgets/themed_parts.h"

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
class StoreBoundSwitch;
}

namespace features::lan_sharing {

using LanColorOf = std::function<QColor(const QWidget*)>;

// A lookup in the context's language, the fallback when no table is loaded.
[[nodiscard]] QString lanTr(const QWidget* context, const char* key, const char* fallback,
                            const core::i18n::I18nArgs& args = {});

// The text a screen shows for a caught failure on its own, in the context's language: a refusal's
// own public text, else one sentence for the kind of failure, its advice included, with its
// diagnostic id.
[[nodiscard]] QString lanErrorText(const QWidget* context, const std::exception_ptr& error);

// A caught failure as a feedback message tells it: what the text names of the error (a service
// failure's id; a refusal's public text its id and guidance too; a listing cut short, local, no id
// of a service; the client's own words nothing), and the text, whose advice the message's next
// step gives instead where it has one.
struct LanFeedbackFailure final {
  core::feedback::AppFeedbackMessageForm form;
  QString text;
};
[[nodiscard]] LanFeedbackFailure lanFeedbackFailure(const QWidget* context, const std::exception_ptr& error);

// A themed icon (core::widgets::ThemedIcon) that lets the mouse through to what lies under it.
core::widgets::ThemedIcon* lanIcon(QWidget* parent, const QString& name, int size, LanColorOf color);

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
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  std::function<void()> onTap_;
  core::widgets::PointerTap pointer_;
  QLabel* icon_ = nullptr;
  core::widgets::ElidedText* label_;
  LanColorOf color_;
  QString iconName_;
  void restyle();
};

// A switch with a track and a thumb in the theme's colours; compact halves its tap target. Bound
// to a store (core::widgets::StoreBoundSwitch): it writes on toggled, whatever toggled it, and
// shows only the value it is given.
class LanSwitch final : public QAbstractButton {
  Q_OBJECT
 public:
  explicit LanSwitch(QWidget* parent = nullptr, bool compact = false);
  // Shows a value without emitting toggled or clicked.
  void setShown(bool on);
  // What a toggle writes; it shows the store's value through setShown. None: a toggle changes nothing.
  void setWrite(std::function<void(bool)> write);
  [[nodiscard]] QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  bool compact_;
  core::widgets::StoreBoundSwitch* bound_ = nullptr;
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
