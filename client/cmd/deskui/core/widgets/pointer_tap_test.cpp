#include "core/widgets/pointer_tap.h"

#include "core/widgets/page_parts.h"
#include "core/widgets/tap_frame.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QTest>

#include <functional>
#include <memory>

#include <gtest/gtest.h>

namespace core::widgets {
namespace {

// Counts the presses that reach it: a tap target that leaves its press to the ancestors lets an
// ancestor claim the click.
class PressCounter final : public QWidget {
 public:
  int presses = 0;

 protected:
  void mousePressEvent(QMouseEvent* event) override {
    ++presses;
    event->accept();
  }
};

// A window holding a tap target (with a text on it, as rows have) and a plain neighbour.
struct TapScene {
  std::unique_ptr<PressCounter> window = std::make_unique<PressCounter>();
  QWidget* target = nullptr;
  QLabel* text = nullptr;
  QLabel* neighbour = nullptr;
  int taps = 0;

  explicit TapScene(const std::function<QWidget*(QWidget* parent, int* taps)>& make) {
    auto* row = new QHBoxLayout(window.get());
    target = make(window.get(), &taps);
    target->setMinimumSize(120, 40);
    auto* inner = new QHBoxLayout(target);
    text = new QLabel(QStringLiteral("peer"), target);
    inner->addWidget(text);
    row->addWidget(target);
    neighbour = new QLabel(QStringLiteral("beside"), window.get());
    neighbour->setMinimumSize(120, 40);
    row->addWidget(neighbour);
    window->resize(300, 80);
    window->show();
    QApplication::setActiveWindow(window.get());
    EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
  }
  [[nodiscard]] QPoint at(const QWidget* w) const { return w->mapTo(window.get(), w->rect().center()); }
  [[nodiscard]] QWindow* handle() const { return window->windowHandle(); }
};

void sendRelease(QWidget* to) {
  const QPointF p = QRectF(to->rect()).center();
  QMouseEvent release(QEvent::MouseButtonRelease, p, to->mapToGlobal(p), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(to, &release);
}

struct TapKind {
  const char* name;
  std::function<QWidget*(QWidget*, int*)> make;
};

const TapKind kKinds[] = {
    {"TapFrame", [](QWidget* parent, int* taps) { return new TapFrame(QStringLiteral("peer"), [taps] { ++*taps; }, parent); }},
    {"PageCard",
     [](QWidget* parent, int* taps) {
       auto* card = new PageCard(parent, true);
       QObject::connect(card, &PageCard::clicked, card, [taps] { ++*taps; });
       return card;
     }},
};

TEST(PointerTap, APressAndReleaseWithNoHoverBeforeTapsOnceAndIsTakenByTheTarget) {
  for (const auto& kind : kKinds) {
    SCOPED_TRACE(kind.name);
    TapScene scene(kind.make);
    // Straight to the window, no move first: the way a click arrives with the pointer.
    QTest::mousePress(scene.handle(), Qt::LeftButton, {}, scene.at(scene.text));
    QTest::mouseRelease(scene.handle(), Qt::LeftButton, {}, scene.at(scene.text));
    EXPECT_EQ(scene.taps, 1);
    EXPECT_EQ(scene.window->presses, 0);
    // Delivered to the text alone, as a widget-level click is.
    QTest::mouseClick(scene.text, Qt::LeftButton);
    EXPECT_EQ(scene.taps, 2);
    EXPECT_EQ(scene.window->presses, 0);
  }
}

TEST(PointerTap, AReleaseTapsOnlyAfterAPressThatBeganOnTheTargetAndEndsOverIt) {
  for (const auto& kind : kKinds) {
    SCOPED_TRACE(kind.name);
    TapScene scene(kind.make);
    // Pressed beside it, released over it.
    QTest::mousePress(scene.handle(), Qt::LeftButton, {}, scene.at(scene.neighbour));
    QTest::mouseRelease(scene.handle(), Qt::LeftButton, {}, scene.at(scene.target));
    sendRelease(scene.target);
    EXPECT_EQ(scene.taps, 0);
    // Pressed on it, released beside it.
    QTest::mousePress(scene.handle(), Qt::LeftButton, {}, scene.at(scene.text));
    QTest::mouseRelease(scene.handle(), Qt::LeftButton, {}, scene.at(scene.neighbour));
    EXPECT_EQ(scene.taps, 0);
    // That press is spent: a stray release later taps nothing.
    sendRelease(scene.target);
    EXPECT_EQ(scene.taps, 0);
    // Another button taps nothing either.
    QTest::mouseClick(scene.text, Qt::RightButton);
    EXPECT_EQ(scene.taps, 0);
  }
}

TEST(PointerTap, AnUntappableCardLeavesThePressToItsAncestors) {
  PressCounter window;
  auto* card = new PageCard(&window, false);
  card->setGeometry(0, 0, 100, 40);
  window.resize(100, 40);
  window.show();
  QTest::mouseClick(card, Qt::LeftButton);
  EXPECT_EQ(window.presses, 1);
}

}  // namespace
}  // namespace core::widgets
