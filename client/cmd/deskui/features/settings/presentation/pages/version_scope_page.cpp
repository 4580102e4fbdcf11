/*
 * Builds the settings page that tells the user what this version can do, where data is processed
 * and which local folders hold it. The constructor creates the cards once, mostly without text;
 * along the way the helpers record labels in bindings_, path fields in paths_ and chip rows in
 * chipLayouts_. updatePage then walks those lists to fill in translations, the experimental
 * switch, the folder paths and the backup card's enabled state. bodyWidthChanged uses the recorded
 * rows to switch between side-by-side and stacked layouts. Flipping the switch goes through
 * setExperimentalFeatures, which saves asynchronously and warns if the value was not stored.
 */
#include "features/settings/presentation/pages/version_scope_page.h"

#include "core/debug/mcp_debug_keys.h"
#include "core/layout/app_layout_constraints.h"
#include "core/theme/app_style.h"
#include "core/theme/material_icons.h"
#include "core/theme/spacing.h"
#include "core/theme/theme_context.h"
#include "core/widgets/plain_text.h"
#include "features/settings/domain/developer_settings.h"
#include "features/settings/presentation/pages/profile_backup_card.h"
#include "features/settings/presentation/settings_text.h"
#include "features/settings/presentation/widgets/settings_dialog_parts.h"
#include "features/settings/presentation/widgets/settings_section_builder.h"
#include "features/storage_setup/domain/profile_storage_providers.h"
#include "features/storage_setup/domain/storage_setup_readiness_providers.h"

#include <QBoxLayout>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>

using core::theme::Insets;
using core::theme::Spacing;

namespace features::settings {

namespace {

namespace ss = features::storage_setup;
using core::theme::ThemeContextX;
using core::theme::toQColor;

// The glyph is drawn solely inside the theme callback, because its colour comes from the current
// scheme's primary. The name and size are captured by value, so the callback can redraw long after
// this function has returned.
QLabel* icon(QWidget* parent, const QString& name, int size) {
  auto* label = new QLabel(parent);
  core::theme::onThemeChange(label, [label, name, size] {
    core::theme::MaterialIcons::setOn(label, name, size, toQColor(ThemeContextX::scheme(label).primary));
  });
  return label;
}

// Creates a word-wrapping label without text; callers pass it to bound so that updatePage fills
// it. A null tone leaves the "tone" property unset, which is different from setting it to an empty
// string.
QLabel* wrapped(QWidget* parent, core::theme::TextRole role, const char* tone = nullptr) {
  auto* label = new QLabel(parent);
  label->setWordWrap(true);
  core::theme::setTextRole(label, role);
  if (tone != nullptr) {
    label->setProperty("tone", QString::fromLatin1(tone));
  }
  return label;
}

// Stacks the items in a new holder with a divider between neighbours, so three items get two
// dividers and a single item gets none. The items arrive as children of the card, and adding them
// to this layout makes the holder their parent.
QWidget* withDividers(QWidget* parent, const QList<QWidget*>& items) {
  auto* holder = new QWidget(parent);
  auto* column = new QVBoxLayout(holder);
  column->setContentsMargins(Insets::none);
  column->setSpacing(Spacing::md);
  for (int i = 0; i < items.size(); ++i) {
    if (i > 0) {
      column->addWidget(makeDivider(holder));
    }
    column->addWidget(items[i]);
  }
  return holder;
}

}  // namespace

// Turns a missing, empty or blank path into nullopt, so that callers have a single "nothing to
// show" case to handle. Otherwise the trimmed text is returned: " /data " becomes "/data".
std::optional<QString> scopePathLabel(const std::optional<QString>& path) {
  if (!path || path->trimmed().isEmpty()) {
    return std::nullopt;
  }
  return path->trimmed();
}

// List order is priority order. Blank entries are skipped just like absent ones, so {nullopt, "
// ", " /a "} gives "/a", and a list with no usable text gives nullopt.
std::optional<QString> firstNonEmpty(const QList<std::optional<QString>>& texts) {
  for (const auto& text : texts) {
    if (text && !text->trimmed().isEmpty()) {
      return text->trimmed();
    }
  }
  return std::nullopt;
}

// The setup calls run in display order, since each one appends its card to the body. They must all
// finish before updatePage runs, because that method uses master_, mcpChip_ and backup_ without
// null checks.
VersionScopeAndDataPage::VersionScopeAndDataPage(core::config::AppFlavor flavor, std::optional<QString> appDataDir,
                                                 std::optional<QString> nodeAgentDir, QWidget* parent)
    : SettingsPageFrame(1040, parent), flavor_(flavor), appDataDir_(std::move(appDataDir)),
      nodeAgentDir_(std::move(nodeAgentDir)) {
  setObjectName(QStringLiteral("version_scope_page"));
  body()->setSpacing(Spacing::xl);
  body()->setContentsMargins(Spacing::none, Spacing::xs, Spacing::none, Spacing::xxxl);
  setupVariantCard();
  setupCapabilityCards();
  setupProcessingCard();
  setupExperimentalCard();
  setupLimitsCard();
  setupDataCard();
  backup_ = new ProfileBackupCard(systemBackupFolderPicker(), bodyWidget());
  body()->addWidget(backup_);
  // The trailing stretch absorbs spare height, so the cards stay packed at the top when the window
  // is taller than the content.
  body()->addStretch(1);
}

// Registers a label for translation and hands it back, so the call can be nested inside addWidget.
// The label has no text until updatePage runs. The entry is never removed, so a bound label must
// live as long as the page.
QLabel* VersionScopeAndDataPage::bound(QLabel* label, const char* key, const char* fallback) {
  bindings_.push_back({label, key, fallback});
  return label;
}

// Builds a titled card and returns its column through content, which must not be null. Item 0 of
// that column is the header row, with the icon at index 0 and the title at index 1;
// setupVariantCard depends on these positions. The caller still has to add the card to a layout.
QWidget* VersionScopeAndDataPage::scopeCard(const char* key, const QString& iconName, const char* titleKey,
                                            const char* titleFallback, QBoxLayout** content) {
  auto* card = new QFrame(bodyWidget());
  card->setObjectName(QString::fromLatin1(key));
  core::theme::setVariant(card, "surface", "card");
  auto* column = new QVBoxLayout(card);
  column->setContentsMargins(Insets::all(Spacing::xlPlus));
  column->setSpacing(Spacing::lg);
  auto* header = new QHBoxLayout;
  header->setSpacing(Spacing::mdPlus);
  header->addWidget(icon(card, iconName, 22));
  // The stretch factor gives the title the free width, so a widget appended to the header later,
  // such as the version chip, ends up at the right edge.
  header->addWidget(bound(wrapped(card, core::theme::TextRole::titleMedium), titleKey, titleFallback), 1);
  column->addLayout(header);
  *content = column;
  return card;
}

QWidget* VersionScopeAndDataPage::scopeLine(QWidget* parent, const QString& iconName, const char* key, const char* fallback) {
  auto* line = new QWidget(parent);
  auto* row = new QHBoxLayout(line);
  row->setContentsMargins(Insets::none);
  row->setSpacing(Spacing::md);
  // Top alignment keeps the icon beside the first line of text when the label wraps over several
  // lines.
  row->addWidget(icon(line, iconName, 16), 0, Qt::AlignTop);
  row->addWidget(bound(wrapped(line, core::theme::TextRole::bodyMedium), key, fallback), 1);
  return line;
}

// Both notices on the page share this object name, so a lookup by name cannot tell them apart.
// Their colours are still independent, because each panel sets its own style sheet.
QWidget* VersionScopeAndDataPage::noticePanel(QWidget* parent, const char* key, const char* fallback) {
  auto* panel = new QFrame(parent);
  panel->setObjectName(QStringLiteral("version_scope_notice"));
  auto* row = new QHBoxLayout(panel);
  row->setContentsMargins(Insets::symmetric(Spacing::lg, Spacing::mdPlus));
  row->setSpacing(Spacing::mdPlus);
  auto* warning = new QLabel(panel);
  auto* text = bound(wrapped(panel, core::theme::TextRole::bodyMedium), key, fallback);
  core::theme::onThemeChange(panel, [panel, warning, text] {
    const auto& scheme = ThemeContextX::scheme(panel);
    // The selector needs the object name: QLabel derives from QFrame, so a plain QFrame rule would
    // also give the labels inside the panel the background and rounded corners.
    panel->setStyleSheet(QStringLiteral("QFrame#version_scope_notice{background:%1;border-radius:8px;}")
                             .arg(core::theme::cssColor(scheme.secondaryContainer)));
    text->setStyleSheet(QStringLiteral("QLabel{color:%1;}").arg(core::theme::cssColor(scheme.onSecondaryContainer)));
    core::theme::MaterialIcons::setOn(warning, QStringLiteral("warning_amber"), 18, toQColor(scheme.onSecondaryContainer));
  });
  row->addWidget(warning, 0, Qt::AlignTop);
  row->addWidget(text, 1);
  return panel;
}

// Builds a row with icon and title on one side and a state chip on the other. Extra lines go into
// the inner text column, which callers fetch from the "texts" property. With a null chipKey the
// chip is not bound and stays empty, so the caller must take it through chipOut and set its text
// itself, as is done for the MCP tile.
QWidget* VersionScopeAndDataPage::stateTile(QWidget* parent, const char* key, const QString& iconName, const char* titleKey,
                                            const char* titleFallback, const char* chipKey, const char* chipFallback,
                                            QLabel** chipOut) {
  auto* tile = new QWidget(parent);
  tile->setObjectName(QString::fromLatin1(key));
  auto* row = new QBoxLayout(QBoxLayout::LeftToRight, tile);
  row->setContentsMargins(Insets::symmetric(Spacing::none, Spacing::xs));
  row->setSpacing(Spacing::lg);
  auto* main = new QHBoxLayout;
  main->setSpacing(Spacing::lg);
  main->addWidget(icon(tile, iconName, 22), 0, Qt::AlignTop);
  auto* texts = new QVBoxLayout;
  texts->setSpacing(Spacing::xs);
  texts->addWidget(bound(wrapped(tile, core::theme::TextRole::titleSmall), titleKey, titleFallback));
  // The layout pointer travels as void*, which discards its type. Readers must cast back to
  // exactly QVBoxLayout*, the type stored here; if this layout's type changes, the casts in
  // setupProcessingCard and setupExperimentalCard have to change with it.
  tile->setProperty("texts", QVariant::fromValue(static_cast<void*>(texts)));
  main->addLayout(texts, 1);
  row->addLayout(main, 1);
  auto* chip = new QLabel(tile);
  core::theme::setVariant(chip, "variant", "chip");
  // The chip's name is derived from the tile's: "version_scope_mcp_notice" gives
  // "version_scope_mcp_notice_state".
  chip->setObjectName(QString::fromLatin1(key) + QStringLiteral("_state"));
  if (chipKey != nullptr) {
    bound(chip, chipKey, chipFallback);
  }
  // With an alignment set, the chip keeps its own size instead of filling its cell. This matters
  // most once the row is stacked, where it would otherwise span the whole width.
  row->addWidget(chip, 0, Qt::AlignTop | Qt::AlignLeft);
  // bodyWidthChanged turns the rows recorded here. Only the outer row is kept, so the icon and
  // text remain side by side even when the chip moves below them.
  chipLayouts_.push_back(row);
  if (chipOut != nullptr) {
    *chipOut = chip;
  }
  return tile;
}

// Builds a title, a description and a field for one folder. The key has two uses: it names the
// widget, with "_value" added for the field, and it is the lookup key for updatePage and
// shownPath.
QWidget* VersionScopeAndDataPage::pathTile(QWidget* parent, const char* key, const char* titleKey, const char* titleFallback,
                                           const char* descKey, const char* descFallback) {
  auto* tile = new QWidget(parent);
  tile->setObjectName(QString::fromLatin1(key));
  auto* column = new QVBoxLayout(tile);
  column->setContentsMargins(Insets::symmetric(Spacing::none, Spacing::xs));
  column->setSpacing(Spacing::xs);
  auto* title = bound(wrapped(tile, core::theme::TextRole::titleSmall), titleKey, titleFallback);
  column->addWidget(title);
  column->addWidget(bound(wrapped(tile, core::theme::TextRole::bodySmall, "variant"), descKey, descFallback));
  auto* path = new QLineEdit(tile);
  path->setObjectName(QString::fromLatin1(key) + QStringLiteral("_value"));
  // A read-only line edit still lets the user select and copy the path, as the card's description
  // promises, while blocking edits.
  path->setReadOnly(true);
  path->setFrame(false);
  core::theme::onThemeChange(path, [path] {
    path->setStyleSheet(QStringLiteral("QLineEdit{background:%1;border:none;border-radius:8px;padding:8px 10px;}")
                            .arg(core::theme::cssColor(ThemeContextX::scheme(path).surfaceContainerHighest)));
  });
  column->addSpacing(4);
  column->addWidget(path);
  // Tiles are matched by this string alone. A key misspelt in updatePage raises no error; the
  // field simply stays empty.
  paths_.emplace_back(QString::fromLatin1(key), path);
  return tile;
}

void VersionScopeAndDataPage::setupVariantCard() {
  QBoxLayout* content = nullptr;
  auto* card = scopeCard("version_scope_variant_card", QStringLiteral("hub"), "settings.scope.variant.label", "版本", &content);
  // Relies on the order in which scopeCard fills the column: item 0 is the header layout and the
  // header's item 1 is the title label. Adding anything before either of them in scopeCard would
  // make this code pick up the wrong item.
  auto* header = static_cast<QBoxLayout*>(content->itemAt(0)->layout());
  core::theme::setTextRole(header->itemAt(1)->widget(), core::theme::TextRole::titleLarge);
  auto* chip = new QLabel(card);
  core::theme::setVariant(chip, "variant", "chip");
  bound(chip, "settings.scope.variant.full", "完整版");
  header->addWidget(chip);
  content->addWidget(bound(wrapped(card, core::theme::TextRole::bodyLarge), "settings.scope.variant.full.desc",
                           "完整版包含全部本地能力：知识库、AI 工作台、本地插件、局域网共享与媒体工具。"));
  content->addWidget(bound(wrapped(card, core::theme::TextRole::bodyMedium, "muted"), "settings.scope.description",
                           "下面说明本版本包含哪些能力、数据在哪里处理，以及数据保存在本机的哪些目录。"));
  body()->addWidget(card);
}

// The two cards sit in one box layout, kept in pair_ so that bodyWidthChanged can flip it between
// a row and a column without rebuilding the cards.
void VersionScopeAndDataPage::setupCapabilityCards() {
  auto* pair = new QWidget(bodyWidget());
  pair_ = new QBoxLayout(QBoxLayout::LeftToRight, pair);
  pair_->setContentsMargins(Insets::none);
  pair_->setSpacing(Spacing::xl);
  QBoxLayout* coreContent = nullptr;
  auto* coreCard =
      scopeCard("version_scope_core_card", QStringLiteral("home_work"), "settings.scope.core.title", "核心能力", &coreContent);
  coreContent->addWidget(scopeLine(coreCard, QStringLiteral("check"), "settings.scope.core.full.local",
                            "文件整理、搜索、知识库和媒体工具全部在本机运行"));
  coreContent->addWidget(scopeLine(coreCard, QStringLiteral("check"), "settings.scope.core.full.ai",
                            "AI 工作台可以使用本地插件或你配置的模型服务"));
  coreContent->addWidget(scopeLine(coreCard, QStringLiteral("check"), "settings.scope.core.full.resilience",
                            "本地服务断开后会自动重连，已保存的数据不受影响"));
  // Side by side, both cards get the same height, but this one has three lines and the other four.
  // The stretch takes up the difference at the bottom, so the lines are not spread apart.
  coreContent->addStretch(1);
  QBoxLayout* remote = nullptr;
  auto* remoteCard = scopeCard("version_scope_remote_card", QStringLiteral("toll"), "settings.scope.remote.title", "远程能力", &remote);
  remote->addWidget(scopeLine(remoteCard, QStringLiteral("check"), "settings.scope.remote.full.local_free",
                              "本机处理不消耗点数"));
  remote->addWidget(scopeLine(remoteCard, QStringLiteral("check"), "settings.scope.remote.full.credits",
                              "使用云端能力时按用量扣除点数"));
  remote->addWidget(scopeLine(remoteCard, QStringLiteral("check"), "settings.scope.remote.full.zero",
                              "点数用完后本地能力照常可用"));
  remote->addWidget(scopeLine(remoteCard, QStringLiteral("check"), "settings.scope.remote.full.provider",
                              "自带模型服务密钥时由服务商直接计费"));
  remote->addStretch(1);
  // Equal stretch factors split the width evenly, whatever the length of the texts.
  pair_->addWidget(coreCard, 1);
  pair_->addWidget(remoteCard, 1);
  body()->addWidget(pair);
}

void VersionScopeAndDataPage::setupProcessingCard() {
  QBoxLayout* content = nullptr;
  auto* card = scopeCard("version_scope_processing_card", QStringLiteral("route"), "settings.scope.processing.title",
                         "数据在哪里处理", &content);
  content->addWidget(bound(wrapped(card, core::theme::TextRole::bodyMedium, "variant"), "settings.scope.processing.description",
                           "每项处理都标明它发生的位置。离开本机的处理只会在你授权后进行。"));
  struct Line {
    const char* key;
    const char* fallback;
  };
  struct Tile {
    const char* key;
    const char* icon;
    const char* titleKey;
    const char* title;
    const char* chipKey;
    const char* chip;
    std::vector<Line> lines;
  };
  // The table is local, yet its char pointers may be handed on to bound, because they point to
  // string literals that live as long as the program. Table order is display order, and a new
  // processing place needs just one more entry.
  const std::vector<Tile> tiles = {
      {"version_scope_processing_local", "laptop", "settings.scope.processing.local.title", "本机", "settings.scope.processing.local.state",
       "默认",
       {{"settings.scope.processing.local.full.primary", "文件解析、索引和本地插件推理都在本机完成"},
        {"settings.scope.processing.local.full.search", "搜索只读取本机的索引"}}},
      {"version_scope_processing_lan", "lan", "settings.scope.processing.lan.title", "局域网", "settings.scope.processing.lan.state.full",
       "可用",
       {{"settings.scope.processing.lan.transfer", "在局域网内的设备之间传输文件"},
        {"settings.scope.processing.lan.direct_search", "直接搜索局域网设备共享的知识库"},
        {"settings.scope.processing.lan.control", "每台设备的共享范围由它自己决定"}}},
      {"version_scope_processing_dht", "public", "settings.scope.processing.dht.title", "沃岚共享网络",
       "settings.scope.processing.dht.state.full", "按需",
       {{"settings.scope.processing.dht.transfer", "通过点对点网络与空间成员交换数据"},
        {"settings.scope.processing.dht.background", "后台同步只在空间策略允许时进行"},
        {"settings.scope.processing.dht.file", "传输的文件在两端之间加密"},
        {"settings.scope.processing.dht.relay", "无法直连时经中继转发，中继看不到内容"}}},
      {"version_scope_processing_cloud", "cloud", "settings.scope.processing.cloud.title", "云端", "settings.scope.processing.cloud.state.full",
       "需授权",
       {{"settings.scope.processing.cloud.transfer", "只有你选择的云端模型会收到对应的请求内容"},
        {"settings.scope.processing.cloud.proxy", "云端请求经本地服务代理，密钥不离开本机"}}},
  };
  QList<QWidget*> items;
  for (const auto& t : tiles) {
    auto* tile = stateTile(card, t.key, QString::fromLatin1(t.icon), t.titleKey, t.title, t.chipKey, t.chip);
    // Fetches the column that stateTile stored, so the detail lines appear directly under the
    // tile's title.
    auto* texts = static_cast<QVBoxLayout*>(tile->property("texts").value<void*>());
    for (const auto& line : t.lines) {
      texts->addWidget(scopeLine(tile, QStringLiteral("arrow_right"), line.key, line.fallback));
    }
    items << tile;
  }
  content->addWidget(withDividers(card, items));
  content->addWidget(noticePanel(card, "settings.scope.processing.authorization",
                                 "离开本机的处理（局域网、共享网络、云端）每次都需要你的授权，可以随时撤回。"));
  body()->addWidget(card);
}

// Puts the master switch above two state tiles. The shared network chip has a fixed bound text
// because the master switch does not govern it, while the MCP chip follows the switch and is
// written by updatePage.
void VersionScopeAndDataPage::setupExperimentalCard() {
  QBoxLayout* content = nullptr;
  auto* card = scopeCard("version_scope_experimental_card", QStringLiteral("science"), "settings.scope.experimental.title",
                         "实验功能", &content);
  master_ = new SettingsSwitchRow(card);
  core::debug::applyDebugKey(master_, QStringLiteral("version_scope_experimental_switch"));
  // Uses the same margins as stateTile, so the switch row lines up with the tiles below it.
  master_->layout()->setContentsMargins(Insets::symmetric(Spacing::none, Spacing::xs));
  auto* dht = stateTile(card, "version_scope_dht_notice", QStringLiteral("public"), "settings.scope.experimental.dht.title",
                        "共享网络", "settings.scope.experimental.dht.control", "由空间策略控制");
  static_cast<QVBoxLayout*>(dht->property("texts").value<void*>())
      ->addWidget(bound(wrapped(dht, core::theme::TextRole::bodyMedium, "variant"), "settings.scope.experimental.dht.desc",
                        "点对点网络功能是否可用由所在空间的策略决定，不受总开关影响。"));
  // The null chip key keeps this chip out of bindings_; otherwise the translation loop would
  // overwrite the state text at each update.
  auto* mcp = stateTile(card, "version_scope_mcp_notice", QStringLiteral("extension"), "settings.scope.experimental.mcp.title",
                        "MCP 市场", nullptr, nullptr, &mcpChip_);
  static_cast<QVBoxLayout*>(mcp->property("texts").value<void*>())
      ->addWidget(bound(wrapped(mcp, core::theme::TextRole::bodyMedium, "variant"), "settings.scope.experimental.mcp.desc",
                        "在 MCP 设置中显示市场页，可以安装社区提供的 MCP 服务。"));
  content->addWidget(withDividers(card, {master_, dht, mcp}));
  body()->addWidget(card);
}

// Everything here is fixed text that reaches the screen through bindings_, so a further limit
// needs one more scopeLine call and no change in updatePage.
void VersionScopeAndDataPage::setupLimitsCard() {
  QBoxLayout* content = nullptr;
  auto* card = scopeCard("version_scope_known_limits_card", QStringLiteral("info"), "settings.scope.limits.title", "已知限制", &content);
  content->addWidget(scopeLine(card, QStringLiteral("check"), "settings.scope.limits.experimental", "实验功能可能随时调整或移除"));
  content->addWidget(scopeLine(card, QStringLiteral("check"), "settings.scope.limits.market", "插件市场的条目由社区提供，安装前请核对来源"));
  content->addWidget(scopeLine(card, QStringLiteral("check"), "settings.scope.limits.enterprise", "企业管理与集中部署不在本版本范围内"));
  content->addWidget(scopeLine(card, QStringLiteral("check"), "settings.scope.limits.remote", "远程控制需要两端都保持在线"));
  body()->addWidget(card);
}

void VersionScopeAndDataPage::setupDataCard() {
  QBoxLayout* content = nullptr;
  auto* card = scopeCard("version_scope_data_card", QStringLiteral("folder"), "settings.scope.data.title", "数据目录", &content);
  content->addWidget(bound(wrapped(card, core::theme::TextRole::bodyMedium, "variant"), "settings.scope.data.description",
                           "数据保存在下面这些目录中。路径可以选中并复制。"));
  // Each key needs a matching show call in updatePage, or its field stays blank. The last tile is
  // different in kind: it displays a sentence about where tools save their output, not a folder.
  QList<QWidget*> tiles = {
      pathTile(card, "version_scope_app_data_path", "settings.scope.data.app_root", "应用数据目录", "settings.scope.data.app_root.desc",
               "客户端的偏好、日志和本地服务副本"),
      pathTile(card, "version_scope_metadata_path", "settings.scope.data.metadata_root", "启动配置目录",
               "settings.scope.data.metadata_root.desc", "本地服务的启动配置，始终位于系统应用目录中"),
      pathTile(card, "version_scope_storage_path", "settings.scope.data.storage_root", "数据存储目录",
               "settings.scope.data.storage_root.desc", "首次启动时选择的目录，保存知识库、索引和运行数据"),
      pathTile(card, "version_scope_profile_path", "settings.scope.data.profile_root", "个人数据目录",
               "settings.scope.data.profile_root.desc", "当前账号独有的数据"),
      pathTile(card, "version_scope_shared_path", "settings.scope.data.shared_root", "共享数据目录",
               "settings.scope.data.shared_root.desc", "本机所有账号共用的数据"),
      pathTile(card, "version_scope_model_path", "settings.scope.data.model_root", "模型目录", "settings.scope.data.model_root.desc",
               "本地 AI 插件下载的模型文件"),
      pathTile(card, "version_scope_output_path", "settings.scope.data.output_location", "输出文件位置",
               "settings.scope.data.output_location.desc", "工具生成的文件保存到哪里"),
  };
  content->addWidget(withDividers(card, tiles));
  content->addSpacing(4);
  content->addWidget(bound(wrapped(card, core::theme::TextRole::titleSmall), "settings.scope.data.categories.title", "数据分类"));
  content->addWidget(scopeLine(card, QStringLiteral("check"), "settings.scope.data.categories.metadata", "启动配置：很小，随系统应用目录保存"));
  content->addWidget(scopeLine(card, QStringLiteral("check"), "settings.scope.data.categories.profile", "个人数据：账号的知识库、证书和设置"));
  content->addWidget(scopeLine(card, QStringLiteral("check"), "settings.scope.data.categories.shared", "共享数据：模型和插件缓存"));
  content->addWidget(scopeLine(card, QStringLiteral("check"), "settings.scope.data.categories.output", "输出文件：由你选择保存位置"));
  content->addWidget(noticePanel(card, "settings.scope.data.backup_notice",
                                 "派生索引可以重建；请定期备份个人数据目录，或使用下方的个人数据备份。"));
  body()->addWidget(card);
}

// Returns exactly what the field displays, which may be the "unavailable" wording instead of a
// path. An unknown key gives an empty string, and so does a known one before updatePage has first
// run.
QString VersionScopeAndDataPage::shownPath(const QString& tileKey) const {
  for (const auto& [key, field] : paths_) {
    if (key == tileKey) {
      return field->text();
    }
  }
  return {};
}

// Applies two separate breakpoints: the card pair is judged on the full body width, the chip rows
// on the narrower width inside a card. At a body width of 640, for example, the chip rows are
// tested against 600.
void VersionScopeAndDataPage::bodyWidthChanged(int width) {
  if (pair_ != nullptr) {
    pair_->setDirection(core::layout::AppBoxConstraintsX::isMediumOrWider(width) ? QBoxLayout::LeftToRight
                                                                                : QBoxLayout::TopToBottom);
  }
  // The tiles sit inside a card: its padding comes off the width they get.
  const bool compact = core::layout::AppBoxConstraintsX::isCompact(width - 40);
  // Covers the tiles of both the processing card and the experimental card, since stateTile
  // records its rows in one shared list.
  for (auto* row : chipLayouts_) {
    row->setDirection(compact ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
  }
}

// Rewrites all variable content on each run instead of tracking what changed, so it can be called
// again at any time. It creates no widgets and relies on the constructor having built them.
void VersionScopeAndDataPage::updatePage() {
  const auto table = watch(core::i18n::effectiveI18nProvider);
  setPageTitle(settings::tr(table, "settings.scope.title", "版本范围与数据"));
  for (const auto& b : bindings_) {
    core::widgets::setPlainText(b.label, settings::tr(table, b.key, b.fallback));
  }
  // The reading combines the feature value with the state of its store, so a value that could not
  // be read is kept apart from one that is off. The switch and the MCP chip below share this
  // result and therefore cannot disagree.
  const auto reading =
      switchReading(watch(experimentalFeaturesProvider), watch(switchStoreProvider(kExperimentalFeaturesKey)));
  QPointer<VersionScopeAndDataPage> self(this);
  showReadSwitch(*master_, reading, settings::tr(table, "settings.scope.experimental.master", "实验功能总开关"),
                 settings::tr(table, "settings.scope.experimental.master.desc", "打开后，各处的实验功能入口会显示出来"),
                 settings::tr(table, "settings.developer.switch_unreadable", "无法读取当前设置，点按开关重新读取"),
                 [this](bool enabled) { setExperimentalFeatures(enabled); },
                 [self] {
                   // Retry handler for an unreadable setting: invalidating the provider discards
                   // its result so that it is read again. The page may be gone or detached from
                   // its scope by the time of the tap, hence both checks.
                   if (self && self->scope()) self->scope()->invalidate(experimentalFeaturesProvider);
                 });
  // On and unreadable have their own wording; any other reading is shown as off.
  mcpChip_->setText(reading == SwitchReading::on ? settings::tr(table, "settings.scope.experimental.state.on", "已开启")
                    : reading == SwitchReading::unreadable
                        ? settings::tr(table, "settings.scope.experimental.state.unknown", "状态未知")
                        : settings::tr(table, "settings.scope.experimental.state.off", "未开启"));

  // The last value each has, also while a reload runs or after one failed.
  const auto statusValue = watch(ss::storageSetupStatusProvider).valueOrNone();
  const auto configValue = watch(ss::profileStorageConfigProvider).valueOrNone();
  const std::optional<ss::StorageSetupStatus> status = statusValue;
  // The provider's value is itself optional. This flattens "nothing loaded yet" and "loaded, but
  // no configuration exists" into one nullopt, so the code below has a single absent case.
  const std::optional<ss::ProfileStorageConfig> config = configValue ? *configValue : std::nullopt;
  // Wraps the string so that both branches of the conditionals below have a common type; a QString
  // and std::nullopt have none.
  const auto opt = [](const QString& s) { return std::optional<QString>(s); };
  const QString unavailable = settings::tr(table, "settings.scope.data.path.unavailable", "暂不可用");
  // Writes a path to the field with the given key, trimmed, or the unavailable text if it is
  // missing or blank. The accessible name is set along with it, so assistive tools announce the
  // same text that is displayed.
  const auto show = [&](const char* key, const std::optional<QString>& path) {
    for (auto& [tileKey, field] : paths_) {
      if (tileKey == QLatin1String(key)) {
        const auto label = scopePathLabel(path);
        field->setText(label.value_or(unavailable));
        field->setAccessibleName(label.value_or(unavailable));
      }
    }
  };
  show("version_scope_app_data_path", appDataDir_);
  // The reported root takes priority, and the directory passed to the constructor fills in while
  // the status is absent or its root is blank.
  show("version_scope_metadata_path", firstNonEmpty({status ? opt(status->metadataRoot) : std::nullopt, nodeAgentDir_}));
  // The profile configuration wins over the setup status. With no configuration and a status root
  // of "/data", the tile shows "/data"; a blank configured root falls through in the same way.
  show("version_scope_storage_path", firstNonEmpty({config ? opt(config->storageRoot) : std::nullopt,
                                                    status ? opt(status->storageRoot) : std::nullopt}));
  // The profile and model folders are taken from the configuration alone, so without one both
  // tiles show the unavailable text.
  show("version_scope_profile_path", config ? opt(config->profileDataRoot) : std::nullopt);
  show("version_scope_shared_path", firstNonEmpty({config ? opt(config->sharedStorageRoot) : std::nullopt,
                                                   status ? opt(status->sharedRoot) : std::nullopt}));
  show("version_scope_model_path", config ? opt(config->modelStorageRoot) : std::nullopt);
  // Passes a translated sentence through the same helper, because there is no single output folder
  // to name.
  show("version_scope_output_path", settings::tr(table, "settings.scope.data.output_location.value", "由各工具在保存时询问"));
  // A missing status counts as not ready, so the backup card stays disabled until setup is known
  // to be complete.
  backup_->setCardEnabled(status && status->isReady());
}

// Saves the switch value without touching the switch itself; its position comes from the provider
// reading in updatePage. The switch callback drops the returned task, so a failed save has to be
// reported from in here. Without a scope the call does nothing.
QCoro::Task<> VersionScopeAndDataPage::setExperimentalFeatures(bool enabled) {
  auto* container = scope();
  if (container == nullptr) {
    co_return;
  }
  // The page can be destroyed while the save is pending. The guarded pointer is checked after the
  // co_await, and neither the page nor the container is used beyond that point unless the page
  // still exists.
  QPointer<VersionScopeAndDataPage> self(this);
  const auto actions = container->read(developerSettingsActionsProvider);
  const bool stored = co_await actions->setExperimentalFeatures(enabled);
  if (self && !stored) {
    // The translation table is read at this point, after the wait, so the warning uses the
    // language in effect when it appears.
    feedbackOf(*container).warning(settings::tr(container->read(core::i18n::effectiveI18nProvider),
                                                "settings.scope.experimental.save_failed", "实验功能设置保存失败"));
  }
}

}  // namespace features::settings
