#pragma once

// The frame of every modal dialog: a scrim over the parent window and a surface whose
// content is exactly as wide as the window-width rule says, whatever the content. Where no
// compositor blends windows, the dialog window is opaque: it shows a picture of the window
// it covers under the scrim instead of letting the desktop show black through it.

#include <QDialog>
#include <QList>
#include <QPixmap>
#include <QPointer>
#include <QTimer>

#include <functional>
#include <optional>

#include "core/async/frame.h"
#include "core/async/held_saves.h"
#include "core/widgets/dialog_safety.h"

#include <QCoro/QCoroTask>

class QAbstractButton;
class QFrame;
class QLabel;
class QScrollArea;
class QVBoxLayout;
class QHBoxLayout;

namespace core::widgets {

class DialogBodyScroll;

// The maximum height of a dialog's content: window height − 180 clamped to [min, preferred]
// (min when there is less room than that).
[[nodiscard]] int responsiveDialogMaxHeight(const QWidget* context, int min = 260, int preferred = 480);
[[nodiscard]] int responsiveDialogMaxHeightForWindow(int windowHeight, int min = 260, int preferred = 480);

class ResponsiveDialog : public QDialog {
  Q_OBJECT

 public:
  struct Options {
    QString icon;                      // Material icon name; none when empty
    QWidget* title = nullptr;
    QWidget* content = nullptr;
    QList<QWidget*> actions;           // laid out at the end
    std::optional<Qt::Alignment> actionsOverflowAlignment;
    std::optional<int> actionsOverflowButtonSpacing;
    QString semanticLabel;
    bool scrollable = false;           // title and content scroll together
    std::optional<double> cornerRadius;  // none: the theme's dialog shape
    bool barrierDismissible = false;   // a click outside closes without a value
    // A sheet from the bottom: the surface stands on the window's lower edge with only its upper
    // corners curved.
    bool fromBottom = false;
    // Opens without the user asking (an approval, a notice): no action takes the first focus and
    // none is the default (dialog_safety.h).
    bool unasked = false;
    // The content's width for a window size; none: the window-width rule.
    std::function<int(QSize window)> contentWidthForWindow;
    // A dialog opened in a session ends with it (dialog_session.h); this one stays: it is how a
    // session starts (the sign-in).
    bool outlivesSession = false;
  };

  // parent is any widget of the window the dialog covers.
  ResponsiveDialog(QWidget* parent, Options options);

  [[nodiscard]] QFrame* surface() const { return surface_; }
  [[nodiscard]] int contentWidth() const { return contentWidth_; }
  // Whether the scrim is see-through (a compositor runs) or drawn opaque.
  [[nodiscard]] bool translucentScrim() const { return translucent_; }
  // Lays the dialog out for a window size; done on show and when the window resizes.
  void fitToWindow(const QSize& windowSize);

  // The keyboard rule of dialog_safety.h; the actions are the buttons of Options::actions.
  [[nodiscard]] DialogKeyGuard* keyGuard() const { return keyGuard_; }
  void setUnasked(bool unasked);
  // While work runs the dialog stays: Escape, a click outside, closing the window and reject()
  // only emit dismissRequested (a dialog that can stop its work offers that there, with a
  // confirmation). done() and accept() still end it.
  void holdOpen(bool held);
  [[nodiscard]] bool heldOpen() const;

  // Runs the dialog's save; start is called here, once. While it runs the dialog is held open
  // (Escape, a click outside and closing the window do nothing) and its actions are disabled, so
  // that no dialog has to remember it; a save asked for meanwhile is refused. Then saved gets the
  // answer (none: the dialog is accepted), or failed the failure while the dialog stays with every
  // value as entered. Neither runs once the dialog is gone, whoever closed it. The task answered
  // completes when the save ended (at once when it was refused).
  template <class T>
  QCoro::Task<void> runSave(std::function<QCoro::Task<T>()> start, core::async::Then<T> saved = {},
                            core::async::Failed failed = {});
  [[nodiscard]] bool saving() const { return saving_; }
  // Ended with the session it was opened in: none of its answers acts any more.
  [[nodiscard]] bool endedWithSession() const { return endedWithSession_; }

  // A line above the actions that says what happens around the dialog (the window waits for its
  // save to close); an empty text takes it away.
  void showNote(const QString& text);
  [[nodiscard]] QString note() const;

  // The dialog that holds widget (its window), if it is one of these.
  [[nodiscard]] static ResponsiveDialog* of(const QWidget* widget);

  void reject() override;
  // What the content still holds is handed over (leaving.h) before the dialog ends.
  void done(int result) override;

 signals:
  void dismissRequested();
  void savingChanged(bool saving);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void applyTheme();
  void layoutActions();
  void takeBackdrop();
  bool beginSave();
  void endSave(bool failed = false);

  Options options_;
  QFrame* surface_ = nullptr;
  QWidget* actionsRow_ = nullptr;
  // Holds the content (or, when scrollable, title and content) and scrolls it when the window
  // is too low for all of it.
  DialogBodyScroll* bodyScroll_ = nullptr;
  QPointer<QWidget> window_;
  int contentWidth_ = 0;
  bool translucent_ = false;
  QPixmap backdrop_;  // the covered window, for the opaque scrim
  bool takingBackdrop_ = false;
  static constexpr int kBackdropRefreshMs = 100;
  QTimer backdropRefresh_;
  DialogKeyGuard* keyGuard_ = nullptr;
  bool saving_ = false;
  // The window's close waits for it (held_saves.h).
  std::optional<core::async::HeldSave> heldSave_;
  QLabel* note_ = nullptr;
  bool endedWithSession_ = false;
  bool heldBeforeSave_ = false;
  QList<std::pair<QPointer<QAbstractButton>, bool>> enabledBeforeSave_;
};

namespace detail {
template <class T>
QCoro::Task<T> startSave(std::function<QCoro::Task<T>()> start) {
  // Inside a coroutine, so that a start that throws fails the save instead of its caller.
  co_return co_await start();
}
inline QCoro::Task<void> refusedSave() { co_return; }
}  // namespace detail

template <class T>
QCoro::Task<void> ResponsiveDialog::runSave(std::function<QCoro::Task<T>()> start, core::async::Then<T> saved,
                                            core::async::Failed failed) {
  if (!beginSave()) {
    return detail::refusedSave();
  }
  QPointer<ResponsiveDialog> self(this);
  core::async::Then<T> then;
  if constexpr (std::is_void_v<T>) {
    then = [self, saved = std::move(saved)] {
      if (self->endedWithSession_) {
        self->heldSave_.reset();
        return;
      }
      self->endSave(false);
      saved ? saved() : self->accept();
    };
  } else {
    then = [self, saved = std::move(saved)](T value) {
      if (self->endedWithSession_) {
        self->heldSave_.reset();
        return;
      }
      self->endSave(false);
      saved ? saved(std::move(value)) : self->accept();
    };
  }
  return core::async::whenDone<T>(this, detail::startSave<T>(std::move(start)), std::move(then),
                                  [self, failed = std::move(failed)](std::exception_ptr error) {
                                    if (self->endedWithSession_) {
                                      self->heldSave_.reset();
                                      return;
                                    }
                                    self->endSave(true);
                                    if (failed) failed(error);
                                  });
}

// Runs a save through the dialog that holds within (ResponsiveDialog::runSave); a form shown
// outside such a dialog gets the same owner guard, with within as the owner, and no hold.
template <class T>
QCoro::Task<void> runDialogSave(QWidget* within, std::function<QCoro::Task<T>()> start, core::async::Then<T> saved,
                                core::async::Failed failed) {
  if (auto* dialog = ResponsiveDialog::of(within); dialog != nullptr) {
    return dialog->runSave<T>(std::move(start), std::move(saved), std::move(failed));
  }
  return core::async::whenDone<T>(within, detail::startSave<T>(std::move(start)), std::move(saved),
                                  std::move(failed));
}

}  // namespace core::widgets
