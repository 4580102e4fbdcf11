#pragma once

// The snack-bar messenger of a window. Bars show one at a time, in the order they were
// given: the first comes in at once, later ones wait until the one on screen has left.
// A bar without an action leaves after its time (3 s success and info, 5 s warning and
// error, counted from when it has come in); one with an action stays until its action is
// used, it is swiped down, or it is hidden. Bars float over the content area beside the
// sidebar (the content left inset) and above the status bar, and follow the window's size.
// Coming in and leaving fade over 250 ms; at once with reduced motion.
//
// While a modal dialog is open the bar shows over that dialog instead (the window under it cannot
// be seen or used), and moves back when the dialog closes. A bar's time runs only while it can be
// seen: it restarts in full when the bar comes back on screen or moves to another window.
//
// One host per process carries the app-wide feedback: start-up attaches it to the main
// window and hands it to the feedback listener as its presenter.
//
//   auto* snacks = core::widgets::AppSnackBarHost::attach(mainWindow);
//   feedbackListener.setPresenter(snacks);
//   snacks->setContentLeftInset(metrics.contentLeftInset);  // on every change of the shell's inset

#include "core/feedback/app_feedback_listener.h"
#include "core/theme/motion_tween.h"
#include "core/widgets/app_snack_bar.h"

#include <QList>
#include <QRect>
#include <QObject>
#include <QPointer>

#include <functional>

class QWidget;

namespace core::widgets {

// While widget shows, snack bars stand clear of it: a page's bottom bar, its result, a control it
// keeps in reach. Bars also stand clear of every enabled control (a button, a field, a choice, a
// slider, whatever the keyboard reaches; not a scroll bar or a large area), of what the person
// looks at (a picture the page previews, a heading) and of the control in use (the focus widget,
// unless it is a large area). A bar that would cover
// one steps aside within the content or rises above it (see snackBarClearPlace), and comes back
// once the widget goes.
void keepSnackBarsClearOf(QWidget* widget);

// The room a scrolling page leaves under its result for the bar that reports the run (a two-line
// bar and its gaps above the status bar), so that the bar stands there rather than over the page.
inline constexpr int kSnackBarRoom = 96;

// Whether the page under a placed bar left it no room clear of every enabled control and heading.
[[nodiscard]] bool snackBarCrowded(const QWidget* bar);
// What a placed bar had room to stand clear of on surface (shown, on screen; the bar's own parts
// left out), a preview always among it: on a crowded page it may cover a control or a heading,
// then the rest of a part the page marked, never a preview. And the part of a widget that is on
// screen, in surface's coordinates.
[[nodiscard]] QList<const QWidget*> snackBarKeepsClearOf(const QWidget* surface, const QWidget* bar);
[[nodiscard]] QRect snackBarShownPart(const QWidget* widget, const QWidget* surface);

// Where a bar placed at `placed` stands clear of `blocked` (all in its surface's coordinates): at
// its place if it covers none; otherwise the nearest free place in its own row or just above one it
// would cover, sideways within [left, right), no narrower than minWidth (heightFor gives its height
// at a width), a step aside preferred to a rise; with none free, above the ones it covers.
[[nodiscard]] QRect snackBarClearPlace(const QRect& placed, const QList<QRect>& blocked, int left, int right, int minWidth,
                                       const std::function<int(int)>& heightFor);

class AppSnackBarHost final : public QObject, public core::feedback::FeedbackPresenter {
  Q_OBJECT

 public:
  static constexpr core::async::Duration kTransition{250};

  // A host for window (owned by it). Most code uses the process-wide one (attach / app).
  explicit AppSnackBarHost(QWidget* window);
  ~AppSnackBarHost() override;

  // Makes window's host the process-wide one (creating it on first call for that window);
  // an earlier host of another window stops being the process-wide one but keeps working.
  static AppSnackBarHost* attach(QWidget* window);
  // The process-wide host; null before attach and once its window is gone.
  [[nodiscard]] static AppSnackBarHost* app();
  // The host attached to window, if any.
  [[nodiscard]] static AppSnackBarHost* of(const QWidget* window);
  // Places the bar on screen again (something it stands clear of moved).
  void replaceCurrent();

  [[nodiscard]] QWidget* window() const { return window_; }
  // Where bars show now: the open modal dialog, else the window.
  [[nodiscard]] QWidget* surface() const;

  // The left edge of the content area beside the sidebar; bars centre over what is right of it.
  void setContentLeftInset(double inset);
  [[nodiscard]] double contentLeftInset() const { return leftInset_; }
  // The margin of bars that bring none of their own, for the window's current size.
  [[nodiscard]] QMargins margin() const;

  // Queues bar (the host takes it over); it shows when every earlier bar has left.
  void enqueue(AppSnackBar* bar);
  // The bar on screen leaves (fading), then the next queued one comes in. Queued bars stay.
  void hideCurrent() override;
  // The bar on screen goes at once, then the next comes in.
  void removeCurrent();
  // Every bar goes at once, queued ones included.
  void clear();
  // Builds the bar of a feedback snack and queues it.
  void show(const core::feedback::FeedbackSnack& snack) override;

  // The bar on screen (also while it comes in or leaves); null when none.
  [[nodiscard]] AppSnackBar* current() const { return current_; }
  [[nodiscard]] int queuedCount() const;
  // True while the bar on screen is leaving.
  [[nodiscard]] bool isLeaving() const { return leaving_; }

 signals:
  // A bar came on screen, or the last one left (null).
  void currentChanged(core::widgets::AppSnackBar* bar);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void showNext();
  void place(AppSnackBar* bar);
  // Puts the bar on screen on `on` (the window or a dialog over it).
  void moveTo(AppSnackBar* bar, QWidget* on);
  // Moves the bar on screen to where bars show now (queued: modality changes settle first).
  void followSurface();
  [[nodiscard]] bool onScreen() const;
  // Moves a placed bar to where it covers nothing it stands clear of.
  void standClear(AppSnackBar* bar);
  void startTimeout();
  void finishLeaving();
  void setOpacity(AppSnackBar* bar, double opacity);

  QPointer<QWidget> window_;
  // Where the bar on screen lives: the window or a modal dialog.
  QPointer<QWidget> shownOn_;
  double leftInset_ = 0;
  QPointer<AppSnackBar> current_;
  QList<QPointer<AppSnackBar>> queue_;
  bool leaving_ = false;
  core::theme::MotionTween tween_;
  core::async::Timer timeout_;
};

}  // namespace core::widgets
