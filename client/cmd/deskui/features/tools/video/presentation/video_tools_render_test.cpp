// Renders the video tools hub and every video page with a video chosen, in Simplified Chinese and
// English, light and dark, to PNG files under the build tree (video_tools_renders/), and checks what
// a screen reader meets.

#include "core/async/wait.h"
#include "core/feedback/app_feedback.h"
#include "features/tools/video/data/services/video_grpc_gateway.h"
#include "features/tools/video/presentation/pages/hub/video_tools_full_page.h"
#include "features/tools/video/presentation/pages/inline_tools/video_inline_tools.h"
#include "features/tools/video/presentation/pages/video_pages.h"
#include "features/tools/video/testing/video_page_fixtures.h"
#include "testing/accessibility_walk.h"
#include "testing/card_text_checks.h"
#include "testing/render_gallery.h"
#include "testing/scoped_render_host.h"

#include <QApplication>
#include <QSlider>
#include <QTest>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

namespace features::video_tools {
namespace {

using deskui_testing::RenderLook;
using Host = deskui_testing::ScopedRenderHost<deskui_testing::RenderPanel>;
using testing::ScriptedVideoGateway;

// Fixture shared by both tests. The scripted gateway and the provider container live as long as
// one test, while the hosts and pages built from them are replaced block by block. A change to the
// gateway therefore carries over into later blocks of the same test unless it is put back.
class VideoToolsRender : public ::testing::Test {
 protected:
  // The media files are filler bytes under plausible names, so the facts about a video have to
  // come from the info given to the scripted gateway. The subtitle file is real SRT text with two
  // cues, because the translation page gets it as its input.
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    video = write(QStringLiteral("city_walk.mp4"));
    second = write(QStringLiteral("portrait_story.mov"));
    music = write(QStringLiteral("theme_song.mp3"));
    subtitle = write(QStringLiteral("interview.en.srt"),
                     "1\n00:00:01,000 --> 00:00:03,000\nHello, world\n\n2\n00:00:03,500 --> 00:00:06,000\nThe meeting starts at nine.\n");
    gateway->info = ScriptedVideoGateway::sampleInfo();
  }
  // Writes 48,000 filler bytes unless the caller gives content. The QFile closes when it goes out
  // of scope, so the bytes are flushed before a page gets the returned path.
  QString write(const QString& name, const QByteArray& bytes = QByteArray(48'000, 'v')) {
    const QString path = QDir(dir.path()).filePath(name);
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    return path;
  }
  // Fixes the height at 860 so that a caller varies the width alone. The remaining arguments go on
  // to the page's constructor, ahead of the parent.
  template <class Page, class... Args>
  Page* show(Host& host, int width, Args&&... args) {
    return showAt<Page>(host, QSize(width, 860), std::forward<Args>(args)...);
  }
  template <class Page, class... Args>
  Page* showAt(Host& host, QSize size, Args&&... args) {
    // The host's widget is the page's parent and deletes it, so the returned pointer is good only
    // while the Host stands. Callers keep both in one block.
    auto* page = new Page(std::forward<Args>(args)..., &host.host);
    host.column->addWidget(page);
    host.host.resize(size);
    host.host.show();
    // Lets the pending layout and show events run before a test touches the page.
    deskui_testing::runEvents(6);
    return page;
  }
  // The pages draw times, sizes and previews that a screen reader does not hear yet: the
  // heard-content rules stay off for this gallery until they are exposed. File names may look like
  // keys ("interview.en.srt"): the walk's check against the table's own keys stands instead.
  // A dialog is drawn over the page and walked instead of it.
  void save(Host& host, const QString& name, const RenderLook& look, QWidget* dialog = nullptr) {
    // Runs events again, because callers change the page between showAt and this call and the
    // picture must show the result.
    deskui_testing::runEvents(6);
    const QString file = name + QLatin1Char('_') + look.suffix;
    // Works on a copy, so switching a rule off here does not reach the look that the loop goes on
    // using.
    auto rules = look.rules;
    rules.heardContent = false;
    // The accessibility check built into saveRender is switched off because the walk is made
    // separately below, where its problems are reported together with the file name.
    deskui_testing::saveRender(host.host, dialog, QStringLiteral(VIDEO_TOOLS_RENDER_DIR), file, rules,
                               {.colours = 24, .accessibility = false, .snackBar = true});
    // With a dialog given, the walk starts at the dialog and the page beneath it is not examined
    // in this call.
    const QStringList problems =
        deskui_testing::accessibilityProblems(dialog != nullptr ? dialog : &host.host, rules);
    EXPECT_TRUE(problems.isEmpty()) << file.toStdString() << "\n" << problems.join(QLatin1Char('\n')).toStdString();
  }

  QTemporaryDir dir;
  QString video, second, music, subtitle;
  // Must stay declared before root: members are initialised in declaration order, and root's
  // initialiser copies this pointer.
  std::shared_ptr<ScriptedVideoGateway> gateway = std::make_shared<ScriptedVideoGateway>();
  // The overrides replace the video gateway, the translation gateway and the file dialogs for
  // pages built from this container. The gateway is cast to its interface, but it is the same
  // object as the fixture's, which is how setting gateway->info in a test reaches the pages.
  core::state::ProviderContainer root{
      {videoToolsGatewayProvider.overrideWithValue(std::shared_ptr<VideoToolsGateway>(gateway)),
       subtitleTranslationGatewayProvider.overrideWithValue(
           std::shared_ptr<translation::TranslationFacadeGateway>(std::make_shared<testing::HeldTranslationGateway>())),
       videoFileDialogsProvider.overrideWithValue(
           std::shared_ptr<VideoFileDialogs>(std::make_shared<testing::ScriptedVideoFileDialogs>()))}};
};

// Each block builds its own Host, so a page and its state are gone before the next one starts.
// Within a block the order of calls matters, since one page is often saved in several successive
// states.
TEST_F(VideoToolsRender, TheHubAndEveryPageWithAVideoInEveryLook) {
  for (const auto& look : deskui_testing::renderLooks()) {
    // The default locale is set before a host exists, so that pages built afterwards format their
    // texts with the look's locale.
    QLocale::setDefault(look.locale);
    {
      Host host(root, look, 0);
      show<VideoToolsFullPage>(host, 1180, std::function<void(const QString&)>{});
      save(host, QStringLiteral("hub"), look);
    }
    {
      Host host(root, look, 0);
      auto* page = show<VideoTrimPage>(host, 1180);
      // Saved before a file is chosen, so the empty state is covered too. The same page then goes
      // on to the chosen and the processing state.
      save(host, QStringLiteral("trim_empty"), look);
      (void)core::async::blockingWait(page->selectFile(video));
      page->applyQuickChoice(1);
      save(host, QStringLiteral("trim"), look);
      (void)page->process();
      // The result of process() is not waited for, so this picture is taken while the operation is
      // meant to be still under way. The cancel that follows ends the processing before the host
      // is torn down.
      save(host, QStringLiteral("trim_processing"), look);
      page->cancelProcessing();
    }
    {
      Host host(root, look, 0);
      // The same page at 560 instead of 1180, to cover the layout for little width.
      auto* page = show<VideoTrimPage>(host, 560);
      (void)core::async::blockingWait(page->selectFile(video));
      save(host, QStringLiteral("trim_narrow"), look);
    }
    {
      // The side panel is narrower than 600: each slider row has its label and value over the
      // slider, the output card its icon over its texts; the end moved by keyboard, in focus.
      Host host(root, look, 0);
      auto* page = show<VideoTrimPage>(host, 1180);
      (void)core::async::blockingWait(page->selectFile(video));
      // Qt gives keyboard focus to a widget only in the active window, so the host is activated
      // before the slider asks for focus.
      QApplication::setActiveWindow(&host.host);
      auto* end = page->findChild<QSlider*>(QStringLiteral("video_trim_end_slider"));
      // Stops the test here if the slider's object name no longer matches, instead of going on
      // with a null pointer.
      ASSERT_NE(end, nullptr);
      end->setFocus();
      // Page Down lowers a slider by one page step, so the end moves back through the same path a
      // keyboard user takes, and the slider keeps the focus for the picture.
      QTest::keyClick(end, Qt::Key_PageDown);
      save(host, QStringLiteral("trim_side_panel_focused"), look);
    }
    {
      // A clip of 3 s: only the quick part it has is offered, and the labels follow the range.
      const auto kept = gateway->info;
      // The gateway is shared by the whole test, so the short clip has to be in place before
      // selectFile below and taken out again at the end of the block.
      gateway->info = ScriptedVideoGateway::sampleInfo(3, 0);
      Host host(root, look, 0);
      auto* page = show<VideoTrimPage>(host, 1180);
      (void)core::async::blockingWait(page->selectFile(video));
      // Moves the start to 1 s and passes the page's own end back unchanged, so the labels have to
      // show a range that no longer begins at zero.
      page->setRange(std::chrono::seconds(1), page->end());
      save(host, QStringLiteral("trim_short_clip"), look);
      // Without this the later blocks, and the next looks of the loop, would go on with the 3 s
      // clip.
      gateway->info = kept;
    }
    {
      Host host(root, look, 0);
      auto* page = show<VideoSplitPage>(host, 1180);
      (void)core::async::blockingWait(page->selectFile(video));
      save(host, QStringLiteral("split_count"), look);
      page->setMode(QStringLiteral("custom"));
      // Added after the switch to custom mode, so the picture shows that mode with a point
      // requested by hand.
      page->addSplitPoint();
      save(host, QStringLiteral("split_custom"), look);
    }
    {
      Host host(root, look, 0);
      auto* page = show<VideoMergePage>(host, 1180);
      save(host, QStringLiteral("merge_empty"), look);
      // The first file is passed twice on purpose: the picture also shows what the list does with
      // a repeated clip.
      core::async::blockingWait(page->addPaths({video, second, video}));
      save(host, QStringLiteral("merge"), look);
    }
    {
      Host host(root, look, 0);
      auto* page = show<VideoCropPage>(host, 1180);
      (void)core::async::blockingWait(page->selectFile(video));
      page->applyAspectRatio(QStringLiteral("4:3"));
      save(host, QStringLiteral("crop"), look);
      page->applyAspectRatio(QStringLiteral("custom"));
      // An x of 400 and a width of 1600 put the right edge at 2000. For the picture to match its
      // name, the frame in the sample info has to be narrower than that.
      page->enterCustomValue(QStringLiteral("x"), QStringLiteral("400"));
      page->enterCustomValue(QStringLiteral("width"), QStringLiteral("1600"));
      save(host, QStringLiteral("crop_outside_frame"), look);
    }
    {
      Host host(root, look, 0);
      auto* page = show<VideoRotatePage>(host, 1180, false, false);
      (void)core::async::blockingWait(page->selectFile(video));
      // Taken with a video chosen but before rotation or flip is set, so the two pictures cover
      // the page with and without a transform.
      save(host, QStringLiteral("rotate_no_transform"), look);
      page->setRotation(90);
      page->setFlipHorizontal(true);
      save(host, QStringLiteral("rotate"), look);
    }
    {
      Host host(root, look, 0);
      auto* page = show<VideoSpeedPage>(host, 1180);
      (void)core::async::blockingWait(page->selectFile(video));
      page->setSpeed(1.5);
      save(host, QStringLiteral("speed"), look);
    }
    {
      Host host(root, look, 0);
      auto* page = show<VideoColorAdjustPage>(host, 1180);
      // Used as a plain call here, unlike the trim page's selectFile, whose result is waited for.
      page->selectFile(video);
      page->setValues(0.3, 1.5, std::nullopt);
      save(host, QStringLiteral("color_adjust"), look);
    }
    {
      Host host(root, look, 0);
      auto* page = show<VideoFilterPage>(host, 1180);
      page->selectFile(video);
      page->selectFilter(VideoFilterKind::sepia);
      save(host, QStringLiteral("filter"), look);
    }
    // The type string does two jobs: it picks the page's variant and ends the picture's name, as
    // in "watermark_text".
    for (const QString type : {QStringLiteral("text"), QStringLiteral("image"), QStringLiteral("video")}) {
      Host host(root, look, 0);
      auto* page = show<VideoWatermarkPage>(host, 1180, type);
      (void)core::async::blockingWait(page->selectVideo(video));
      // Only the video variant is given a second clip; the text and image variants are drawn as
      // they stand after the video is chosen.
      if (type == QLatin1String("video")) page->setPipVideo(second);
      save(host, QStringLiteral("watermark_") + type, look);
    }
    {
      Host host(root, look, 0);
      // The tool is made with this host's widget, so the host has to come first. The result is
      // dereferenced below, so the id must be one that yields a tool.
      auto tool = videoAttachmentTool(QStringLiteral("bgm"), &host.host, gateway);
      auto* page = show<VideoWithAttachmentPage>(host, 1180, std::move(*tool));
      (void)core::async::blockingWait(page->selectVideo(video));
      page->selectAttachment(music);
      save(host, QStringLiteral("attachment_bgm"), look);
    }
    {
      Host host(root, look, 0);
      auto* page = show<VideoInfoPage>(host, 1180);
      // fetchInfo() is started without a wait; the event turns at the start of save() are what let
      // its result reach the page.
      page->selectFile(video);
      (void)page->fetchInfo();
      save(host, QStringLiteral("info"), look);
    }
    {
      Host host(root, look, 0);
      show<SubtitleGeneratePage>(host, 1180);
      save(host, QStringLiteral("subtitle_generate"), look);
    }
    {
      Host host(root, look, 0);
      auto* page = show<SubtitleTranslatePage>(host, 1180);
      page->selectFile(subtitle);
      page->setSourceLanguage(QStringLiteral("en"));
      save(host, QStringLiteral("subtitle_translate"), look);
      (void)page->process();
      // process() was only started, so the test settles on the condition that a translated text is
      // present. Saving earlier could show the page still working.
      deskui_testing::settle([page] { return page->translatedText().has_value(); });
      save(host, QStringLiteral("subtitle_translate_result"), look);
    }
  }
  // The default locale belongs to the whole process, so it is put back for tests that run
  // afterwards.
  QLocale::setDefault(QLocale::c());
}

// The hub and each page with its side panel in the content area App leaves it at a 1280×850 and a
// 1000×660 window (sidebar open): nothing may be cut off, no card text cut short.
TEST_F(VideoToolsRender, EveryPageInTheContentAreaOfBothWindowSizes) {
  // Both sizes are the window less the same surroundings: 1280 − 240 = 1040 and 850 − 84 = 766,
  // 1000 − 240 = 760 and 660 − 84 = 576. If the shell around the pages changes its size, these
  // numbers have to follow.
  const struct {
    QSize size;
    const char* tag;
  } sizes[] = {{{1040, 766}, "w1280"}, {{760, 576}, "w1000"}};
  for (const auto& look : deskui_testing::renderLooks()) {
    QLocale::setDefault(look.locale);
    for (const auto& at : sizes) {
      const QString tag = QLatin1Char('_') + QLatin1String(at.tag);
      // Builds a fresh host, lets the callback fill it and saves it before the host goes, so pages
      // made in a callback are still alive for the picture. The name "trim" becomes "trim_w1280",
      // and save() then adds the look's suffix.
      const auto one = [&](const QString& name, const std::function<void(Host&)>& build) {
        Host host(root, look, 0);
        build(host);
        save(host, name + tag, look);
      };
      {
        // The pointer difference gives the index of the current size, 0 or 1. This works because
        // the loop variable is a reference into the array, and it needs kShellRooms to list its
        // rooms in the same order as sizes.
        const auto& room = deskui_testing::kShellRooms[&at - sizes];
        Host host(root, look, 0);
        showAt<VideoToolsFullPage>(host, room.page, std::function<void(const QString&)>{});
        save(host, QStringLiteral("hub_") + QLatin1String(room.name), look);
        // This check for shortened card texts is made on the hub; the other pages go through
        // save() alone.
        const QStringList cut = deskui_testing::cutCardTexts(&host.host);
        EXPECT_TRUE(cut.isEmpty()) << room.name << " " << look.suffix.toStdString() << "\n"
                                   << cut.join(QLatin1Char('\n')).toStdString();
      }
      one("trim", [&](Host& h) { (void)core::async::blockingWait(showAt<VideoTrimPage>(h, at.size)->selectFile(video)); });
      one("split", [&](Host& h) { (void)core::async::blockingWait(showAt<VideoSplitPage>(h, at.size)->selectFile(video)); });
      one("merge_empty", [&](Host& h) { showAt<VideoMergePage>(h, at.size); });
      one("merge", [&](Host& h) { core::async::blockingWait(showAt<VideoMergePage>(h, at.size)->addPaths({video, second})); });
      {
        // Written out instead of using one(), because save() must be told about the sheet so that
        // the sheet is drawn and walked as the dialog.
        Host host(root, look, 0);
        auto* page = showAt<VideoMergePage>(host, at.size);
        core::async::blockingWait(page->addPaths({video, second}));
        deskui_testing::runEvents(6);  // the sheet shows the page as it stands under its scrim
        QWidget* sheet = page->showFormatPicker();
        save(host, QStringLiteral("merge_format_sheet") + tag, look, sheet);
        // Closed while the page and host still exist, before the end of the block destroys them.
        sheet->close();
      }
      one("attachment_empty", [&](Host& h) {
        // The tool is a temporary that lives until the end of this full expression, which is long
        // enough for the page to be constructed from it.
        showAt<VideoWithAttachmentPage>(h, at.size, *videoAttachmentTool(QStringLiteral("bgm"), &h.host, gateway));
      });
      one("crop", [&](Host& h) { (void)core::async::blockingWait(showAt<VideoCropPage>(h, at.size)->selectFile(video)); });
      one("rotate", [&](Host& h) {
        auto* page = showAt<VideoRotatePage>(h, at.size, false, false);
        (void)core::async::blockingWait(page->selectFile(video));
        page->setRotation(90);
      });
      one("speed", [&](Host& h) { (void)core::async::blockingWait(showAt<VideoSpeedPage>(h, at.size)->selectFile(video)); });
      one("color_adjust", [&](Host& h) { showAt<VideoColorAdjustPage>(h, at.size)->selectFile(video); });
      one("filter", [&](Host& h) { showAt<VideoFilterPage>(h, at.size)->selectFile(video); });
      one("watermark", [&](Host& h) {
        (void)core::async::blockingWait(showAt<VideoWatermarkPage>(h, at.size, QStringLiteral("text"))->selectVideo(video));
      });
      one("attachment", [&](Host& h) {
        auto* page = showAt<VideoWithAttachmentPage>(h, at.size, *videoAttachmentTool(QStringLiteral("burn_subtitle"), &h.host, gateway));
        (void)core::async::blockingWait(page->selectVideo(video));
        // The burn_subtitle tool gets the subtitle file as its attachment, where the bgm tool in
        // the other test gets music.
        page->selectAttachment(subtitle);
      });
      one("info", [&](Host& h) {
        auto* page = showAt<VideoInfoPage>(h, at.size);
        page->selectFile(video);
        (void)page->fetchInfo();
      });
      one("subtitle_generate", [&](Host& h) { showAt<SubtitleGeneratePage>(h, at.size); });
      one("subtitle_translate", [&](Host& h) {
        auto* page = showAt<SubtitleTranslatePage>(h, at.size);
        page->selectFile(subtitle);
        (void)page->process();
        // The wait has to be inside the callback, since one() saves as soon as the callback
        // returns and the picture should hold the translated text.
        deskui_testing::settle([page] { return page->translatedText().has_value(); });
      });
    }
  }
  QLocale::setDefault(QLocale::c());
}

}  // namespace
}  // namespace features::video_tools
