#pragma once

// The floating snack bars through which app-wide feedback is shown: success, info,
// warning and error, over the content area and above the status bar.

#include "core/async/clock.h"

#include <QFrame>
#include <QMargins>
#include <QStringList>

#include <functional>
#include <optional>

class QPushButton;

namespace core::widgets {

enum class SnackBarKind { success, info, warning, error };

struct SnackBarAction {
  QString label;
  std::function<void()> onPressed;
};

struct SnackBarOptions {
  QString title;
  std::optional<SnackBarAction> action;
  std::optional<QMargins> margin;
  // Error bars only.
  QString diagnosticId;
  QStringList guidanceLines;
};

class AppSnackBar final : public QFrame {
  Q_OBJECT

 public:
  static AppSnackBar* success(QWidget* context, const QString& message, SnackBarOptions options = {});
  static AppSnackBar* info(QWidget* context, const QString& message, SnackBarOptions options = {});
  static AppSnackBar* warning(QWidget* context, const QString& message, SnackBarOptions options = {});
  static AppSnackBar* error(QWidget* context, const QString& message, SnackBarOptions options = {});

  // Places a floating bar over the content area (starting at leftInset) and above the
  // status bar of the context's window.
  [[nodiscard]] static QMargins marginForContext(const QWidget* context, double leftInset);
  // The same from the numbers: window width (none: 560), bottom safe-area inset, text scale.
  [[nodiscard]] static QMargins marginFor(std::optional<double> windowWidth, double bottomInset, double textScale,
                                          double leftInset);

  [[nodiscard]] SnackBarKind kind() const { return kind_; }
  // 3 s for success and info, 5 s for warning and error; none while an action is offered.
  [[nodiscard]] std::optional<core::async::Duration> timeout() const;
  [[nodiscard]] QMargins margin() const { return margin_; }
  // The texts in the order shown.
  [[nodiscard]] QStringList lines() const { return lines_; }

  // True when the caller gave the margin; otherwise a host may replace it as its window
  // or content inset changes.
  [[nodiscard]] bool hasOwnMargin() const { return options_.margin.has_value(); }
  void setMargin(const QMargins& margin) { margin_ = margin; }

  // Shows the bar at the bottom of host with its margin and starts its timeout. Without a
  // snack-bar host; bars of an AppSnackBarHost are shown by the host.
  void showIn(QWidget* host);
  // Puts the bar at the bottom of host with its margin, as wide as the margin leaves.
  void placeIn(QWidget* host);
  // Closes the bar: at once when shown through showIn; a host's bar asks its host, which
  // lets it leave and shows the next. Also what the action button and a downward swipe do.
  void dismiss();
  // Hands dismissal to a host (see dismiss); set by AppSnackBarHost.
  void setManaged(bool managed) { managed_ = managed; }

 signals:
  void dismissed();
  // A managed bar asks to be dismissed.
  void dismissRequested();

 protected:
  void paintEvent(QPaintEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  // A drag downward past a short distance dismisses the bar, as a swipe does on touch.
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  AppSnackBar(QWidget* context, SnackBarKind kind, const QString& message, SnackBarOptions options);

  SnackBarKind kind_;
  SnackBarOptions options_;
  QMargins margin_;
  QStringList lines_;
  core::async::Timer timer_;
  bool managed_ = false;
  std::optional<QPointF> pressAt_;
  int restY_ = 0;
};

}  // namespace core::widgets
