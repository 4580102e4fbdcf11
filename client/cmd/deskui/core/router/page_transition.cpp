/*
 * Plays a page's entry or exit as a fade or a sideways slide. animate builds the animation without
 * starting it, or returns null when there is to be no motion; playEnter and playLeaveAndDelete
 * start it and settle what happens to the page afterwards.
 */
#include "core/router/page_transition.h"

#include "core/theme/reduced_motion.h"

#include <QGraphicsOpacityEffect>
#include <QPointer>
#include <QPropertyAnimation>
#include <QWidget>

namespace core::router {

namespace {

// The animation is the page's child, so it dies with the page if that is deleted in mid-run.
QPropertyAnimation* animate(QWidget* page, const PageTransition& transition, bool entering) {
  const int ms = entering ? transition.forwardMs : transition.reverseMs;
  if (transition.kind == TransitionKind::none || ms <= 0 || reducedMotion()) {
    return nullptr;
  }
  QPropertyAnimation* animation = nullptr;
  if (transition.kind == TransitionKind::fade) {
    auto* effect = new QGraphicsOpacityEffect(page);
    // The page takes ownership of the effect and deletes any it had before.
    page->setGraphicsEffect(effect);
    animation = new QPropertyAnimation(effect, "opacity", page);
    animation->setStartValue(entering ? 0.0 : 1.0);
    animation->setEndValue(entering ? 1.0 : 0.0);
    animation->setEasingCurve(QEasingCurve::InOutCubic);
    // The effect renders the page off-screen; drop it once the page is settled.
    QObject::connect(animation, &QPropertyAnimation::finished, page, [page] { page->setGraphicsEffect(nullptr); });
  } else {
    const QPoint rest(0, 0);
    // Just past the right edge: a page 800 wide enters from x = 800 to 0 and leaves the other way.
    // The width is read once, here.
    const QPoint aside(page->width(), 0);
    animation = new QPropertyAnimation(page, "pos", page);
    animation->setStartValue(entering ? aside : rest);
    animation->setEndValue(entering ? rest : aside);
    animation->setEasingCurve(entering ? QEasingCurve::OutCubic : QEasingCurve::InCubic);
  }
  animation->setDuration(ms);
  return animation;
}

}  // namespace

bool reducedMotion() {
  return core::theme::reducedMotion();
}

// An empty value sets reduced motion to false.
void setReducedMotionOverride(std::optional<bool> reduced) {
  core::theme::setReducedMotion(reduced.value_or(false));
}

namespace detail {

void playEnter(QWidget* page, const PageTransition& transition) {
  if (QPropertyAnimation* animation = animate(page, transition, true)) {
    animation->start(QAbstractAnimation::DeleteWhenStopped);
  }
}

void playLeaveAndDelete(QWidget* page, const PageTransition& transition) {
  QPropertyAnimation* animation = animate(page, transition, false);
  // Without an animation no finished signal would come, so the page is hidden and deleted
  // directly.
  if (animation == nullptr) {
    page->hide();
    page->deleteLater();
    return;
  }
  page->raise();
  // The leaving page lies on top while it moves; clicks must not land on it.
  page->setAttribute(Qt::WA_TransparentForMouseEvents);
  QObject::connect(animation, &QPropertyAnimation::finished, page, &QObject::deleteLater);
  animation->start(QAbstractAnimation::DeleteWhenStopped);
}

}  // namespace detail

}  // namespace core::router
