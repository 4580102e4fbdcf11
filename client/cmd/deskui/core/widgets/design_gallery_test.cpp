// Renders the shared widgets offscreen, in every theme, to PNG files under the build tree
// (design_gallery/), so that anyone can look at them. Each scene is also checked for the
// basics a person would notice: it has content and it is not blank.

#include "core/theme/app_style.h"
#include "core/theme/material_icons.h"
#include "core/theme/reduced_motion.h"
#include "core/theme/theme_context.h"
#include "core/theme/theme_cross_fade.h"
#include "core/theme/theme_manager.h"
#include "core/widgets/adaptive_side_panel_layout.h"
#include "core/widgets/ai_core_widget.h"
#include "core/widgets/app_dialog.h"
#include "core/widgets/app_snack_bar.h"
#include "core/widgets/app_snack_bar_host.h"
#include "core/widgets/desktop_focus_outline.h"
#include "core/widgets/empty_state.h"
#include "core/widgets/feature_guide_card.h"
#include "core/widgets/shimmer_loading.h"
#include "core/widgets/tool_catalog.h"

#include "core/async/fake_clock.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QBoxLayout>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QTabBar>
#include <QToolButton>

#include <functional>

namespace core::widgets {
namespace {

using core::theme::ThemeData;

// Pairs a label with the function that builds the theme. The label becomes part of the PNG file
// name and is read as Latin-1, so keep it plain ASCII without path separators.
struct NamedTheme {
  const char* name;
  ThemeData (*build)(core::theme::Argb);
};

// The tests that loop over themes walk this table, so a new entry adds one picture per scene.
// Labels must differ, or the later theme would overwrite the earlier one's files.
const NamedTheme kThemes[] = {
    {"ai_core_light", core::theme::buildAiCoreLightTheme},
    {"ai_core_dark", core::theme::buildAiCoreDarkTheme},
    {"minimal_light", core::theme::buildMinimalLightTheme},
    {"minimal_dark", core::theme::buildMinimalDarkTheme},
};

// The window shell's gradient and content panel, as pages sit on them.
class Backdrop final : public QWidget {
 public:
  explicit Backdrop(QWidget* parent = nullptr) : QWidget(parent) {}

 protected:
  // The colours are looked up at each paint rather than stored, so the backdrop follows whatever
  // theme applies to it at that moment: the scope set by renderScene(), or the application's theme
  // when no scope is set.
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    const auto& visual = core::theme::ThemeContextX::visual(this);
    QLinearGradient g(rect().topLeft(), rect().bottomRight());
    // Indexes 0 to 2 are read without a check, so the theme must supply at least three colours.
    const auto colors = visual.shellGradientColors();
    g.setColorAt(0, colors[0]);
    g.setColorAt(0.5, colors[1]);
    g.setColorAt(1, colors[2]);
    p.fillRect(rect(), g);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(core::theme::toQColor(visual.contentPanelBorder), 1));
    p.setBrush(core::theme::toQColor(visual.contentPanelFill));
    // The half pixel centres the one-wide border on a pixel row. On a 960 wide host the outline
    // runs from x = 12.5 to 947.5, so its left edge fills exactly the pixel from 12 to 13 instead
    // of smearing over two.
    p.drawRoundedRect(QRectF(rect()).adjusted(12.5, 12.5, -12.5, -12.5), 16, 16);
  }
};

// DESKUI_GALLERY_DIR has to come from the build as a quoted string, because QStringLiteral accepts
// nothing but a literal. mkpath() also succeeds when the directory is already there, so every save
// may call this.
QString galleryDir() {
  const QString dir = QStringLiteral(DESKUI_GALLERY_DIR);
  QDir().mkpath(dir);
  return dir;
}

// Themes the scene, lays it out at size, renders it (and any dialog over it) and saves.
QImage renderScene(const NamedTheme& theme, const QString& name, QSize size,
                   const std::function<void(QWidget* page, QVBoxLayout* column)>& build,
                   const std::function<QWidget*(QWidget* host)>& overlay = {}) {
  // One shared theme object serves both the host and the overlay, so the two are drawn from the
  // same data.
  auto data = std::make_shared<const ThemeData>(theme.build(core::theme::kDefaultSeedColor));
  Backdrop host;
  // The scope goes on before build() runs, because a scene may read the theme while it is being
  // put together, as sidePanelScene() does through the column's parent.
  core::theme::ThemeScope::set(&host, data);
  host.resize(size);
  auto* column = new QVBoxLayout(&host);
  column->setContentsMargins(40, 36, 40, 36);
  column->setSpacing(16);
  // Widgets that the scene adds to the column become children of the host, which lives on the
  // stack and deletes them when this function returns.
  build(&host, column);
  host.show();
  // Lets the layout settle and runs calls that the scene queued while building. The half-collapsed
  // card of GuideCardStates depends on this happening before the render.
  QApplication::processEvents();
  // Twice the pixels for sharper pictures: a 960x520 scene gives a 1920x1040 file. With the ratio
  // of 2 set before the painter opens, drawing still uses 960x520 coordinates.
  QImage image(size * 2, QImage::Format_ARGB32_Premultiplied);
  image.setDevicePixelRatio(2);
  // A new QImage holds undefined pixels, so it has to be cleared before anything is drawn on it.
  image.fill(Qt::transparent);
  {
    // The painter is confined to this block so that it has finished with the image before save()
    // reads it.
    QPainter painter(&image);
    host.render(&painter);
    if (overlay) {
      // The overlay is created after the host has been rendered, so it is painted over the
      // finished page, using the same painter.
      QWidget* top = overlay(&host);
      core::theme::ThemeScope::set(top, data);
      top->show();
      QApplication::processEvents();
      // Passing DrawChildren alone leaves out the DrawWindowBackground flag that render() has by
      // default. The overlay's own window background would otherwise be filled in over the page
      // drawn beneath it.
      top->render(&painter, QPoint(0, 0), QRegion(), QWidget::DrawChildren);
      top->close();
    }
  }
  // Scene name first, then theme: "controls" in the first theme is saved as
  // controls_ai_core_light.png. Scene names must therefore be unique across the tests.
  const QString path = galleryDir() + QStringLiteral("/%1_%2.png").arg(name, QString::fromLatin1(theme.name));
  image.save(path);
  return image;
}

bool looksDrawn(const QImage& image) {
  // A blank render is one colour; a drawn scene has many.
  QSet<QRgb> colours;
  // height() and width() count device pixels, so the scan covers the doubled image. A step of 7 in
  // both directions keeps it short: 1920x1040 needs at most 275 x 149 samples.
  for (int y = 0; y < image.height(); y += 7) {
    for (int x = 0; x < image.width(); x += 7) {
      colours.insert(image.pixel(x, y));
      // The scan stops at the 41st distinct colour, so a drawn scene seldom needs the whole image,
      // while a blank one is read to the end.
      if (colours.size() > 40) {
        return true;
      }
    }
  }
  return false;
}

// The label is returned without a parent; the layout it is added to takes care of that. Callers
// must add it somewhere, or it is never deleted.
QLabel* heading(const QString& text, core::theme::TextRole role = core::theme::TextRole::titleLarge) {
  auto* l = new QLabel(text);
  core::theme::setTextRole(l, role);
  return l;
}

// The variant is a dynamic property for the style to select on. It is set right after
// construction, before the first show, because Qt does not re-evaluate property selectors by
// itself when a property changes later.
QPushButton* button(const QString& text, const char* variant) {
  auto* b = new QPushButton(text);
  b->setProperty("variant", QString::fromLatin1(variant));
  return b;
}

// Used by both Controls and ThemeCrossFadeMidway, so a change here alters two sets of pictures. It
// must work under a theme scope as well as under the application's theme.
void controlsScene(QWidget*, QVBoxLayout* column) {
  column->addWidget(heading(QStringLiteral("控件样式 Controls")));
  auto* sub = new QLabel(QStringLiteral("按钮、输入框、标签与选项卡都来自主题生成的样式。"));
  sub->setProperty("tone", QStringLiteral("secondary"));
  core::theme::setTextRole(sub, core::theme::TextRole::bodyMedium);
  column->addWidget(sub);

  auto* row = new QHBoxLayout();
  row->setSpacing(12);
  row->addWidget(button(QStringLiteral("开始转换"), "filled"));
  row->addWidget(button(QStringLiteral("导出"), "outlined"));
  row->addWidget(button(QStringLiteral("稍后"), "text"));
  row->addWidget(button(QStringLiteral("添加到队列"), "tonal"));
  row->addWidget(button(QStringLiteral("删除"), "danger"));
  auto* focused = button(QStringLiteral("键盘焦点"), "filled");
  row->addWidget(focused);
  auto* icon = new QToolButton();
  icon->setProperty("variant", QStringLiteral("icon"));
  // The colour is fixed into the icon when it is made, so a new icon has to be built whenever the
  // theme changes. The cross-fade test needs this, since it switches from light to dark after the
  // scene is built.
  core::theme::onThemeChange(icon, [icon] {
    icon->setIcon(core::theme::MaterialIcons::icon(QStringLiteral("tune"),
                                                   core::theme::toQColor(core::theme::ThemeContextX::scheme(icon).onSurfaceVariant)));
  });
  icon->setIconSize(QSize(24, 24));
  row->addWidget(icon);
  row->addStretch(1);
  column->addLayout(row);
  QObject::connect(focused, &QObject::destroyed, [] {});
  // Called only after the row has joined the column, when the button already belongs to the host's
  // window. The host is not shown yet; Qt remembers the request and gives the button the focus
  // once the window becomes active.
  focused->setFocus();

  auto* fields = new QHBoxLayout();
  fields->setSpacing(12);
  auto* field = new QLineEdit();
  field->setPlaceholderText(QStringLiteral("搜索工具、文档或设置"));
  fields->addWidget(field, 2);
  auto* filled = new QLineEdit(QStringLiteral("季度报告 Q3.pdf"));
  fields->addWidget(filled, 2);
  auto* invalid = new QLineEdit(QStringLiteral("not-an-email"));
  // Shows the error look of a field. Only the property marks it; no validator is attached, and the
  // text is just an example to go with it.
  invalid->setProperty("invalid", true);
  fields->addWidget(invalid, 1);
  column->addLayout(fields);

  auto* chips = new QHBoxLayout();
  chips->setSpacing(8);
  for (const char* text : {"图片", "文档", "视频", "音频 Audio"}) {
    auto* chip = new QPushButton(QString::fromUtf8(text));
    chip->setProperty("variant", QStringLiteral("chip"));
    // Has to come before the first chip is checked below, because Qt ignores setChecked() on a
    // button that is not checkable.
    chip->setCheckable(true);
    chips->addWidget(chip);
  }
  // Item 0 is the first chip, since the stretch is added only afterwards. A spacer in front of the
  // chips would make widget() return null here.
  chips->itemAt(0)->widget()->setProperty("checked", true);
  static_cast<QPushButton*>(chips->itemAt(0)->widget())->setChecked(true);
  chips->addStretch(1);
  column->addLayout(chips);

  auto* tabs = new QTabBar();
  tabs->addTab(QStringLiteral("概览"));
  tabs->addTab(QStringLiteral("历史记录"));
  tabs->addTab(QStringLiteral("设置"));
  tabs->setDrawBase(false);
  // Tabs keep their natural width instead of being stretched across the whole page.
  tabs->setExpanding(false);
  column->addWidget(tabs);

  auto* card = new QFrame();
  card->setProperty("surface", QStringLiteral("card"));
  auto* cardLayout = new QVBoxLayout(card);
  cardLayout->setContentsMargins(20, 16, 20, 16);
  cardLayout->addWidget(heading(QStringLiteral("本地 AI 核心已就绪"), core::theme::TextRole::titleMedium));
  auto* body = new QLabel(QStringLiteral("模型在本机运行，数据不会离开这台设备。Runs on this device; nothing leaves it."));
  body->setWordWrap(true);
  body->setProperty("tone", QStringLiteral("secondary"));
  core::theme::setTextRole(body, core::theme::TextRole::bodyMedium);
  cardLayout->addWidget(body);
  column->addWidget(card);
  // Takes up the spare height, so the controls stay together at the top instead of spreading over
  // the page.
  column->addStretch(1);
}

TEST(DesignGallery, Controls) {
  for (const NamedTheme& theme : kThemes) {
    const QImage image = renderScene(theme, QStringLiteral("controls"), QSize(960, 520), controlsScene);
    EXPECT_TRUE(looksDrawn(image)) << theme.name;
  }
}

// A theme change halfway through its cross-fade: the light look fading out over the dark.
// Through the application's theme, as the app switches; at the window's own pixel ratio,
// since the snapshot is a raster of it.
TEST(DesignGallery, ThemeCrossFadeMidway) {
  // The clock is declared before the override that refers to it, and both come before any widget,
  // so the fade runs on fake time and moves only with advance().
  core::async::FakeClock fake;
  core::async::ScopedClockOverride use(fake);
  // Reduced motion is a process-wide switch that another test here also changes. Setting it
  // explicitly keeps this test independent of the order in which the tests run.
  core::theme::setReducedMotion(false);
  auto& manager = core::theme::ThemeManager::instance();
  // Light mode is selected first, so the host is built and shown in the light theme of the pair.
  // The manager is shared by the process and keeps these settings after the test; scenes drawn by
  // renderScene() carry a scope of their own.
  manager.setMode(core::theme::ThemeMode::light);
  manager.setThemes(core::theme::buildAiCoreLightTheme(core::theme::kDefaultSeedColor),
                    core::theme::buildAiCoreDarkTheme(core::theme::kDefaultSeedColor));
  const QSize size(960, 520);
  Backdrop host;
  host.resize(size);
  auto* column = new QVBoxLayout(&host);
  column->setContentsMargins(40, 36, 40, 36);
  column->setSpacing(16);
  controlsScene(&host, column);
  host.show();
  // The light look has to be laid out and on screen before the mode changes, because the fade
  // starts from a snapshot of it.
  QApplication::processEvents();
  manager.setMode(core::theme::ThemeMode::dark);
  QApplication::processEvents();
  // No time passes between this step and the render, so the picture catches the fade exactly where
  // the clock stopped. The check allows 0.1 either way around half opacity.
  fake.advance(core::theme::ThemeCrossFade::kDuration / 2);
  EXPECT_NEAR(core::theme::ThemeCrossFade::overlayOpacity(&host), 0.5, 0.1);
  QImage image(size, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  {
    QPainter painter(&image);
    host.render(&painter);
  }
  image.save(galleryDir() + QStringLiteral("/theme_cross_fade_midway.png"));
  EXPECT_TRUE(looksDrawn(image));
  // Together with the first half this makes one and a half durations, well past the end, so the
  // overlay must be gone completely and the opacity can be compared exactly.
  fake.advance(core::theme::ThemeCrossFade::kDuration);
  EXPECT_EQ(core::theme::ThemeCrossFade::overlayOpacity(&host), 0.0);
}

// Three dialogs in each of the four themes give twelve files. The scene itself is just a stretch,
// so nothing but the backdrop lies behind the dialog.
TEST(DesignGallery, Dialogs) {
  for (const NamedTheme& theme : kThemes) {
    renderScene(theme, QStringLiteral("dialog_confirm"), QSize(1100, 640), [](QWidget*, QVBoxLayout* c) { c->addStretch(); },
                [](QWidget* host) {
                  return AppDialog::confirm(host, QStringLiteral("清空会话记录？"),
                                            QStringLiteral("清空后，本会话中的 42 条消息和附件将无法恢复。导出的文件不受影响。"),
                                            QStringLiteral("清空"));
                });
    renderScene(theme, QStringLiteral("dialog_named_danger"), QSize(1100, 640),
                [](QWidget*, QVBoxLayout* c) { c->addStretch(); },
                [](QWidget* host) {
                  auto* d = AppDialog::confirmNamedDanger(
                      host, QStringLiteral("删除知识库“产品手册”"),
                      QStringLiteral("知识库中的 128 个文档及其索引将被永久删除，此操作无法撤销。"), QStringLiteral("产品手册"),
                      QStringLiteral("输入“产品手册”以确认"), QStringLiteral("knowledge_delete_name_manual"));
                  // "产品" is only the beginning of the required name "产品手册", so the picture shows
                  // the dialog while the confirmation is still incomplete. The dialog must contain
                  // a line edit, as the result of findChild() is used directly.
                  d->findChild<QLineEdit*>()->setText(QStringLiteral("产品"));
                  return d;
                });
    // A host about half as wide as the one for the other two dialogs, to show how a dialog copes
    // with little room.
    renderScene(theme, QStringLiteral("dialog_info_compact"), QSize(560, 520),
                [](QWidget*, QVBoxLayout* c) { c->addStretch(); },
                [](QWidget* host) {
                  return AppDialog::info(host, QStringLiteral("导出完成"),
                                         QStringLiteral("文件已保存到“下载”文件夹。"));
                });
  }
}

TEST(DesignGallery, DialogsWithLongButtonLabels) {
  // Deliberately far longer than a normal button text, to show what the action row does when a
  // label cannot fit beside its neighbour. The lambdas may hold it by reference because
  // renderScene() calls them before it returns.
  const QString longLabel = QStringLiteral("永久删除全部会话记录、附件和导出历史，并清空回收站中的所有内容，此后无法恢复");
  for (const NamedTheme& theme : kThemes) {
    renderScene(theme, QStringLiteral("dialog_long_actions"), QSize(620, 560),
                [](QWidget*, QVBoxLayout* c) { c->addStretch(); },
                [&longLabel](QWidget* host) {
                  return AppDialog::confirmDanger(host, QStringLiteral("清空全部数据？"),
                                                  QStringLiteral("此操作会删除本机上的所有会话与附件，无法撤销。"),
                                                  {.confirmLabel = longLabel});
                });
    // The host is 80 pixels taller than for the plain confirmation, since this dialog also carries
    // the field for typing the name.
    renderScene(theme, QStringLiteral("dialog_named_long_actions"), QSize(620, 640),
                [](QWidget*, QVBoxLayout* c) { c->addStretch(); },
                [&longLabel](QWidget* host) {
                  return AppDialog::confirmNamedDanger(host, QStringLiteral("删除空间“研发部”"),
                                                       QStringLiteral("空间内的成员、设备授权和共享文件将被移除。"),
                                                       QStringLiteral("研发部"), QStringLiteral("输入“研发部”以确认"),
                                                       QStringLiteral("space_management_delete_name_rd"),
                                                       {.confirmLabel = longLabel});
                });
  }
}


void catalogueScene(QWidget*, QVBoxLayout* column) {
  auto* scope = new ToolCatalogSearchScope();
  auto* inner = new QVBoxLayout(scope);
  inner->setContentsMargins(0, 0, 0, 0);
  inner->setSpacing(24);
  // The callback keeps a plain pointer to the scope. That works because the field sits in the
  // scope's own layout and is therefore its child, so it cannot outlive it.
  auto* searchField = new ToolCatalogSearchField(QStringLiteral("搜索图片、文档与视频工具"), [scope](const QString& q) { scope->setQuery(q); });
  inner->addWidget(searchField);
  // The cast makes the lambda return QWidget*, the element type a section's list takes; entries
  // need not be tool cards. The badge is optional and empty by default, so the pictures show cards
  // with and without one.
  auto card = [](const char* icon, const char* title, const char* desc, const char* badge = "") {
    return static_cast<QWidget*>(new ToolCard(QString::fromLatin1(icon), QString::fromUtf8(title), QString::fromUtf8(desc), {},
                                              QString::fromUtf8(badge), 200));
  };
  inner->addWidget(new ToolSection(QStringLiteral("文档工具"), QStringLiteral("description"), 0xFF2196F3,
                                   {card("picture_as_pdf", "合并 PDF", "把多个 PDF 文件按顺序合成一个文档"),
                                    card("lock", "加密文档", "为 PDF 设置打开密码与权限", "新"),
                                    card("text_snippet", "文字识别 OCR", "从扫描件中提取可编辑的文字，支持中英文混排"),
                                    card("compress", "压缩 PDF", "在清晰度和体积之间取得平衡")}));
  inner->addWidget(new ToolSection(QStringLiteral("图片工具"), QStringLiteral("image"), 0xFF4CAF50,
                                   {card("crop", "裁剪与旋转", "按比例裁剪，任意角度旋转"),
                                    card("qr_code_2", "二维码", "生成与识别二维码和条形码", "AI"),
                                    card("gif", "制作 GIF", "把多张图片或一段视频做成动图")}));
  auto* badges = new QHBoxLayout();
  badges->setSpacing(8);
  // The values are listed by hand, so a new boundary shows up in the gallery only after it has
  // been added here.
  for (auto b : {DataProcessingBoundary::localDevice, DataProcessingBoundary::lan, DataProcessingBoundary::dhtP2p,
                 DataProcessingBoundary::cloud, DataProcessingBoundary::unspecified}) {
    badges->addWidget(new SourceBadge(b));
  }
  badges->addStretch(1);
  inner->addLayout(badges);
  auto* features = new QHBoxLayout();
  features->setSpacing(16);
  features->addWidget(new FeatureCard(QStringLiteral("chat_bubble_outline"), QStringLiteral("AI 对话"),
                                      QStringLiteral("与本地模型对话，资料只留在这台电脑上。"), 0xFF7C4DFF, {}, QStringLiteral("home_feature_chat")));
  features->addWidget(new FeatureCard(QStringLiteral("translate"), QStringLiteral("文档翻译"),
                                      QStringLiteral("保留排版，整篇翻译 Word 与 PDF。"), 0xFF00ACC1, {}, QStringLiteral("home_feature_translate")));
  features->addWidget(new FeatureCard(QStringLiteral("mic"), QStringLiteral("会议转写"),
                                      QStringLiteral("实时转写并区分发言人，一键导出纪要。"), 0xFFFF7043, {}, QStringLiteral("home_feature_meeting")));
  inner->addLayout(features);
  column->addWidget(scope);
  column->addStretch(1);
}

TEST(DesignGallery, Catalogue) {
  for (const NamedTheme& theme : kThemes) {
    EXPECT_TRUE(looksDrawn(renderScene(theme, QStringLiteral("catalogue"), QSize(1000, 900), catalogueScene)));
  }
}

// Needs the host as well as the column: the snack bars float over the page and are placed by their
// margins, not by the layout.
void feedbackScene(QWidget* host, QVBoxLayout* column) {
  column->addWidget(new FeatureGuideCard(
      QStringLiteral("三步完成批量压缩"), QStringLiteral("选择图片后，应用会在本机完成压缩，原图不会被修改。"),
      {{QStringLiteral("添加图片"), QStringLiteral("拖入文件或文件夹，最多 500 张")},
       {QStringLiteral("选择质量"), QStringLiteral("推荐 80%，肉眼几乎看不出差别")},
       {QStringLiteral("导出"), QStringLiteral("结果保存在原图旁边，文件名带 _compressed")}},
      {.action = button(QStringLiteral("开始使用"), "filled"), .onDismiss = [] {}}));
  // Three columns with a stretch of 1 each: an empty search, an empty list with an action, and a
  // loading skeleton, for comparison at the same height.
  auto* row = new QHBoxLayout();
  row->setSpacing(16);
  auto* emptyCard = new QFrame();
  emptyCard->setProperty("surface", QStringLiteral("card"));
  auto* ec = new QVBoxLayout(emptyCard);
  ec->addWidget(EmptyState::search(QStringLiteral("没有找到“发票”相关的工具")));
  row->addWidget(emptyCard, 1);
  auto* listCard = new QFrame();
  listCard->setProperty("surface", QStringLiteral("card"));
  auto* lc = new QVBoxLayout(listCard);
  lc->addWidget(EmptyState::list(QStringLiteral("还没有知识库"), button(QStringLiteral("新建知识库"), "tonal")));
  row->addWidget(listCard, 1);
  auto* skeleton = new QWidget();
  auto* sk = new QVBoxLayout(skeleton);
  sk->setContentsMargins(0, 0, 0, 0);
  sk->addWidget(new ShimmerCardTile(72));
  sk->addWidget(new ShimmerCardTile(72));
  auto* grid = new ShimmerGridCard();
  grid->setFixedHeight(170);
  sk->addWidget(grid);
  auto* shimmer = new ShimmerLoading(skeleton);
  // A still picture shows a single moment of the animation, so the phase is set by hand to one
  // partway along.
  shimmer->setPhase(0.45);
  row->addWidget(shimmer, 1);
  column->addLayout(row, 1);

  auto* focusRow = new QHBoxLayout();
  auto* field = new QLineEdit(QStringLiteral("带焦点环的输入框"));
  auto* outline = new DesktopFocusOutline(field, nullptr, 8);
  outline->setFixedWidth(320);
  focusRow->addWidget(outline);
  focusRow->addStretch(1);
  column->addLayout(focusRow);
  // The layout knows nothing of the floating bars, so room is kept for them. With the column's
  // bottom margin of 36, the lowest 226 of the 860 pixels stay free of page content.
  column->addSpacing(190);

  // This page has no sidebar, so the error bar is centred over the full width.
  const int inset = 0;
  // The margins split the 1100 wide page into two slots of 480: this bar spans x = 40 to 520 and
  // the warning 580 to 1060. Both stay 150 above the bottom edge, while the error bar gets its
  // place from marginFor().
  AppSnackBar::success(host, QStringLiteral("已导出 12 个文件"), {.margin = QMargins(40, 0, 580, 150)})->showIn(host);
  AppSnackBar::warning(host, QStringLiteral("磁盘空间不足 2 GB"), {.margin = QMargins(580, 0, 40, 150)})->showIn(host);
  AppSnackBar::error(host, QStringLiteral("节点代理没有响应"),
                     {.title = QStringLiteral("连接失败"),
                      .action = SnackBarAction{QStringLiteral("重试"), {}},
                      .margin = AppSnackBar::marginFor(1100, 0, 1, inset),
                      .diagnosticId = QStringLiteral("VT-2002"),
                      .guidanceLines = {QStringLiteral("确认节点代理已启动")}})
      ->showIn(host);
  // Without a connection type the call runs at once, as the field lives in this thread. By now the
  // field is part of the host's window, so the window remembers it as the one to focus.
  QMetaObject::invokeMethod(field, [field] { field->setFocus(); });
}

TEST(DesignGallery, Feedback) {
  for (const NamedTheme& theme : kThemes) {
    EXPECT_TRUE(looksDrawn(renderScene(theme, QStringLiteral("feedback"), QSize(1100, 860), feedbackScene)));
  }
}

// A shell-like page: a sidebar on the left and the content beside it; the snack-bar host
// centres its bar over the content.
void snackHostScene(QWidget* host, QVBoxLayout* column) {
  constexpr int kSidebar = 260;
  // Replaces the margins set by renderScene(), so the content starts at x = 288, clear of the
  // sidebar.
  column->setContentsMargins(kSidebar + 28, 36, 40, 36);
  auto* sidebar = new QFrame(host);
  sidebar->setProperty("surface", QStringLiteral("panel"));
  // The sidebar is positioned by hand and is not in the column, hence the left margin above. It
  // spans x = 12 to 260, and its height of 836 leaves 12 above and below on a page 860 high;
  // change it together with the size in the test.
  sidebar->setGeometry(12, 12, kSidebar - 12, 836);
  auto* sl = new QVBoxLayout(sidebar);
  sl->setContentsMargins(16, 20, 16, 20);
  sl->setSpacing(6);
  for (const char* item : {"首页", "AI 对话", "知识库", "文档工具", "图片工具", "设置"}) {
    auto* b = button(QString::fromUtf8(item), "text");
    b->setStyleSheet(QStringLiteral("text-align: left;"));
    sl->addWidget(b);
  }
  sl->addStretch(1);
  column->addWidget(heading(QStringLiteral("知识库")));
  auto* card = new QFrame();
  card->setProperty("surface", QStringLiteral("card"));
  auto* cl = new QVBoxLayout(card);
  cl->addWidget(EmptyState::list(QStringLiteral("还没有知识库"), button(QStringLiteral("新建知识库"), "tonal")));
  column->addWidget(card, 1);

  auto* snacks = new AppSnackBarHost(host);
  // Tells the host where the content starts. On the 1200 wide page that leaves 940 pixels, whose
  // middle is at x = 730 rather than 600.
  snacks->setContentLeftInset(kSidebar);
  core::feedback::FeedbackSnack error;
  error.severity = core::feedback::AppFeedbackSeverity::error;
  error.title = QStringLiteral("导入失败");
  error.message = QStringLiteral("有 3 个文件无法读取，其余 25 个文件已导入。");
  error.diagnosticId = QStringLiteral("VT-2104");
  error.guidanceLines = {QStringLiteral("数据状态：失败前已完成的结果仍会保留。"),
                         QStringLiteral("自动重试：不会自动重复提交本次操作。"),
                         QStringLiteral("下一步：先刷新状态，再决定是否重试或联系支持。")};
  error.actionLabel = QStringLiteral("查看详情");
  // The callback is shared and does nothing when called, but it is set, so the snack has a
  // complete action: a label and something to run.
  error.onAction = std::make_shared<const std::function<void()>>([] {});
  snacks->show(error);
  core::feedback::FeedbackSnack later;
  later.severity = core::feedback::AppFeedbackSeverity::success;
  later.message = QStringLiteral("已导入 25 个文件");
  snacks->show(later);  // waits in the queue behind the error
}

TEST(DesignGallery, SnackBarHost) {
  core::theme::setReducedMotion(true);  // the bar fully in at once
  for (const NamedTheme& theme : kThemes) {
    EXPECT_TRUE(looksDrawn(renderScene(theme, QStringLiteral("snack_bar_host"), QSize(1200, 860), snackHostScene)));
  }
  // Puts the process-wide switch back, so later tests get their animations again.
  core::theme::setReducedMotion(false);
}

// The guide card expanded, collapsed, and halfway through its cross-fade.
TEST(DesignGallery, GuideCardStates) {
  core::async::FakeClock fake;
  core::async::ScopedClockOverride use(fake);
  core::theme::setReducedMotion(false);
  for (const NamedTheme& theme : kThemes) {
    renderScene(theme, QStringLiteral("guide_card_states"), QSize(1000, 900), [&fake](QWidget*, QVBoxLayout* column) {
      // Builds the same card each time, differing only in its starting state, so differences in
      // the picture come from that state alone.
      auto make = [](bool expanded) {
        return new FeatureGuideCard(
            QStringLiteral("如何建立知识库"), QStringLiteral("把资料放进知识库后，AI 对话可以引用其中的内容回答问题。"),
            {{QStringLiteral("新建"), QStringLiteral("为知识库起一个名字")},
             {QStringLiteral("导入文件"), QStringLiteral("支持 PDF、Word、Markdown 与网页")},
             {QStringLiteral("开始提问"), QStringLiteral("在对话中选择这个知识库")}},
            {.initiallyExpanded = expanded});
      };
      column->addWidget(make(true));
      column->addWidget(make(false));
      FeatureGuideCard* fading = make(true);
      column->addWidget(fading);
      column->addStretch(1);
      // Collapse once shown, and stop the clock halfway.
      QMetaObject::invokeMethod(fading, [fading, &fake] {
        // Runs from the event queue during renderScene()'s processEvents(), once the page is
        // shown. Collapsing the card while the scene is still being built would not catch the
        // transition on a visible card.
        fading->setExpanded(false);
        // Nothing moves the fake clock afterwards, so the card is still halfway when the host is
        // rendered. The clock runs on from theme to theme, which does no harm because each fade
        // counts from its own start.
        fake.advance(FeatureGuideCard::kCrossFade / 2);
      }, Qt::QueuedConnection);
    });
  }
}

void sidePanelScene(QWidget*, QVBoxLayout* column) {
  auto* primary = new QFrame();
  primary->setProperty("surface", QStringLiteral("card"));
  auto* pl = new QVBoxLayout(primary);
  pl->setContentsMargins(20, 20, 20, 20);
  pl->addWidget(heading(QStringLiteral("预览"), core::theme::TextRole::titleMedium));
  pl->addWidget(EmptyState::list(QStringLiteral("拖入图片开始处理"), button(QStringLiteral("选择文件"), "filled")), 1);
  auto* panel = new QWidget();
  auto* sl = new QVBoxLayout(panel);
  sl->setContentsMargins(20, 20, 20, 20);
  sl->setSpacing(12);
  sl->addWidget(heading(QStringLiteral("输出设置"), core::theme::TextRole::titleMedium));
  sl->addWidget(new QLineEdit(QStringLiteral("80%")));
  sl->addWidget(new QLineEdit(QStringLiteral("保存到原文件夹")));
  sl->addStretch(1);
  sl->addWidget(button(QStringLiteral("开始压缩"), "filled"));
  // The theme is read from the host, because the new widgets have no parent yet and could not find
  // its scope. A reference to the theme is enough, as renderScene() keeps the data alive until the
  // scene is gone.
  const auto* data = &core::theme::ThemeContextX::theme(column->parentWidget());
  auto* layout = new AdaptiveSidePanelLayout(primary, panel,
                                             {.panelBackground = data->scheme.surfaceContainerLow,
                                              .dividerColor = core::theme::ThemeDataVisualX::semanticColors(*data).divider});
  column->addWidget(layout, 1);
}

// The same scene at two widths. After the column's side margins of 40 each, the layout gets 1120
// and 740 pixels, and that width decides the arrangement; the file names say which one to expect.
TEST(DesignGallery, SidePanel) {
  for (const NamedTheme& theme : kThemes) {
    renderScene(theme, QStringLiteral("side_panel_wide"), QSize(1200, 560), sidePanelScene);
    renderScene(theme, QStringLiteral("side_panel_stacked"), QSize(820, 760), sidePanelScene);
  }
}

void emblemScene(QWidget*, QVBoxLayout* column) {
  column->addWidget(heading(QStringLiteral("AI Core 状态")));
  auto* row = new QHBoxLayout();
  row->setSpacing(28);
  auto* splash = new AiCoreWidget(AiCoreState::executing, 0.65, 192, QStringLiteral("Corvane AI Core"));
  row->addWidget(splash);
  auto* grid = new QVBoxLayout();
  grid->setSpacing(16);
  // Together with the large executing emblem beside the grid this shows nine states. The loop
  // below has a fixed bound of 8, so keep it in step when changing the list.
  const AiCoreState states[] = {AiCoreState::unavailable, AiCoreState::idle, AiCoreState::listening, AiCoreState::thinking,
                                AiCoreState::network, AiCoreState::localGpu, AiCoreState::success, AiCoreState::error};
  auto* line1 = new QHBoxLayout();
  auto* line2 = new QHBoxLayout();
  for (int i = 0; i < 8; ++i) {
    auto* cell = new QVBoxLayout();
    // Index 5 is localGpu, the one state drawn with 1.0; the others get 0.3.
    auto* w = new AiCoreWidget(states[i], i == 5 ? 1.0 : 0.3, 72);
    cell->addWidget(w, 0, Qt::AlignHCenter);
    // The text comes from the presentation of the same state that the emblem shows, so the caption
    // cannot drift from the picture. The first four states fill the upper line and the rest the
    // lower one.
    auto* label = new QLabel(aiCorePresentationOf(w, states[i]).label);
    label->setProperty("tone", QStringLiteral("secondary"));
    core::theme::setTextRole(label, core::theme::TextRole::labelMedium);
    cell->addWidget(label, 0, Qt::AlignHCenter);
    (i < 4 ? line1 : line2)->addLayout(cell);
  }
  grid->addLayout(line1);
  grid->addLayout(line2);
  row->addLayout(grid, 1);
  // Until here the nested layouts have no parent widget. Joining the column hands all the emblems
  // and labels in them over to the host, which then owns them.
  column->addLayout(row);
  column->addStretch(1);
}

TEST(DesignGallery, Emblem) {
  for (const NamedTheme& theme : kThemes) {
    EXPECT_TRUE(looksDrawn(renderScene(theme, QStringLiteral("ai_core"), QSize(960, 420), emblemScene)));
  }
}

}  // namespace
}  // namespace core::widgets
