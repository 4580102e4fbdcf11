// Renders the image tools offscreen to PNG files under the build tree (image_tools_renders/): the
// hub (wide and narrow, and with a search), a tool page assembled from the shared frame, setting
// rows, drop zone, grid tiles, result card and bottom bar, the placeholder of a tool page still to
// come and the full colour picker, in Simplified Chinese and English, light and dark. Every render
// shows no bare text key, no text cut short and no control cut off at the side, passes the
// accessibility walk, and holds what its screen is for (the cards a search keeps, the panel beside
// or below the content by the width, the texts of the look's language).

#include "core/i18n/i18n_providers.h"
#include "core/state/consumer.h"
#include "core/theme/theme_context.h"
#include "core/widgets/adaptive_side_panel_layout.h"
#include "core/widgets/responsive_dialog.h"
#include "features/tools/image/presentation/pages/hub/image_tools_full_page.h"
#include "features/tools/image/presentation/pages/hub/image_tools_full_widgets.h"
#include "features/tools/image/presentation/pages/image_tool_routes.h"
#include "features/tools/image/presentation/pages/image_tools_page.h"
#include "features/tools/image/presentation/widgets/controlled_setting_text_field.h"
#include "features/tools/image/presentation/widgets/image_drop_zone.h"
#include "features/tools/image/presentation/widgets/image_grid_preview.h"
#include "features/tools/image/presentation/widgets/image_tool_layout.h"
#include "features/tools/image/presentation/widgets/image_tool_result_card.h"
#include "features/tools/image/presentation/widgets/settings_panel.h"
#include "features/tools/image/presentation/widgets/settings_panel_color_picker.h"
#include "features/tools/image/services/encoding/image_codecs.h"
#include "features/tools/image/testing/image_fixtures.h"
#include "features/tools/image/testing/image_gallery_rooms.h"
#include "features/tools/image/testing/image_layout_checks.h"
#include "testing/card_text_checks.h"
#include "testing/render_gallery.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QGridLayout>
#include <QAbstractButton>
#include <QLabel>
#include <QRegularExpression>
#include <QLineEdit>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QVBoxLayout>

namespace features::image_tools {
namespace {

using Panel = deskui_testing::RenderPanel;

// Spins the event loop for the whole of `ms` and does not return early when the queue runs empty,
// so timers, animation steps and layout requests that come due in that time are handled before a
// picture is taken. The 10 ms bounds a single pass, not the wait.
void settleRender(int ms = 250) {
  QElapsedTimer timer;
  timer.start();
  while (timer.elapsed() < ms) {
    QApplication::processEvents(QEventLoop::AllEvents, 10);
  }
}

// The sample page's own words, as the later tool pages will put them in their tables.
QString renderWords(const deskui_testing::RenderLook& look, const char* zh, const char* en) {
  // Any language other than US English gets the Chinese text, so a third language among the looks
  // would show Chinese here.
  return look.language == core::i18n::LANGUAGE_EN_US ? QString::fromUtf8(en) : QString::fromUtf8(zh);
}

// Looks the key up in the look's own table, not in a global one, so a check can compare a widget's
// text with what this language should give.
QString renderText(const deskui_testing::RenderLook& look, const char* key, const char* fallback) {
  return core::i18n::tr(std::optional<core::i18n::I18nService>(look.table), QString::fromLatin1(key),
                        QString::fromUtf8(fallback));
}

// A batch page as the later tool pages will build it from the shared pieces.
QWidget* sampleToolPage(const deskui_testing::RenderLook& look, const QStringList& pictures, bool processing) {
  // `pictures` may hold at most four paths: `sizes` below has four entries and is indexed by the
  // picture's position. SetUp() supplies exactly four.
  const auto t = [&look](const char* key, const char* fallback) { return renderText(look, key, fallback); };
  const auto w = [&look](const char* zh, const char* en) { return renderWords(look, zh, en); };
  auto* grid = new QWidget;
  auto* cells = new QGridLayout(grid);
  cells->setContentsMargins(16, 16, 16, 16);
  cells->setSpacing(12);
  // These add up to 8,924,000 bytes, the `originalSize` of the result card below and, divided by
  // 1,048,576, the 8.5 MB of the summary text. Change them together.
  const qint64 sizes[] = {2480000, 1536000, 812000, 4096000};
  for (int i = 0; i < pictures.size(); ++i) {
    ImageGridPreview::State state{.name = QFileInfo(pictures[i]).fileName(), .path = pictures[i], .size = sizes[i],
                                  .format = QFileInfo(pictures[i]).suffix(), .onRemove = [] {}};
    // Puts different tile states on one screen: tile 0 is finished (2,480,000 down to 1,120,000
    // bytes), tile 1 is running at 60, tile 2 has no flag set and so shows a waiting picture, tile
    // 3 has failed.
    if (processing) {
      state.isProcessing = i == 1;
      state.progress = 60;
      state.isCompleted = i == 0;
      state.resultSize = i == 0 ? std::optional<qint64>(1120000) : std::nullopt;
      state.hasError = i == 3;
    }
    auto* tile = new ImageGridPreview(state);
    // With the margins and the spacing this gives a full grid a minimum of 16 + 180 + 12 + 180 +
    // 16 = 404 by 16 + 190 + 12 + 190 + 16 = 424 pixels. In a lower room the scroll area scrolls
    // instead of squeezing the tiles.
    tile->setMinimumSize(180, 190);
    // Two columns, filled row by row: picture 3 goes to row 1, column 1.
    cells->addWidget(tile, i / 2, i % 2);
  }
  auto* content = new QWidget;
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(0, 0, 0, 0);
  column->addWidget(grid);
  if (processing) {
    column->addWidget(new ProcessResultCard({.total = 4, .success = 2, .originalSize = 8924000,
                                             .processedSize = 5660000, .onOpenFolder = [] {}}));
  }
  // The page scrolls its own main area.
  auto* scroller = new QScrollArea;
  // Lets the content follow the width of the viewport. Without it the content would keep its own
  // size and leave a gap or need sideways scrolling.
  scroller->setWidgetResizable(true);
  scroller->setFrameShape(QFrame::NoFrame);
  scroller->setWidget(content);
  // The range of 10 to 100 in 90 divisions makes one step exactly 1. The starting value of 80
  // equals the middle preset.
  auto* quality = new SliderSettingTile({.label = w("压缩质量", "Quality"),
                                         .value = 80,
                                         .min = 10,
                                         .max = 100,
                                         .divisions = 90,
                                         .suffix = QString("%"),
                                         .presets = {{w("高", "High"), 90},
                                                     {w("均衡", "Balanced"), 80},
                                                     {w("小", "Small"), 60}}});
  auto* format = new SelectSettingTile<QString>(w("输出格式", "Output format"), std::nullopt,
                                                "jpg", {{"JPG", "jpg", ""}, {"PNG", "png", ""}, {"WebP", "webp", ""}},
                                                [](QString) {});
  auto* keep = new SwitchSettingTile({.title = w("保持原尺寸", "Keep original size"),
                                      .subtitle = w("只重新编码图片", "Only re-encode the pictures"),
                                      .value = true,
                                      .onChanged = [](bool) {},
                                      .icon = "aspect_ratio"});
  auto* suffix = new ControlledSettingTextField({.value = "_compressed", .label = w("文件后缀", "File suffix")});
  // The colour picker render finds this tile by its type and opens the full picker from it, so the
  // page has to keep a ColorPickerTile.
  auto* color = new ColorPickerTile({.label = w("背景颜色", "Background"), .color = QColor(0x21, 0x96, 0xF3)});
  auto* panel = new SettingsPanel(
      w("压缩设置", "Settings"),
      {new SettingsSection({.title = w("质量", "Quality"), .icon = "high_quality",
                            .children = {quality, format}}),
       new SettingsSection({.title = w("输出", "Output"),
                            .subtitle = w("保存在原图旁边", "Beside the originals"),
                            .icon = "folder",
                            .children = {keep, suffix}}),
       new SettingsSection({.title = w("样式", "Style"), .icon = "palette",
                            .children = {color}, .collapsible = true})});
  auto* summary = new QLabel(processing ? w("已完成 2/4", "2 of 4 done")
                                        : w("4 张图片，8.5 MB", "4 pictures, 8.5 MB"));
  // A QLabel guesses by default whether its text is rich text; this one shows its words exactly as
  // given.
  summary->setTextFormat(Qt::PlainText);
  // The busy state changes both labels, so the two states also test the bar with texts of
  // different lengths. frame() in the test checks whether the bar lays its parts out in one row.
  auto* bar = new ActionBottomBar({.primaryLabel = processing ? w("压缩中...", "Compressing...")
                                                              : w("开始压缩", "Start compressing"),
                                   .primaryIcon = "compress",
                                   .onPrimary = [] {},
                                   .isProcessing = processing,
                                   .secondaryLabel = processing ? t("image_tools.common.cancel", "Cancel")
                                                                : t("image_tools.common.clear", "Clear"),
                                   .onSecondary = [] {},
                                   .leading = summary});
  // The fallbacks are Chinese in every look. Should one be shown in an English look because its
  // key is absent from the table, chineseTexts() finds it and the render fails.
  return new ImageToolLayout({.title = t("image_tools.catalog.tool.compress.title", "智能压缩"),
                              .subtitle = t("image_tools.catalog.tool.compress.subtitle", "自动优化压缩质量和大小"),
                              .icon = "compress",
                              .content = scroller,
                              .settingsPanel = panel,
                              .bottomBar = bar,
                              .onBack = [] {}});
}

// The page before any picture is chosen: a drop zone in place of the grid, and no bottom bar.
// frame() insists on a bottom bar, so this page is checked by a lambda of its own.
QWidget* sampleDropPage(const deskui_testing::RenderLook& look) {
  const auto t = [&look](const char* key, const char* fallback) { return renderText(look, key, fallback); };
  const auto w = [&look](const char* zh, const char* en) { return renderWords(look, zh, en); };
  auto* zone = new ImageDropZone({.title = w("拖放图片到这里", "Drop images here"),
                                  .subtitle = w("或选择文件、文件夹", "Or pick files or a folder"),
                                  .icon = "add_photo_alternate",
                                  .onSelectFiles = [] {},
                                  .onSelectFolder = [] {},
                                  .allowMultiple = true,
                                  .allowedExtensions = {"JPG", "PNG", "WebP", "GIF"}});
  auto* holder = new QWidget;
  auto* column = new QVBoxLayout(holder);
  column->setContentsMargins(16, 16, 16, 16);
  column->addWidget(zone);
  auto* panel = new SettingsPanel(w("压缩设置", "Settings"),
                                  {new SettingsSection({.title = w("质量", "Quality"),
                                                        .icon = "high_quality",
                                                        .children = {new SliderSettingTile({.label = w("压缩质量", "Quality"),
                                                                                            .value = 80,
                                                                                            .suffix = QString("%")})}})});
  return new ImageToolLayout({.title = t("image_tools.catalog.tool.compress.title", "智能压缩"),
                              .subtitle = t("image_tools.catalog.tool.compress.subtitle", "自动优化压缩质量和大小"),
                              .icon = "compress",
                              .content = holder,
                              .settingsPanel = panel,
                              .onBack = [] {}});
}

// GoogleTest builds a new fixture for each test, so the pictures are written afresh and their
// folder is removed with `dir` at the end. The paths in `pictures` are valid only as long as the
// fixture lives.
class ImageToolsRender : public ::testing::Test {
 protected:
  void SetUp() override {
    const QString names[] = {"IMG_2041.jpg", "Portrait 01.png", "street-night.webp", "Logo.gif"};
    for (int i = 0; i < 4; ++i) {
      QImage image = itt::gradientImage(160, 120);
      // Overwrites every pixel of the gradient, which supplies only the size and the format. The
      // offsets by `i` tell the pictures apart: the top left pixel is (0, 0, 0) in picture 0 and
      // (180, 120, 14) in picture 3, where 270 wraps to 14.
      for (int y = 0; y < 120; ++y) {
        for (int x = 0; x < 160; ++x) {
          image.setPixel(x, y, qRgb((x * 3 + i * 60) % 256, (y * 2 + i * 40) % 256, (x + y + i * 90) % 256));
        }
      }
      const QString path = dir.filePath(names[i]);
      pictures << path;
      itt::writeFile(path, i == 1 ? encodePng(image, 6) : i == 3 ? encodeGif(image) : encodeJpeg(image, 85));
    }
  }

  // `verify` checks what the screen holds, with the page and the dialog (if any).
  using Verify = std::function<void(QWidget* page, QWidget* dialog)>;
  // Builds one screen, saves it and checks it. `dialogOf` may open a dialog from the laid out page
  // and may return null, in which case `verify` gets null too. An ASSERT inside `verify` leaves
  // only that lambda, so the dialog is still closed and the following renders still run.
  void shoot(const deskui_testing::RenderLook& look, const QString& name, QSize size,
             const std::function<QWidget*()>& build, const std::function<QWidget*(QWidget*)>& dialogOf = {},
             const Verify& verify = {}) {
    SCOPED_TRACE((name + "_" + look.suffix).toStdString());
    // Declared before `host`, so it is destroyed after it: the page is a child of the host and may
    // use the providers until it is gone.
    core::state::ProviderContainer scope(
        {core::i18n::effectiveI18nProvider.overrideWithValue(std::optional<core::i18n::I18nService>(look.table))});
    Panel host;
    // The theme and the scope are on the host before the page joins it, so the page never sits in
    // this tree without the look's colours and texts.
    core::theme::ThemeScope::set(&host, look.theme);
    core::state::attachScope(host, scope);
    auto* column = new QVBoxLayout(&host);
    column->setContentsMargins(0, 0, 0, 0);
    QWidget* page = build();
    column->addWidget(page);
    host.resize(size);
    host.show();
    settleRender();
    // Called only after the page has been shown and has settled, so the dialog opens over a
    // finished layout. It then gets its own time to settle.
    QWidget* dialog = dialogOf ? dialogOf(page) : nullptr;
    if (dialog != nullptr) {
      settleRender();
    }
    // Saved ahead of the checks below, so that a screen that fails them can still be looked at.
    // The look's suffix keeps the files of the different looks apart.
    deskui_testing::saveRender(host, dialog, QStringLiteral(IMAGE_TOOLS_RENDER_DIR), name + "_" + look.suffix,
                               look.rules, {.textKeys = true, .snackBar = true});
    // The second call in each of these lines runs only on failure, to list the offending widgets
    // in the message.
    EXPECT_TRUE(itt::clippedTexts(&host).isEmpty()) << itt::listed(itt::clippedTexts(&host));
    EXPECT_TRUE(itt::controlsCutSideways(&host).isEmpty()) << itt::listed(itt::controlsCutSideways(&host));
    EXPECT_TRUE(itt::cutDropZoneButtons(&host).isEmpty()) << itt::listed(itt::cutDropZoneButtons(&host));
    if (dialog != nullptr) {
      EXPECT_TRUE(itt::clippedTexts(dialog).isEmpty()) << itt::listed(itt::clippedTexts(dialog));
    }
    if (verify) {
      verify(page, dialog);
    }
    // The dialog is closed last because the checks and `verify` still read it, and before the
    // host, whose page opened it, is destroyed.
    if (dialog != nullptr) {
      dialog->close();
      settleRender(50);
    }
  }

  QTemporaryDir dir;
  QStringList pictures;
};

// Shown widgets below root whose object name starts with the prefix.
int shownNamed(const QWidget* root, const QString& prefix) {
  int count = 0;
  for (const QWidget* widget : root->findChildren<QWidget*>()) {
    // isVisibleTo() asks whether the widget would show if root did, so a hidden parent in between
    // rules it out, while one merely scrolled out of view still counts. That is why the hub gives
    // the same counts in a small room.
    count += widget->objectName().startsWith(prefix) && widget->isVisibleTo(root) ? 1 : 0;
  }
  return count;
}

// Shown texts below root with Chinese in them.
QStringList chineseTexts(const QWidget* root) {
  // Matches the characters U+4E00 to U+9FFF. One is enough: "4 张图片，8.5 MB" is caught by 张, whereas
  // a full-width comma alone would not be.
  static const QRegularExpression han(QStringLiteral("[\\x{4e00}-\\x{9fff}]"));
  QStringList out;
  // Only labels and buttons are searched; text in an input field or painted by a widget itself is
  // not seen here.
  for (const QLabel* label : root->findChildren<QLabel*>()) {
    if (label->isVisibleTo(root) && label->text().contains(han)) {
      out << label->text();
    }
  }
  for (const QAbstractButton* button : root->findChildren<QAbstractButton*>()) {
    if (button->isVisibleTo(root) && button->text().contains(han)) {
      out << button->text();
    }
  }
  return out;
}

TEST_F(ImageToolsRender, HubToolFrameAndPickerInBothLanguagesAndThemes) {
  for (const auto& look : deskui_testing::renderLooks()) {
    // Set before any page of this look is built, so that whatever formats with the default locale
    // follows the look as well.
    QLocale::setDefault(look.locale);
    const bool english = look.language == core::i18n::LANGUAGE_EN_US;
    const auto t = [&look](const char* key, const char* fallback) { return renderText(look, key, fallback); };
    // Returns the check for a hub screen. The two counts are copied because they are parameters
    // that end with this call, while `look` and `t` may be held by reference: shoot() runs the
    // check within the same loop pass.
    const auto hub = [&](int cards, int quick) {
      return [&, cards, quick](QWidget* page, QWidget*) {
        // Exact counts, so adding or removing a tool on the hub means changing the numbers passed
        // in the calls below.
        EXPECT_EQ(shownNamed(page, "home_feature_"), cards);
        EXPECT_EQ(shownNamed(page, "image_tool_quick_"), quick);
        auto* title = page->findChild<QWidget*>("image_tools_title");
        ASSERT_NE(title, nullptr);
        EXPECT_EQ(title->property("text").toString(), t("image_tools.full.title", "图片工具"));
        EXPECT_TRUE(deskui_testing::cutCardTexts(page).isEmpty()) << itt::listed(deskui_testing::cutCardTexts(page));
        for (auto* quickAction : page->findChildren<ImageToolQuickActionCard*>()) {
          EXPECT_FALSE(quickAction->labelElided()) << quickAction->text().toStdString() << " at " << quickAction->width();
        }
      };
    };
    // In the room the shell leaves a page in a 1280 × 850 and in a 1000 × 660 window.
    shoot(look, "hub_1280", itt::kWideRoom, [] { return new ImageToolsPage; }, {}, hub(25, 5));
    shoot(look, "hub_1000", itt::kSmallRoom, [] { return new ImageToolsPage; }, {}, hub(25, 5));
    shoot(look, "hub_480", {480, 900}, [] { return new ImageToolsPage; }, {}, hub(25, 5));
    shoot(look, "hub_search", {1100, 700}, [&look] {
      auto* page = new ImageToolsPage;
      // The query is set before the page is shown, so the first layout already holds the filtered
      // cards.
      page->hub()->setSearchQuery(look.language == core::i18n::LANGUAGE_EN_US ? QStringLiteral("qr")
                                                                                    : QString::fromUtf8("二维码"));
      return page;
    }, {}, [&](QWidget* page, QWidget*) {
      // Either search keeps the three QR code tools, and only them.
      EXPECT_EQ(shownNamed(page, "home_feature_"), 3);
      // The quick actions disappear while a search is on.
      EXPECT_EQ(shownNamed(page, "image_tool_quick_"), 0);
      EXPECT_TRUE(deskui_testing::cutCardTexts(page).isEmpty()) << itt::listed(deskui_testing::cutCardTexts(page));
    });
    // `beside` expects the settings panel next to the content, otherwise below it; `rowBar`
    // expects the bottom bar in one row.
    const auto frame = [&](bool beside, bool rowBar) {
      return [&, beside, rowBar](QWidget* page, QWidget*) {
        auto* layout = qobject_cast<ImageToolLayout*>(page);
        ASSERT_NE(layout, nullptr);
        ASSERT_NE(layout->body(), nullptr);
        EXPECT_EQ(layout->body()->axis(),
                  beside ? core::widgets::SidePanelAxis::horizontal : core::widgets::SidePanelAxis::vertical);
        // Stacked, the two share the height: the panel may take at most 360 pixels and the content
        // must keep at least 200, so neither pushes the other out.
        if (!beside) {
          EXPECT_LE(layout->body()->panelScope()->height(), 360);
          EXPECT_GE(layout->body()->primary()->height(), 200);
        }
        ASSERT_NE(layout->bottomBar(), nullptr);
        EXPECT_EQ(layout->bottomBar()->arrangedInRow(), rowBar);
        if (english) {
          EXPECT_TRUE(chineseTexts(page).isEmpty()) << itt::listed(chineseTexts(page));
        }
      };
    };
    // The wide room shows the busy page and the small room the idle one, so the two calls cover
    // both states as well as both arrangements.
    shoot(look, "tool_frame_1280", itt::kWideRoom, [&] { return sampleToolPage(look, pictures, true); }, {},
          frame(true, true));
    shoot(look, "tool_frame_1000", itt::kSmallRoom, [&] { return sampleToolPage(look, pictures, false); }, {},
          frame(false, false));
    shoot(look, "tool_drop_zone", itt::kWideRoom, [&] { return sampleDropPage(look); }, {}, [&](QWidget* page, QWidget*) {
      auto* zone = page->findChild<ImageDropZone*>();
      ASSERT_NE(zone, nullptr);
      EXPECT_TRUE(zone->isVisibleTo(page));
      EXPECT_GE(zone->height(), 300);
      if (english) {
        EXPECT_TRUE(chineseTexts(page).isEmpty()) << itt::listed(chineseTexts(page));
      }
    });
    // Has no check of its own; the general ones in shoot() apply.
    shoot(look, "tool_placeholder", {1100, 700}, [] { return buildImageToolPage("stitch"); });
    shoot(look, "color_picker", {1100, 760}, [&] { return sampleToolPage(look, pictures, false); },
          [](QWidget* page) -> QWidget* {
            // Without a tile this yields null instead of crashing, and the check below then
            // reports the absent dialog.
            auto* tile = page->findChild<ColorPickerTile*>();
            return tile != nullptr ? tile->openFullPicker() : nullptr;
          },
          [](QWidget*, QWidget* dialog) {
            ASSERT_NE(dialog, nullptr);
            // Counts every swatch in the dialog, hidden ones included, so a change to the palette
            // changes this number.
            EXPECT_EQ(dialog->findChildren<ColorSwatch*>().size(), 74);
          });
  }
  // The default locale belongs to the whole process; without this, later tests would run in that
  // of the last look.
  QLocale::setDefault(QLocale::c());
}

}  // namespace
}  // namespace features::image_tools
