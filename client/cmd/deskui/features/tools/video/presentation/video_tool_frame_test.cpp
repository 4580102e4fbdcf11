// The video pages' frame as the app shows it: opened through the router (built before they join
// the app's scope), left while they wait, the attachment page's bottom bar, and the snack bar that
// reports a run beside the settings column.

#include "core/async/wait.h"
#include "core/feedback/app_feedback.h"
#include "core/i18n/i18n_providers.h"
#include "core/router/router.h"
#include "core/state/consumer.h"
#include "core/widgets/app_snack_bar_host.h"
#include "core/widgets/placeholder_page.h"
#include "features/tools/video/data/services/video_grpc_gateway.h"
#include "features/tools/video/presentation/pages/inline_tools/video_inline_tools.h"
#include "features/tools/video/presentation/pages/video_pages.h"
#include "features/tools/video/presentation/pages/video_tool_router.h"
#include "features/tools/video/presentation/widgets/processing_widgets.h"
#include "features/tools/video/testing/video_page_fixtures.h"
#include "testing/render_gallery.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QPointer>
#include <QTemporaryDir>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace features::video_tools {
namespace {

using core::feedback::AppFeedbackEvent;
using testing::ScriptedVideoFileDialogs;
using testing::ScriptedVideoGateway;

// Fills the file with 2048 filler bytes, which are no real video: a page learns the duration and
// the other facts from the scripted gateway, so only the name, the place and the size on disk
// count. A failed open is recorded as a test failure, but the path is still returned.
QString frameFile(const QTemporaryDir& dir, const QString& name) {
  const QString path = QDir(dir.path()).filePath(name);
  QFile f(path);
  EXPECT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(QByteArray(2048, 'v'));
  return path;
}

// Runs the tool pages through a real router over a scripted gateway. A test calls openRouter()
// once per scope, then open() for a page. A run that a page starts stays pending until the test
// completes the `done` of its entry in gateway->jobs, and what the pages report to the user
// collects in `notices`.
class VideoFrameTest : public ::testing::Test {
 protected:
  VideoFrameTest() {
    gateway->info = ScriptedVideoGateway::sampleInfo();
    // The provider's value is optional, so an empty state is skipped and `notices` counts real
    // events. The subscription is kept in a member so that it lasts as long as the fixture.
    notices_ = root.listen(core::feedback::appFeedbackProvider, [this](const std::optional<AppFeedbackEvent>& e) {
      if (e) notices.push_back(*e);
    });
  }
  ~VideoFrameTest() override {
    // The destructor's body runs before any member is destroyed, so the pages are gone while
    // `root` still exists. Deleting a null view does nothing, which covers a test that never
    // opened the router.
    delete view;
    router.reset();
  }
  // The hub's location and its tool pages, in a view that stands in `scope`.
  void openRouter(core::state::ProviderContainer& scope) {
    core::router::RouterConfig config;
    config.branches.push_back({{
        core::router::Route{.path = "/video-tools",
                            .name = "video-tools",
                            .builder = [](const core::router::RouteState&) {
                              return new core::widgets::PlaceholderPage(QStringLiteral("video-tools"), QStringLiteral("V"));
                            }},
        core::router::Route{.path = "/video-tools/tool",
                            .name = "video-tool",
                            .builder = [](const core::router::RouteState& s) {
                              // The tool is picked by the query: /video-tools/tool?id=merge builds
                              // a host for "merge". Without an id the host gets an empty string.
                              return new VideoToolHost(s.queryParameter(u"id").value_or(QString()));
                            }},
    }});
    config.initialLocation = "/video-tools";
    router = std::make_unique<core::router::Router>(std::move(config));
    view = router->view();
    // The route builders get no scope, so a pushed page is constructed first and comes under this
    // scope once it stands in the view.
    core::state::attachScope(*view, scope);
    // At this width the trim and split pages put their settings in a side panel, which the snack
    // bar test asserts before it measures anything.
    view->resize(1100, 800);
    view->show();
    deskui_testing::runEvents(6);
  }
  // Pushes the tool's route and looks through the host to the page inside it. The result is null
  // when the current page is not a host or when its tool page is not a Page, so callers check it
  // before use. With VideoToolPageBase as Page, every tool page that derives from it fits.
  template <class Page>
  Page* open(const QString& id) {
    router->push(QStringLiteral("/video-tools/tool?id=") + id);
    deskui_testing::runEvents(6);
    auto* host = qobject_cast<VideoToolHost*>(router->currentPage());
    return host != nullptr ? qobject_cast<Page*>(host->toolPage()) : nullptr;
  }

  QTemporaryDir dir;
  std::shared_ptr<ScriptedVideoGateway> gateway = std::make_shared<ScriptedVideoGateway>();
  // `gateway` must be declared above `root`: members are initialised in declaration order and this
  // initialiser reads it. The dialogs are kept by the container alone, since no test of this
  // fixture scripts a picker's answer.
  core::state::ProviderContainer root{
      {videoToolsGatewayProvider.overrideWithValue(std::shared_ptr<VideoToolsGateway>(gateway)),
       videoFileDialogsProvider.overrideWithValue(
           std::shared_ptr<VideoFileDialogs>(std::make_shared<ScriptedVideoFileDialogs>()))}};
  std::unique_ptr<core::router::Router> router;
  // A QPointer turns null when its widget is deleted, so the fixture can delete the view again
  // after a test has already done so.
  QPointer<QWidget> view;
  core::state::ProviderSubscription notices_;
  std::vector<AppFeedbackEvent> notices;
};

// The merge and the attachment page keep their app bar while they wait: the back button leaves
// the page, and the answer that comes later says nothing.
TEST_F(VideoFrameTest, TheMergeAndAttachmentPagesCanBeLeftWhileTheyWait) {
  openRouter(root);
  const QString a = frameFile(dir, QStringLiteral("a.mp4"));
  const QString b = frameFile(dir, QStringLiteral("b.mp4"));
  const QString music = frameFile(dir, QStringLiteral("theme.mp3"));
  const struct {
    const char* id;
    std::function<VideoToolPageBase*()> startRun;
  } cases[] = {
      {"merge",
       [&]() -> VideoToolPageBase* {
         auto* page = open<VideoMergePage>(QStringLiteral("merge"));
         if (page == nullptr) return nullptr;
         // The entries have to be in before process() is called. The run itself is not awaited:
         // its job stays open until the test completes it, so a blocking wait here would not end.
         core::async::blockingWait(page->addPaths({a, b}));
         (void)page->process();
         return page;
       }},
      {"bgm",
       [&]() -> VideoToolPageBase* {
         auto* page = open<VideoWithAttachmentPage>(QStringLiteral("bgm"));
         if (page == nullptr) return nullptr;
         core::async::blockingWait(page->selectVideo(a));
         page->selectAttachment(music);
         (void)page->process();
         return page;
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    // The page is expected to be destroyed inside this loop round. The QPointer makes that visible
    // and keeps the later checks from touching a dead page.
    QPointer<VideoToolPageBase> page = c.startRun();
    ASSERT_NE(page, nullptr);
    deskui_testing::runEvents(3);
    // Without this check the test could pass by leaving an idle page, which says nothing about
    // leaving during a wait.
    ASSERT_TRUE(page->isProcessing());
    QToolButton* back = page->frame()->backButton();
    EXPECT_TRUE(back->isVisibleTo(page));
    EXPECT_TRUE(back->isEnabled());
    back->click();
    // The page plays its leave transition, then goes.
    deskui_testing::settle([&] {
      // Qt does not deliver deleteLater() requests through plain event processing at the test's
      // top level, so they are sent explicitly on each turn until the page is gone.
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
      return page.isNull();
    });
    EXPECT_TRUE(page.isNull());
    EXPECT_EQ(router->location().path(), QStringLiteral("/video-tools"));
    // Together with the location this shows that the click undid the push: the hub is shown and
    // nothing is left above it.
    EXPECT_FALSE(router->canPop());
    ASSERT_FALSE(gateway->jobs.empty());
    // The job outlives its page. Completing it with a success resumes whatever still waits on it,
    // and `notices` staying empty shows that the departed page reports nothing. The list is not
    // cleared between the cases, so the second one also relies on the first having stayed silent.
    gateway->jobs.back()->done.complete(VideoJobOutcome{true, QDir(dir.path()).filePath(QStringLiteral("late.mp4")), {}, std::nullopt});
    deskui_testing::runEvents(3);
    EXPECT_TRUE(notices.empty());
  }
}

// A page is built before it joins the app's scope: its back tooltip is still its language's.
TEST_F(VideoFrameTest, TheBackTooltipSpeaksThePagesLanguage) {
  const struct {
    core::i18n::Language language;
    const char* expected;
  } cases[] = {
      {core::i18n::LANGUAGE_ZH_CN, "返回"},
      {core::i18n::LANGUAGE_ZH_TW, "返回"},
      {core::i18n::LANGUAGE_EN_US, "Back"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expected);
    const auto table = core::async::blockingWait(core::i18n::I18nService::load(c.language));
    // A child container replaces the language table alone and takes the gateway and the dialogs
    // from `root`.
    core::state::ProviderContainer scope(
        root, {core::i18n::effectiveI18nProvider.overrideWithValue(std::optional<core::i18n::I18nService>(table))});
    // openRouter() assigns `view` and `router` anew, and the QPointer does not own its widget, so
    // the previous round's view is deleted by hand. In the first round both are null and nothing
    // happens.
    delete view;
    router.reset();
    openRouter(scope);
    for (const char* id : {"trim", "merge", "bgm"}) {
      SCOPED_TRACE(id);
      auto* page = open<VideoToolPageBase>(QString::fromLatin1(id));
      ASSERT_NE(page, nullptr);
      EXPECT_EQ(page->frame()->backButton()->toolTip(), QString::fromUtf8(c.expected));
      EXPECT_EQ(page->frame()->backButton()->accessibleName(), QString::fromUtf8(c.expected));
      router->pop();
      deskui_testing::runEvents(3);
    }
  }
}

// The bar that reports a run stands beside the settings column, where the trim page's output
// preview and the split page's segment preview are read: nothing of the column lies under it.
TEST_F(VideoFrameTest, TheRunsSnackBarLeavesTheSettingsColumnInSight) {
  openRouter(root);
  const QString clip = frameFile(dir, QStringLiteral("city_walk.mp4"));
  const struct {
    const char* id;
    const char* preview;
    // The static_casts in these functions are valid because each one is paired with the id that
    // opens its page type; open() below checks the base class only.
    std::function<QCoro::Task<bool>(VideoToolPageBase*, QString)> pick;
  } cases[] = {
      {"trim", "video_trim_output_preview",
       [](VideoToolPageBase* page, QString path) { return static_cast<VideoTrimPage*>(page)->selectFile(std::move(path)); }},
      {"split", "video_split_preview",
       [](VideoToolPageBase* page, QString path) { return static_cast<VideoSplitPage*>(page)->selectFile(std::move(path)); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    auto* page = open<VideoToolPageBase>(QString::fromLatin1(c.id));
    ASSERT_NE(page, nullptr);
    // The preview has something to show once a video is applied, so the pick is awaited and must
    // report true.
    ASSERT_TRUE(core::async::blockingWait(c.pick(page, clip)));
    deskui_testing::runEvents(6);
    ASSERT_TRUE(page->frame()->usesSidePanel());
    const auto* preview = page->findChild<QWidget*>(QString::fromLatin1(c.preview));
    ASSERT_NE(preview, nullptr);
    // QRect::intersects() is false for an empty rectangle, so a preview scrolled out of sight
    // would pass the last check without proving anything.
    ASSERT_FALSE(core::widgets::snackBarShownPart(preview, view).isEmpty());
    // No run is started: the helper gives the bar's place in the view, in the same coordinates as
    // the shown parts it is compared with.
    const QRect bar = deskui_testing::snackBarPlace(*view);
    EXPECT_FALSE(bar.intersects(core::widgets::snackBarShownPart(page->frame()->settingsArea(), view)))
        << "bar " << bar.x() << "," << bar.y() << " " << bar.width() << "x" << bar.height();
    EXPECT_FALSE(bar.intersects(core::widgets::snackBarShownPart(preview, view)));
    router->pop();
    deskui_testing::runEvents(3);
  }
}

// The bottom bar marks both files beside the action button; from 900 px on in one row, narrower
// above a button of the bar's width.
TEST_F(VideoFrameTest, TheAttachmentBottomBarMarksBothFilesBesideItsButton) {
  QWidget window;
  core::state::attachScope(window, root);
  auto* column = new QVBoxLayout(&window);
  column->setContentsMargins(0, 0, 0, 0);
  // The page is built directly, without router or host, and gets the gateway through its tool
  // description. The id must be one that videoAttachmentTool() knows, because its optional result
  // is dereferenced at once.
  auto* page = new VideoWithAttachmentPage(*videoAttachmentTool(QStringLiteral("bgm"), &window, gateway), &window);
  column->addWidget(page);
  window.resize(1100, 800);
  window.show();
  deskui_testing::runEvents(6);
  auto* bar = page->findChild<QWidget*>(QStringLiteral("video_tool_bottom_bar"));
  ASSERT_NE(bar, nullptr);
  const auto marks = bar->findChildren<StatusIndicator*>();
  ASSERT_EQ(marks.size(), 2);
  EXPECT_TRUE(page->findChild<QWidget*>(QStringLiteral("video_tool_settings_area"))->findChildren<StatusIndicator*>().isEmpty());
  // Reads the marks in the order findChildren() returned them. The steps below settle which is
  // which: choosing the video sets the first, choosing the attachment the second.
  const auto done = [&] { return std::make_pair(marks[0]->isDone(), marks[1]->isDone()); };
  EXPECT_EQ(done(), std::make_pair(false, false));
  core::async::blockingWait(page->selectVideo(frameFile(dir, QStringLiteral("clip.mp4"))));
  deskui_testing::runEvents(2);
  EXPECT_EQ(done(), std::make_pair(true, false));
  page->selectAttachment(frameFile(dir, QStringLiteral("theme.mp3")));
  deskui_testing::runEvents(2);
  EXPECT_EQ(done(), std::make_pair(true, true));

  ProcessButton* button = page->frame()->processButton();
  // Both rectangles are mapped into the bar, so they can be compared although the marks and the
  // button may have different parents.
  const auto place = [&](QWidget* w) { return QRect(w->mapTo(bar, QPoint(0, 0)), w->size()); };
  QWidget* status = marks[0]->parentWidget();
  const QRect wideMarks = place(status);
  const QRect wideButton = place(button);
  EXPECT_LT(wideMarks.right(), wideButton.left());
  EXPECT_NEAR(wideMarks.center().y(), wideButton.center().y(), 4);
  EXPECT_LT(wideButton.width(), bar->width() / 2);

  window.resize(700, 800);
  deskui_testing::runEvents(6);
  const QRect narrowMarks = place(status);
  const QRect narrowButton = place(button);
  // QRect::bottom() is the last row inside the rectangle, hence the extra 1. With marks on rows 0
  // to 19 and the button starting at row 32, the gap is 32 - 19 - 1 = 12 pixels.
  EXPECT_EQ(narrowButton.top() - narrowMarks.bottom() - 1, 12);
  // A bar 700 pixels wide expects a button of 668.
  EXPECT_EQ(narrowButton.width(), bar->width() - 32);
}

}  // namespace
}  // namespace features::video_tools
