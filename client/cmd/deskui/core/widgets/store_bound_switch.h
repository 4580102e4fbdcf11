#pragma once

// A switch or check box bound to a stored value. It writes on toggled, whatever toggled it: a
// click, a key or a screen reader's Toggle.
// It shows only what its owner gives it: the store's shown value, the user's while the write is
// out and the stored one after, so a refused or failed write puts back what is stored. Showing a
// value never writes.
//
//   auto* bound = new StoreBoundSwitch(box, [this](bool on) {
//     (void)store().change([on](Config& c) { c.enabled = on; });
//     showConfig();  // the store shows what the user set at once: the box keeps it
//   });
//   bound->show(state.shown()->enabled);  // in the view's update

#include <QObject>
#include <QPointer>

#include <functional>

class QAbstractButton;

namespace core::widgets {

class StoreBoundSwitch final : public QObject {
 public:
  using Write = std::function<void(bool wanted)>;

  // A child of the button: it lives as long as the button. A button made checkable if it is not.
  explicit StoreBoundSwitch(QAbstractButton* button, Write write = {});

  // The value the store shows; toggled is not emitted.
  void show(bool value);
  // None: a toggle writes nothing and the button goes back to the value shown.
  void setWrite(Write write);
  [[nodiscard]] bool writes() const { return static_cast<bool>(write_); }
  [[nodiscard]] bool shown() const { return shown_; }
  [[nodiscard]] QAbstractButton* button() const;

  // The switch bound to a button, none when it has none.
  [[nodiscard]] static StoreBoundSwitch* of(const QAbstractButton* button);

 private:
  void toggled(bool checked);
  void putBack();

  QPointer<QAbstractButton> button_;
  Write write_;
  bool shown_ = false;
};

}  // namespace core::widgets
