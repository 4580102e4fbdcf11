#pragma once

// A flow a page started in steps (a plan, a check, a confirmation, then the work) goes on after
// each of its awaits only while it still holds: its page is still shown in its window and the
// session it started in lasts. An answer that arrives after the sign-out, after another sign-in or
// after the user left the page opens nothing and runs nothing.

#include "core/state/session.h"

#include <QPointer>
#include <QWidget>

#include <memory>
#include <optional>

namespace core::widgets {

class PageFlow final {
 public:
  // Follows `page` (shown as it is now) and the session of its scope as it is now. Without a scope
  // the flow holds while the page is shown.
  explicit PageFlow(QWidget* page);

  // The page still exists and is shown in its window (a hidden window hides nothing), and its
  // scope's session is the one the flow started in (signed out: nobody signed in since).
  [[nodiscard]] bool holds() const;

 private:
  QPointer<QWidget> page_;
  std::weak_ptr<const bool> scope_;
  bool hasScope_ = false;
  std::optional<state::SessionScope> session_;
};

}  // namespace core::widgets
