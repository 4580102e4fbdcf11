#pragma once

// What the meeting page takes from the composition root, and the page made with it; the route
// table calls this, so that it needs no more of the page than its parts.

#include <QString>

#include <functional>

class QWidget;

namespace features::meeting {

// The sign-in prompt of a page that needs an account.
using MeetingSignInPromptFactory = std::function<QWidget*(const QString& featureName, QWidget* parent)>;

struct MeetingPageParts final {
  // Empty: a plain line that says the same.
  MeetingSignInPromptFactory signInPrompt;
};

[[nodiscard]] QWidget* makeMeetingPage(const MeetingPageParts& parts, QWidget* parent = nullptr);

}  // namespace features::meeting
