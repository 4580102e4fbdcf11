// Renders the shell frame offscreen to PNG files under the build tree (shell_renders/), in the
// light and dark themes, wide and narrow, so that a person can look at it. Each render is
// also checked for what a person would notice first: the panel's curved corner shows the
// body behind it, and the sidebar carries its entries.

#include "core/async/event_loop.h"
#include "core/async/fake_clock.h"
#include "core/i18n/i18n_providers.h"
#include "core/router/page_transition.h"
#include "core/state/container.h"
#include "core/theme/app_style.h"
#include "core/theme/theme_context.h"
#include "features/shell/presentation/navigation_sidebar.h"
#include "features/shell/presentation/shell_demo.h"
#include "testing/find_control.h"

#include <gtest/gtest.h>

#include <QBoxLayout>
#include <QDir>
#include <QEnterEvent>
#include <QLabel>
#include <QPainter>

namespace features::shell {
namespace {

using core::theme::ThemeContextX;
using core::theme::toQColor;

// Stand-ins for the bars, which their own library builds: enough to see the composition.
class StandInStatusBar final : public QWidget {
 public:
  explicit StandInStatusBar(QWidget* parent) : QWidget(parent) { setFixedHeight(28); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    const auto& visual = ThemeContextX::visual(this);
    p.fillRect(rect(), toQColor(visual.statusBarBackground));
    p.fillRect(QRect(0, 0, width(), 1), toQColor(visual.hairline));
  }
};

ShellPageParts standInParts() {
  ShellPageParts parts;
  parts.topBar = [](QWidget* parent) {
    auto* bar = new QWidget(parent);
    bar->setFixedHeight(60);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(24, 0, 24, 0);
    auto* title = new QLabel(QString::fromUtf8("首页"), bar);
    core::theme::setTextRole(title, core::theme::TextRole::titleMedium);
    row->addWidget(title);
    row->addStretch(1);
    return bar;
  };
  parts.statusBar = [](QWidget* parent) { return new StandInStatusBar(parent); };
  return parts;
}

struct Scene {
  const char* name;
  core::theme::ThemeData (*build)(core::theme::Argb);
  QSize size;
  const char* location;
  const char* focused = nullptr;  // a control reached by the keyboard
};

class ShellRenderTest : public ::testing::TestWithParam<Scene> {};

TEST_P(ShellRenderTest, RendersTheFrame) {
  const Scene& scene = GetParam();
  core::async::FakeClock clock;
  core::async::ScopedClockOverride use(clock);
  core::router::setReducedMotionOverride(true);
  core::state::ProviderContainer root({core::i18n::effectiveI18nProvider.overrideWithValue(std::nullopt)});
  {
    ShellDemo demo(root, standInParts(), QString::fromLatin1(scene.location));
    core::theme::ThemeScope::set(&demo.window(),
                                 std::make_shared<const core::theme::ThemeData>(scene.build(core::theme::kDefaultSeedColor)));
    demo.window().resize(scene.size);
    demo.window().show();
    const auto settle = [&] {
      core::async::drainEvents();
      clock.advance({});
      core::async::drainEvents();
    };
    settle();
    // One entry under the pointer, to see the hover.
    if (auto* hovered = deskui_testing::findControl<NavigationSidebarItem>(&demo.window(), QStringLiteral("nav_convert"))) {
      QEnterEvent enter(QPointF(10, 10), QPointF(10, 10), QPointF(10, 10));
      QCoreApplication::sendEvent(hovered, &enter);
    }
    if (scene.focused != nullptr) {
      auto* target = deskui_testing::findControl(&demo.window(), QString::fromLatin1(scene.focused));
      ASSERT_NE(target, nullptr) << scene.focused;
      target->setFocus(Qt::TabFocusReason);
    }
    settle();

    QImage image(scene.size * 2, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(2);
    image.fill(Qt::transparent);
    {
      QPainter painter(&image);
      demo.window().render(&painter);
    }
    const QString dir = QStringLiteral(DESKUI_SHELL_RENDER_DIR);
    QDir().mkpath(dir);
    ASSERT_TRUE(image.save(dir + QStringLiteral("/shell_%1.png").arg(QString::fromLatin1(scene.name))));

    auto* panel = demo.shellPage()->contentPanel();
    const QPoint corner = panel->mapTo(&demo.window(), QPoint(2, 2));
    const QPoint inside = panel->mapTo(&demo.window(), QPoint(60, 200));
    const QColor fill = toQColor(ThemeContextX::visual(panel).contentPanelFill);
    // The corner outside the curve is the body, not the panel; inside it is the panel.
    EXPECT_NE(image.pixelColor(corner * 2), image.pixelColor(inside * 2)) << scene.name;
    EXPECT_TRUE(fill.alpha() < 255 || image.pixelColor(inside * 2).rgb() == fill.rgb()) << scene.name;
    EXPECT_EQ(demo.shellPage()->sidebar()->items().size(), 16);
  }
  core::router::setReducedMotionOverride(std::nullopt);
}

INSTANTIATE_TEST_SUITE_P(
    Themes, ShellRenderTest,
    ::testing::Values(Scene{"light_1280", core::theme::buildAiCoreLightTheme, {1280, 850}, "/"},
                      Scene{"dark_1280", core::theme::buildAiCoreDarkTheme, {1280, 850}, "/"},
                      Scene{"light_760", core::theme::buildAiCoreLightTheme, {760, 850}, "/settings"},
                      Scene{"dark_760", core::theme::buildAiCoreDarkTheme, {760, 850}, "/llm/42"},
                      Scene{"dark_1280_keyboard", core::theme::buildAiCoreDarkTheme, {1280, 850}, "/", "nav_llm"},
                      Scene{"light_1280_handle", core::theme::buildAiCoreLightTheme, {1280, 850}, "/", "sidebar_resize_handle"},
                      Scene{"minimal_light_1280", core::theme::buildMinimalLightTheme, {1280, 850}, "/image-tools"},
                      Scene{"minimal_dark_1600", core::theme::buildMinimalDarkTheme, {1600, 900}, "/settings"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace features::shell
