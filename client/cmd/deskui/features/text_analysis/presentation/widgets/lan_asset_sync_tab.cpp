/*
 * Lets the user pick a LAN peer, compare its analysis assets with the local ones and pull the
 * differences. The tab watches the LAN configuration, the peer lists and the stored choice,
 * settles on one peer and passes it with the space and language to the detail panel, which watches
 * the comparison and the running sync. Widgets are made once and then refreshed in updateView();
 * presses and typing write to shared providers, whose changes bring the next update. Slots rebuild
 * their content when their key differs, so a key has to carry what its content depends on.
 */
#include "features/text_analysis/presentation/widgets/lan_asset_sync_tab.h"

#include <QBoxLayout>
#include <QButtonGroup>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QToolButton>

#include "core/access/access_block.h"
#include "core/access/permission_blocked_view.h"
#include "core/async/clock.h"
#include "core/async/frame.h"
#include "core/debug/mcp_debug_keys.h"
#include "core/i18n/i18n_providers.h"
#include "core/layout/app_layout_constraints.h"
#include "core/services/public_failure.h"
#include "core/theme/material_icons.h"
#include "core/theme/spacing.h"
#include "core/theme/theme_context.h"
#include "core/widgets/page_parts.h"
#include "core/widgets/plain_text.h"
#include "core/widgets/keyed_rows.h"
#include "core/widgets/value_slot.h"
#include "core/widgets/wrap_layout.h"
#include "features/account/identity/domain/profile_space_controller.h"
#include "features/lan/domain/config/lan_share_config.h"
#include "features/lan/domain/lan_peers_providers.h"
#include "features/text_analysis/presentation/providers/lan_asset_sync_providers.h"

using core::theme::Insets;
using core::theme::Spacing;

namespace features::text_analysis {

namespace {

using core::theme::TextRole;
using core::theme::ThemeContextX;
using core::theme::toQColor;
using core::widgets::PageCard;
using core::widgets::pageButton;
using core::widgets::pageIcon;
using core::widgets::pageIconButton;
using core::widgets::pageLabel;
using core::widgets::pageTint;
using features::lan_sharing::LanPeerInfo;

// The key is read as Latin-1 and the fallback as UTF-8, because the fallbacks in this code are
// Chinese literals; reading those as Latin-1 would garble them.
QString syncText(const QWidget* context, const char* key, const char* fallback, const core::i18n::I18nArgs& args = {}) {
  return core::i18n::tr(context, QString::fromLatin1(key), QString::fromUtf8(fallback), args);
}

// This and syncPrimary are handed over as functions rather than as colours, so the colour is taken
// from the theme of the widget that is passed in when they are called.
QColor syncHint(const QWidget* w) { return toQColor(ThemeContextX::semantic(w).textMuted); }
QColor syncPrimary(const QWidget* w) { return toQColor(ThemeContextX::scheme(w).primary); }

// A centred hint: a large icon in the hint colour, the title and the body.
QWidget* syncHintView(const QString& icon, const QString& title, const QString& body) {
  // Builds a finished hint with fixed texts and no parent, for places that make their content
  // anew. Where a hint stays and its wording changes, SyncHint is used instead; both share one
  // object name.
  auto* box = new QWidget;
  box->setObjectName(QStringLiteral("text_analysis_asset_sync_hint"));
  auto* column = new QVBoxLayout(box);
  column->setContentsMargins(Insets::symmetric(Spacing::xl, Spacing::xxl));
  column->setSpacing(Spacing::md);
  column->addWidget(pageIcon(icon, 44, syncHint, box), 0, Qt::AlignHCenter);
  auto* heading = pageLabel(title, TextRole::titleSmall, box);
  heading->setAlignment(Qt::AlignCenter);
  column->addWidget(heading);
  auto* text = pageLabel(body, TextRole::bodySmall, box, nullptr, true);
  text->setAlignment(Qt::AlignCenter);
  pageTint(text, syncHint);
  column->addWidget(text);
  return box;
}

// The translations are optional here: without a state scope around the widget, nullopt goes to the
// naming function instead of a failed lookup.
QString syncAssetName(const QWidget* context, const AnalysisAssetManifestView& asset) {
  auto* scope = core::state::findScope(context);
  return analysisAssetSyncName(scope ? scope->read(core::i18n::effectiveI18nProvider) : std::nullopt, asset);
}

QString syncProgressText(const QWidget* context, const AnalysisSyncEventView& event) {
  // Without a positive peer total the fraction would read like 0/0, so the event's own text is
  // used. With 1 of 3 peers and 4 of 10 assets done, the fallback gives "1/3 节点，4/10 资产".
  if (event.totalPeers() <= 0) {
    return event.progressText();
  }
  return syncText(context, "text_analysis.asset_sync.progress", "{peers}/{totalPeers} 节点，{assets}/{totalAssets} 资产",
                  {{QStringLiteral("peers"), event.completedPeers()},
                   {QStringLiteral("totalPeers"), event.totalPeers()},
                   {QStringLiteral("assets"), event.completedAssets()},
                   {QStringLiteral("totalAssets"), event.totalAssets()}});
}

QString syncEventMessage(const QWidget* context, const AnalysisSyncEventView& event) {
  auto* scope = core::state::findScope(context);
  return analysisSyncEventMessage(scope ? scope->read(core::i18n::effectiveI18nProvider) : std::nullopt, event);
}

// A small icon in the hint colour and its text.
QWidget* syncMetaChip(const QString& icon, const QString& text, QWidget* parent) {
  // Fill and border get the same colour, so the chip shows no outline.
  auto* chip = new core::widgets::PageCard(parent, false,
                                           [](const QWidget* w) { return toQColor(ThemeContextX::scheme(w).surfaceContainerHigh); },
                                           [](const QWidget* w) { return toQColor(ThemeContextX::scheme(w).surfaceContainerHigh); });
  auto* row = new QHBoxLayout(chip);
  row->setContentsMargins(8, 3, 10, 3);
  row->setSpacing(Spacing::xs);
  row->addWidget(pageIcon(icon, 14, syncHint, chip));
  // The text label has to be created after the icon and stay the last label in the chip:
  // metaChipText() finds it by taking the last QLabel child, and callers write their values
  // through that pointer.
  auto* label = pageLabel(text, TextRole::labelSmall, chip);
  row->addWidget(label);
  return chip;
}

// One choice of a SyncSelector. The id ends up in the button's object name and is not shown; each
// key is paired with the fallback text that follows it. A table of these is indexed by number, so
// a row's position is its meaning.
struct SyncSegment {
  const char* id;
  const char* labelKey;
  const char* label;
  const char* icon;
  const char* descriptionKey;
  const char* description;
};

// The row order must follow the numeric values of AnalysisAssetSyncScope: a click casts the row
// index to the enum and showHeader() casts the enum back to an index. Index 2, for instance, is
// "entities" in both directions. The row count is passed by hand where the selector is made, so a
// new row needs that 4 raised too.
constexpr SyncSegment kScopeSegments[] = {
    {"all", "text_analysis.asset_sync.scope_all", "全部", "select_all", "text_analysis.asset_sync.scope_all_description",
     "同步词典、实体、关系、KG schema 和模型配置等全部文本分析资产。"},
    {"dictionaries", "text_analysis.asset_sync.scope_dictionaries", "分词词典", "format_list_bulleted",
     "text_analysis.asset_sync.scope_dictionaries_description", "仅同步自定义词典、停用词和同义词。"},
    {"entities", "text_analysis.asset_sync.scope_entities", "实体资产", "account_tree",
     "text_analysis.asset_sync.scope_entities_description", "仅同步实体词典、实体别名和实体抽取规则。"},
    {"relations", "text_analysis.asset_sync.scope_relations", "关系规则", "schema",
     "text_analysis.asset_sync.scope_relations_description", "仅同步关系谓词、关系规则、依存规则和 KG schema。"},
};
// Ordered by the numeric values of AnalysisSyncPolicy in the same way, with its count of 3 passed
// by hand. buildDiff() also indexes this table, to put the icon of the current policy on the pull
// buttons of modified assets.
constexpr SyncSegment kPolicySegments[] = {
    {"merge_append_only", "text_analysis.asset_sync.policy_merge", "追加合并", "merge",
     "text_analysis.asset_sync.policy_merge_description", "只追加远端缺失条目，默认策略，适合多人维护词典。"},
    {"reject_older", "text_analysis.asset_sync.policy_reject_older", "保留较新", "history_toggle_off",
     "text_analysis.asset_sync.policy_reject_older_description", "远端版本更旧时拒绝写入，适合保护本机新数据。"},
    {"overwrite", "text_analysis.asset_sync.policy_overwrite", "覆盖本机", "download_done",
     "text_analysis.asset_sync.policy_overwrite_description", "用远端资产覆盖本机同类资产，适合明确以远端为准。"},
};

// A centred hint kept across changes: its texts are set, not made again.
class SyncHint final : public QWidget {
 public:
  // The icon is fixed for the life of the hint, while both labels start empty until setTexts() is
  // called. That is why the peer column holds two hints, one for no peers and one for no match.
  explicit SyncHint(const QString& icon, QWidget* parent = nullptr) : QWidget(parent) {
    setObjectName(QStringLiteral("text_analysis_asset_sync_hint"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(Insets::symmetric(Spacing::xl, Spacing::xxl));
    column->setSpacing(Spacing::md);
    column->addWidget(pageIcon(icon, 44, syncHint, this), 0, Qt::AlignHCenter);
    heading_ = pageLabel(QString(), TextRole::titleSmall, this);
    heading_->setAlignment(Qt::AlignCenter);
    column->addWidget(heading_);
    text_ = pageLabel(QString(), TextRole::bodySmall, this, nullptr, true);
    text_->setAlignment(Qt::AlignCenter);
    pageTint(text_, syncHint);
    column->addWidget(text_);
  }
  // Compares before writing, so it can be called on every update without disturbing labels whose
  // wording is the same.
  void setTexts(const QString& title, const QString& body) {
    if (heading_->text() != title) core::widgets::setPlainText(heading_, title);
    if (text_->text() != body) core::widgets::setPlainText(text_, body);
  }

 private:
  QLabel* heading_;
  QLabel* text_;
};

// The label of a chip syncMetaChip made (its last label; the first is the icon).
QLabel* metaChipText(QWidget* chip) { return chip->findChildren<QLabel*>().constLast(); }

// Used throughout the update methods, which run again for any watched change. Comparing with the
// label's own text means no separate copy of the last value has to be kept.
void setTextIfChanged(QLabel* label, const QString& text) {
  if (label->text() != text) core::widgets::setPlainText(label, text);
}

// A shaded box: the title and the selected value's description beside a row of segments, made
// once and shown anew for the value selected and whether it may change.
class SyncSelector final {
 public:
  // The segments table is kept by pointer and must outlive the selector, as the static tables
  // above do. The click handler captures this, so a selector must stay at one address once made;
  // the panels build it in place with optional::emplace and do not move it.
  SyncSelector(const char* titleKey, const char* title, const SyncSegment* segments, int count, const char* prefix,
               std::function<void(int)> onChange)
      : titleKey_(titleKey), title_(title), segments_(segments), count_(count) {
    box_ = new PageCard(nullptr, false, [](const QWidget* w) { return toQColor(ThemeContextX::scheme(w).surfaceContainer); },
                        [](const QWidget* w) { return toQColor(ThemeContextX::scheme(w).surfaceContainer); });
    auto* wrap = new core::widgets::WrapLayout(box_, 16, 8);
    wrap->setContentsMargins(Insets::symmetric(Spacing::lg, Spacing::mdPlus));
    auto* text = new QWidget(box_);
    text->setMinimumWidth(180);
    text->setMaximumWidth(340);
    auto* textColumn = new QVBoxLayout(text);
    textColumn->setContentsMargins(Insets::none);
    textColumn->setSpacing(Spacing::xxs);
    titleLabel_ = pageLabel(QString(), TextRole::labelLarge, text);
    textColumn->addWidget(titleLabel_);
    description_ = pageLabel(QString(), TextRole::bodySmall, text, nullptr, true);
    pageTint(description_, syncHint);
    textColumn->addWidget(description_);
    wrap->addWidget(text);
    auto* segmentsBox = new QWidget(box_);
    auto* row = new QHBoxLayout(segmentsBox);
    row->setContentsMargins(Insets::none);
    row->setSpacing(Spacing::none);
    auto* group = new QButtonGroup(segmentsBox);
    for (int i = 0; i < count; ++i) {
      auto* button = new QPushButton(segmentsBox);
      button->setProperty("variant", QStringLiteral("outlined"));
      button->setCursor(Qt::PointingHandCursor);
      // Prefix and id make the name unique across the two selectors: "scope" with "all" gives
      // text_analysis_asset_sync_scope_all.
      button->setObjectName(QStringLiteral("text_analysis_asset_sync_%1_%2").arg(QLatin1String(prefix), QLatin1String(segments[i].id)));
      button->setCheckable(true);
      const QString icon = QString::fromLatin1(segments[i].icon);
      // Reads the variant when the theme changes instead of remembering it, so the segment
      // selected by then gets the matching icon colour. show() makes the same choice when the
      // selection moves; the two must stay in step.
      core::theme::onThemeChange(button, [button, icon] {
        const auto& s = ThemeContextX::scheme(button);
        const auto color = button->property("variant").toString() == QLatin1String("tonal") ? s.onSecondaryContainer : s.primary;
        button->setIcon(core::theme::MaterialIcons::icon(icon, toQColor(color), 16));
      });
      group->addButton(button, i);
      row->addWidget(button);
      buttons_.append(button);
    }
    // idClicked comes from user clicks and not from setChecked(), so show() can set the checked
    // button without calling onChange and starting a loop.
    QObject::connect(group, &QButtonGroup::idClicked, segmentsBox, [this, onChange = std::move(onChange)](int id) {
      // selected_ is not set here. It follows in show(), once the provider that onChange wrote to
      // has brought an update, so the provider stays the source of the selection.
      if (id != selected_) {
        onChange(id);
      }
    });
    wrap->addWidget(segmentsBox);
  }

  [[nodiscard]] QWidget* box() const { return box_; }

  // selected must be a valid row of the table, from 0 to count_ - 1, since it indexes the
  // descriptions unchecked. Both callers pass a cast enum value.
  void show(const QWidget* context, int selected, bool enabled) {
    selected_ = selected;
    setTextIfChanged(titleLabel_, syncText(context, titleKey_, title_));
    setTextIfChanged(description_, syncText(context, segments_[selected].descriptionKey, segments_[selected].description));
    for (int i = 0; i < count_; ++i) {
      auto* button = buttons_[i];
      const QString label = syncText(context, segments_[i].labelKey, segments_[i].label);
      // The button's text has its mnemonics escaped, so a label with an ampersand would never
      // compare equal to it. The accessible name holds the plain label and serves as the record of
      // what was last set.
      if (button->accessibleName() != label) {
        button->setText(core::widgets::escapeMnemonics(label));
        button->setAccessibleName(label);
      }
      const QString variant = i == selected ? QStringLiteral("tonal") : QStringLiteral("outlined");
      // Restyling and making icons is limited to the buttons whose state changed. Moving from
      // segment 0 to segment 2 touches those two and leaves segment 1 alone.
      if (button->property("variant").toString() != variant) {
        core::theme::setVariant(button, "variant", i == selected ? "tonal" : "outlined");
        const auto& scheme = ThemeContextX::scheme(button);
        button->setIcon(core::theme::MaterialIcons::icon(
            QString::fromLatin1(segments_[i].icon), toQColor(i == selected ? scheme.onSecondaryContainer : scheme.primary), 16));
      }
      // The button group is exclusive, so Qt ignores unchecking its checked button. Going from 0
      // to 2, the call on button 0 has no effect, and checking button 2 then releases button 0;
      // the loop ends with the right one checked either way.
      button->setChecked(i == selected);
      button->setEnabled(enabled);
    }
  }

 private:
  const char* titleKey_;
  const char* title_;
  const SyncSegment* segments_;
  int count_;
  PageCard* box_ = nullptr;
  QLabel* titleLabel_ = nullptr;
  QLabel* description_ = nullptr;
  QList<QPushButton*> buttons_;
  int selected_ = 0;
};

// One peer's tile: made once per peer id, shown anew on every change of the list; a tap selects
// the peer it shows now.
class PeerTile final : public QWidget {
 public:
  explicit PeerTile(std::function<void(const QString&)> onSelect) : onSelect_(std::move(onSelect)) {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(Insets::none);
    // Reads selected_ each time the card asks for its colour, so show() has to change the flag and
    // request a repaint, not replace the function.
    const auto fill = [this](const QWidget* w) {
      return selected_ ? toQColor(ThemeContextX::scheme(w).primaryContainer)
                       : toQColor(ThemeContextX::scheme(w).surfaceContainerLow);
    };
    card_ = new PageCard(this, true, fill, fill);
    outer->addWidget(card_);
    auto* row = new QHBoxLayout(card_);
    row->setContentsMargins(Spacing::mdPlus, Spacing::md, Spacing::lg, Spacing::md);
    row->setSpacing(Spacing::mdPlus);
    // Two icons with fixed colour functions are laid side by side and show() makes one of them
    // visible. The online and offline dots further down work the same way.
    selectedIcon_ = pageIcon(QStringLiteral("lan"), 20, syncPrimary, card_);
    icon_ = pageIcon(QStringLiteral("lan"), 20, syncHint, card_);
    row->addWidget(selectedIcon_);
    row->addWidget(icon_);
    auto* text = new QVBoxLayout;
    text->setSpacing(Spacing::xxs);
    name_ = pageLabel(QString(), TextRole::labelLarge, card_);
    // Kept so that show() can derive both looks from the unselected font. Going back to unselected
    // then restores this font exactly instead of undoing a weight.
    plainFont_ = name_->font();
    text->addWidget(name_);
    id_ = pageLabel(QString(), TextRole::labelSmall, card_);
    pageTint(id_, syncHint);
    text->addWidget(id_);
    row->addLayout(text, 1);
    online_ = pageIcon(QStringLiteral("circle"), 10, [](const QWidget* w) { return toQColor(ThemeContextX::statusVisual(w).success); },
                       card_);
    offline_ = pageIcon(QStringLiteral("circle"), 10, syncHint, card_);
    row->addWidget(online_);
    row->addWidget(offline_);
    // Looks up peerId_ at the time of the click, so the tile reports the peer from the latest
    // show() and the callback needs no renewal.
    connect(card_, &PageCard::clicked, this, [this] { onSelect_(peerId_); });
  }

  void show(const LanPeerInfo& peer, bool selected) {
    peerId_ = peer.peerId;
    const QString name = core::debug::MCPDebugKeys::textAnalysisAssetSyncPeer(peer.peerId);
    if (card_->objectName() != name) card_->setObjectName(name);
    const QString title = peer.displayNameWithAddress();
    if (card_->accessibleName() != title) card_->setAccessibleName(title);
    setTextIfChanged(name_, title);
    setTextIfChanged(id_, peer.peerId);
    online_->setVisible(peer.online);
    offline_->setVisible(!peer.online);
    // Font and fill change just when the selection flips. The repaint is requested explicitly
    // because the fill depends on a flag the card cannot see change.
    if (selected != selected_) {
      selected_ = selected;
      QFont f = plainFont_;
      if (selected) f.setWeight(QFont::DemiBold);
      name_->setFont(f);
      card_->update();
    }
    selectedIcon_->setVisible(selected);
    icon_->setVisible(!selected);
  }

 private:
  std::function<void(const QString&)> onSelect_;
  QString peerId_;
  bool selected_ = false;
  PageCard* card_ = nullptr;
  QLabel* selectedIcon_ = nullptr;
  QLabel* icon_ = nullptr;
  QLabel* name_ = nullptr;
  QFont plainFont_;
  QLabel* id_ = nullptr;
  QLabel* online_ = nullptr;
  QLabel* offline_ = nullptr;
};

}  // namespace

// The panel's parts, made once: the hint without a peer, and the frame with the peer's header,
// the comparing bar, the failure and the differences.
struct LanAssetSyncDetailPanel::Parts {
  SyncHint* none = nullptr;
  PageCard* frame = nullptr;
  QLabel* name = nullptr;
  QLabel* space = nullptr;
  QLabel* language = nullptr;
  QLabel* address = nullptr;
  QToolButton* compare = nullptr;
  QPushButton* pullPeer = nullptr;
  QPushButton* pullAll = nullptr;
  // Both selectors are optional because they have no default constructor and need their tables and
  // callbacks; buildHeader() fills them before showHeader() uses them unchecked.
  std::optional<SyncSelector> scope;
  std::optional<SyncSelector> policy;
  PageCard* progress = nullptr;
  // What the progress card's colour functions currently show. showHeader() is its writer and
  // compares against it to decide whether a repaint is due.
  bool failed = false;
  QLabel* syncIcon = nullptr;
  QLabel* errorIcon = nullptr;
  QLabel* progressTitle = nullptr;
  QLabel* progressText = nullptr;
  QProgressBar* progressBar = nullptr;
  QLabel* eventPeer = nullptr;
  QLabel* eventAsset = nullptr;
  QLabel* eventMessage = nullptr;
  QProgressBar* comparing = nullptr;
  // Keyed by the error message and the translated heading joined into one string, so a change of
  // either makes a new hint.
  std::optional<core::widgets::ValueSlot<QString>> failure;
  // Keyed by the comparison and the choices its rows are built for. Whether a sync is running is
  // left out, so starting or ending one does not rebuild the rows.
  std::optional<core::widgets::ValueSlot<DiffKey>> diff;
};

// Makes the widgets without any text; the first updateView() fills them. The parts must exist
// before buildHeader() is called, as it stores its widgets there.
LanAssetSyncDetailPanel::LanAssetSyncDetailPanel(QWidget* parent) : ConsumerWidget(parent), parts_(std::make_unique<Parts>()) {
  setObjectName(QStringLiteral("text_analysis_asset_sync_detail"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(Insets::none);
  auto& p = *parts_;
  p.none = new SyncHint(QStringLiteral("sync_disabled"), this);
  column->addWidget(p.none);
  p.frame = new PageCard(this);
  auto* frameColumn = new QVBoxLayout(p.frame);
  frameColumn->setContentsMargins(Spacing::xl, Spacing::lgPlus, Spacing::xl, Spacing::xl);
  frameColumn->setSpacing(Spacing::lgPlus);
  // The header comes back without a parent and is adopted by the frame when it enters the frame's
  // layout.
  frameColumn->addWidget(buildHeader());
  p.comparing = new QProgressBar(p.frame);
  // An equal minimum and maximum of 0 puts a Qt progress bar into its moving, open-ended state; a
  // comparison has no measurable progress here.
  p.comparing->setRange(0, 0);
  p.comparing->setTextVisible(false);
  p.comparing->setFixedHeight(4);
  frameColumn->addWidget(p.comparing);
  // The holder takes a fixed place in the layout while its content comes and goes, so the failure
  // stays above the differences.
  p.failure.emplace(p.frame);
  frameColumn->addWidget(p.failure->holder());
  p.diff.emplace(p.frame);
  frameColumn->addWidget(p.diff->holder());
  // No peer is known before setInputs(), so the panel starts with the frame hidden and the hint in
  // its place.
  p.frame->hide();
  column->addWidget(p.frame);
}

// Defined here because Parts is complete only in this file, and destroying the pointer that owns
// it needs the complete type.
LanAssetSyncDetailPanel::~LanAssetSyncDetailPanel() = default;

// The tab calls this on each of its updates. Equal inputs return early, so a change that concerns
// only the tab, such as typing in the search field, does not make the panel update as well.
void LanAssetSyncDetailPanel::setInputs(std::optional<LanPeerInfo> peer, QString spaceId, QString language) {
  if (peer == peer_ && spaceId == spaceId_ && language == language_) {
    return;
  }
  peer_ = std::move(peer);
  spaceId_ = std::move(spaceId);
  language_ = std::move(language);
  // The new values are stored before the update is scheduled, and updateView() reads them from the
  // members when it runs.
  scheduleUpdate();
}

// Runs again when a watched provider changes or setInputs() brings new values. It picks between
// hint and frame, fills the header, then shows one of three states for the comparison: waiting,
// failed or the differences.
void LanAssetSyncDetailPanel::updateView() {
  const auto texts = watch(core::i18n::effectiveI18nProvider);
  const auto operation = watch(lanAnalysisAssetSyncOperationProvider);
  // The number of peers matters only for the button that pulls from all of them; the shown peer
  // itself comes in through setInputs().
  const int eligibleCount = static_cast<int>(watch(analysisAssetSyncPeersProvider).size());
  const auto scope = watch(selectedAnalysisAssetSyncScopeProvider);
  auto& p = *parts_;
  p.none->setVisible(!peer_);
  p.frame->setVisible(peer_.has_value());
  // Without a peer there is no id to compare with, so the method ends before the comparison
  // provider is watched.
  if (!peer_) {
    p.none->setTexts(syncText(this, "text_analysis.asset_sync.pick_peer", "选择一个节点"),
                     syncText(this, "text_analysis.asset_sync.pick_peer_hint", "同一 space 的在线节点会显示在左侧。"));
    return;
  }
  showHeader(*peer_, operation, scope, eligibleCount);
  // Another peer, space, language or scope is another query and so another comparison. The compare
  // button has to build its query from the same four values, or it would invalidate a different
  // one from the one watched here.
  const LanAnalysisAssetSyncDiffQuery query{peer_->peerId, spaceId_, language_, scope};
  const auto diff = watch(lanAnalysisAssetSyncDiffProvider(query));
  // The bar stands for having neither a result nor a failure; as soon as one of them is there it
  // disappears.
  p.comparing->setVisible(!diff.hasValue() && !diff.hasError());
  const QString comparing = syncText(this, "text_analysis.asset_sync.comparing", "正在对比");
  if (p.comparing->accessibleName() != comparing) p.comparing->setAccessibleName(comparing);
  // Another failure or another language is a new hint; the same one stays.
  (void)p.failure->show(diff.hasError() ? std::optional(core::services::publicErrorMessage(diff.error()->exception) + u'\x1f' +
                                                        syncText(this, "text_analysis.asset_sync.diff_failed", "同步状态读取失败"))
                                        : std::nullopt,
                        [this, &diff](const QString&, QWidget*) -> QWidget* {
                          // Runs for a new key only; the message and heading set here are the two
                          // halves that make up the key.
                          auto* hint = new SyncHint(QStringLiteral("error_outline"));
                          hint->setTexts(syncText(this, "text_analysis.asset_sync.diff_failed", "同步状态读取失败"),
                                         core::services::publicErrorMessage(diff.error()->exception));
                          return hint;
                        });
  // A failure outranks a value that is still held, so old rows do not appear under an error. The
  // language number is part of the key because row texts are written once, when the rows are
  // built; -1 stands for no translations.
  const bool shown = diff.hasValue() && !diff.hasError();
  (void)p.diff->show(shown ? std::optional(DiffKey{diff.requireValue(), peer_->peerId, operation.policy, scope,
                                                   texts ? static_cast<int>(texts->language()) : -1})
                           : std::nullopt,
                     [this](const DiffKey& key, QWidget*) { return buildDiff(key.diff, key.peerId, key.policy); });
  // A sync under way holds every pull; the rows stay.
  if (QWidget* rows = p.diff->block()) {
    // Finds the pull buttons by type, which works because they are the only tool buttons in the
    // rows. Any other tool button added there would be disabled during a sync too. The hint for
    // equal sides has none, so nothing happens for it.
    for (auto* pull : rows->findChildren<QToolButton*>()) pull->setEnabled(!operation.isLoading);
  }
}

// Creates the header's widgets and wires their actions; texts, visibility and enabled states are
// left to showHeader(). It must run once, since it overwrites the pointers in the parts.
QWidget* LanAssetSyncDetailPanel::buildHeader() {
  auto& p = *parts_;
  auto* header = new QWidget;
  auto* column = new QVBoxLayout(header);
  column->setContentsMargins(Insets::none);
  column->setSpacing(Spacing::mdPlus);
  auto* top = new QWidget(header);
  auto* wrap = new core::widgets::WrapLayout(top, 12, 8);
  wrap->setContentsMargins(Insets::none);
  auto* identity = new QWidget(top);
  identity->setMinimumWidth(260);
  identity->setMaximumWidth(520);
  auto* identityColumn = new QVBoxLayout(identity);
  identityColumn->setContentsMargins(Insets::none);
  identityColumn->setSpacing(Spacing::sm);
  p.name = pageLabel(QString(), TextRole::titleMedium, identity);
  p.name->setObjectName(QStringLiteral("text_analysis_asset_sync_peer_name"));
  identityColumn->addWidget(p.name);
  auto* metas = new QWidget(identity);
  auto* metaWrap = new core::widgets::WrapLayout(metas, 6, 6);
  metaWrap->setContentsMargins(Insets::none);
  // Returns the chip's label and not the chip: the chip belongs to its parent widget, and later
  // updates need just the text.
  const auto meta = [&](const QString& icon) {
    auto* chip = syncMetaChip(icon, QString(), metas);
    metaWrap->addWidget(chip);
    return metaChipText(chip);
  };
  p.space = meta(QStringLiteral("workspaces"));
  p.language = meta(QStringLiteral("language"));
  p.address = meta(QStringLiteral("route"));
  identityColumn->addWidget(metas);
  wrap->addWidget(identity);
  auto* actions = new QWidget(top);
  auto* actionRow = new QHBoxLayout(actions);
  actionRow->setContentsMargins(Insets::none);
  actionRow->setSpacing(Spacing::md);
  p.compare = pageIconButton(QStringLiteral("compare_arrows"), QString(), actions);
  p.compare->setObjectName(QStringLiteral("text_analysis_asset_sync_recompare"));
  p.pullPeer = pageButton(QString(), "filled", actions, QStringLiteral("download"));
  p.pullPeer->setObjectName(QStringLiteral("text_analysis_asset_sync_pull_peer"));
  p.pullAll = pageButton(QString(), "outlined", actions, QStringLiteral("hub"));
  p.pullAll->setObjectName(QStringLiteral("text_analysis_asset_sync_pull_all"));
  actionRow->addWidget(p.compare);
  actionRow->addWidget(p.pullPeer);
  actionRow->addWidget(p.pullAll);
  wrap->addWidget(actions);
  column->addWidget(top);
  // Each acts on the peer the panel shows when it is pressed.
  connect(p.compare, &QToolButton::clicked, this, [this] {
    // Invalidating drops the comparison the panel is watching, so it is worked out again and
    // arrives through the watch in updateView(). Nothing is returned to this handler.
    if (scope() != nullptr && peer_) {
      scope()->invalidate(lanAnalysisAssetSyncDiffProvider(
          {peer_->peerId, spaceId_, language_, read(selectedAnalysisAssetSyncScopeProvider)}));
    }
  });
  connect(p.pullPeer, &QPushButton::clicked, this, [this] {
    // The peer may have left between the last update and the press, and its id is needed below.
    if (!peer_) return;
    // QCoro coroutines start at once and run on when their task object is dropped, so letting it
    // go does not cancel the sync. Its progress and outcome are seen through the watched operation
    // state.
    auto task = read(lanAnalysisAssetSyncOperationProvider.notifier())
                    .syncPeers(language_, {peer_->peerId}, read(selectedAnalysisAssetSyncScopeProvider), spaceId_);
    (void)task;
  });
  connect(p.pullAll, &QPushButton::clicked, this, [this] {
    // Names no peer: an empty list and a final true replace the single id, so this press does not
    // depend on the peer being shown.
    auto task = read(lanAnalysisAssetSyncOperationProvider.notifier())
                    .syncPeers(language_, {}, read(selectedAnalysisAssetSyncScopeProvider), spaceId_, true);
    (void)task;
  });
  p.scope.emplace("text_analysis.asset_sync.scope_title", "同步范围", kScopeSegments, 4, "scope", [this](int id) {
    // The segments are disabled during a sync, but that happens in a scheduled update. Reading the
    // state at the click closes the gap in which a sync has begun and the buttons still look
    // enabled.
    if (!read(lanAnalysisAssetSyncOperationProvider).isLoading) {
      read(selectedAnalysisAssetSyncScopeProvider.notifier()).setState(static_cast<AnalysisAssetSyncScope>(id));
    }
  });
  // The selector makes its box without a parent. From here the header owns the box, while the
  // selector keeps a plain pointer to it.
  p.scope->box()->setParent(header);
  column->addWidget(p.scope->box());
  p.policy.emplace("text_analysis.asset_sync.policy_title", "冲突策略", kPolicySegments, 3, "policy", [this](int id) {
    if (!read(lanAnalysisAssetSyncOperationProvider).isLoading) {
      read(lanAnalysisAssetSyncOperationProvider.notifier()).setPolicy(static_cast<AnalysisSyncPolicy>(id));
    }
  });
  p.policy->box()->setParent(header);
  column->addWidget(p.policy->box());

  // The colour functions below keep this raw pointer. It stays good while the panel lives, because
  // the parts sit in their own heap object that is not replaced.
  Parts* parts = parts_.get();
  p.progress = new PageCard(header, false,
                            [parts](const QWidget* w) {
                              const auto& s = ThemeContextX::statusVisual(w);
                              QColor c = parts->failed ? toQColor(s.errorBackground) : toQColor(ThemeContextX::scheme(w).primaryContainer);
                              if (!parts->failed) {
                                // The primary colour is thinned to 45 percent for a running or
                                // finished sync; the error background is used at its own strength.
                                c.setAlphaF(0.45);
                              }
                              return c;
                            },
                            [parts](const QWidget* w) {
                              return parts->failed ? toQColor(ThemeContextX::statusVisual(w).errorBorder) : syncPrimary(w);
                            });
  p.progress->setObjectName(QStringLiteral("text_analysis_asset_sync_progress"));
  auto* progressColumn = new QVBoxLayout(p.progress);
  progressColumn->setContentsMargins(Spacing::lg, Spacing::mdPlus, Spacing::lg, Spacing::lg);
  progressColumn->setSpacing(Spacing::md);
  auto* first = new QHBoxLayout;
  // Both icons are laid out together and showHeader() shows one of them, depending on the last
  // event.
  p.errorIcon = pageIcon(QStringLiteral("error"), 18, [](const QWidget* w) { return toQColor(ThemeContextX::statusVisual(w).error); },
                         p.progress);
  p.syncIcon = pageIcon(QStringLiteral("sync"), 18, syncPrimary, p.progress);
  first->addWidget(p.errorIcon);
  first->addWidget(p.syncIcon);
  p.progressTitle = pageLabel(QString(), TextRole::labelLarge, p.progress);
  p.progressTitle->setObjectName(QStringLiteral("text_analysis_asset_sync_progress_title"));
  first->addWidget(p.progressTitle, 1);
  p.progressText = pageLabel(QString(), TextRole::labelSmall, p.progress);
  first->addWidget(p.progressText);
  progressColumn->addLayout(first);
  p.progressBar = new QProgressBar(p.progress);
  p.progressBar->setTextVisible(false);
  p.progressBar->setFixedHeight(4);
  progressColumn->addWidget(p.progressBar);
  auto* chips = new QWidget(p.progress);
  auto* chipWrap = new core::widgets::WrapLayout(chips, 6, 6);
  chipWrap->setContentsMargins(Insets::none);
  const auto chip = [&](const QString& icon) {
    auto* c = syncMetaChip(icon, QString(), chips);
    chipWrap->addWidget(c);
    return metaChipText(c);
  };
  p.eventPeer = chip(QStringLiteral("lan"));
  p.eventAsset = chip(QStringLiteral("inventory_2"));
  p.eventMessage = chip(QStringLiteral("info"));
  progressColumn->addWidget(chips);
  // Stays hidden until a sync runs or an event has been recorded.
  p.progress->hide();
  column->addWidget(p.progress);
  return header;
}

// Called on every update with a peer, so it writes a text only where it differs. Controls are
// locked by the running operation, and the progress card is drawn from that operation's last
// event.
void LanAssetSyncDetailPanel::showHeader(const LanPeerInfo& peer, const LanAnalysisAssetSyncOperationState& operation,
                                         AnalysisAssetSyncScope syncScope, int eligible) {
  auto& p = *parts_;
  const bool busy = operation.isLoading;
  setTextIfChanged(p.name, peer.effectiveName());
  setTextIfChanged(p.space, spaceId_);
  setTextIfChanged(p.language, language_);
  setTextIfChanged(p.address, peer.address);
  const QString recompare = syncText(this, "text_analysis.asset_sync.recompare", "重新对比");
  if (p.compare->accessibleName() != recompare) {
    core::widgets::setPlainToolTip(p.compare, recompare);
    p.compare->setAccessibleName(recompare);
  }
  // Compared through the accessible name for the same reason as in SyncSelector::show(): the
  // visible text has been escaped.
  for (const auto& [button, text] : {std::pair{p.pullPeer, syncText(this, "text_analysis.asset_sync.pull_peer", "拉取当前节点")},
                                     std::pair{p.pullAll, syncText(this, "text_analysis.asset_sync.pull_all", "从全部拉取")}}) {
    if (button->accessibleName() != text) {
      button->setText(core::widgets::escapeMnemonics(text));
      button->setAccessibleName(text);
    }
  }
  p.compare->setEnabled(!busy);
  p.pullPeer->setEnabled(!busy);
  // Pulling from all peers also needs at least one eligible peer. The single pull does not check
  // the count, since the panel already holds its peer.
  p.pullAll->setEnabled(!busy && eligible > 0);
  // The enum values become row numbers of the two segment tables here, the reverse of the casts in
  // the click callbacks.
  p.scope->show(this, static_cast<int>(syncScope), !busy);
  p.policy->show(this, static_cast<int>(operation.policy), !busy);

  // The card outlasts the sync: when the operation is idle but has a last event, it stays to show
  // how things ended. With neither, the method stops and the hidden labels keep their old texts.
  p.progress->setVisible(busy || operation.lastEvent);
  if (!busy && !operation.lastEvent) return;
  const bool failed = operation.lastEvent && operation.lastEvent->isError();
  // The new flag is stored before the repaint is requested, because the card's fill and border
  // functions read it.
  if (failed != p.failed) {
    p.failed = failed;
    p.progress->update();
  }
  p.errorIcon->setVisible(failed);
  p.syncIcon->setVisible(!failed);
  // Failure is tested first, so an error event shows as failed even while the operation is still
  // loading; only then does loading decide between running and done.
  const QString title = failed ? syncText(this, "text_analysis.asset_sync.failed", "同步失败")
                        : busy ? syncText(this, "text_analysis.asset_sync.running", "正在同步")
                               : syncText(this, "text_analysis.asset_sync.done", "同步完成");
  setTextIfChanged(p.progressTitle, title);
  const auto& event = operation.lastEvent;
  setTextIfChanged(p.progressText, event ? syncProgressText(this, *event)
                                         : syncText(this, "text_analysis.asset_sync.preparing", "准备中"));
  if (p.progressBar->accessibleName() != title) p.progressBar->setAccessibleName(title);
  // The bar moves without a measure while the sync runs and is otherwise drawn full, at 1 of 1,
  // for success and failure alike. The actual counts are in the text beside the title.
  if (busy && !failed) {
    p.progressBar->setRange(0, 0);
  } else {
    p.progressBar->setRange(0, 1);
    p.progressBar->setValue(1);
  }
  // An event without a peer id is taken to concern the whole run, and so is having no event yet;
  // both show the text for all peers.
  setTextIfChanged(p.eventPeer, event && !event->peerId().isEmpty()
                                    ? event->peerId()
                                    : syncText(this, "text_analysis.asset_sync.all_peers", "全部节点"));
  // Two kinds of nothing are kept apart: before the first event the chip says it is waiting, while
  // an event that carries no asset leaves it empty.
  setTextIfChanged(p.eventAsset, event ? (event->hasAsset() ? syncAssetName(this, event->asset()) : QString())
                                       : syncText(this, "text_analysis.asset_sync.waiting_asset", "等待资产"));
  setTextIfChanged(p.eventMessage, event ? syncEventMessage(this, *event)
                                         : syncText(this, "text_analysis.asset_sync.waiting_event", "等待同步事件"));
}

// Builds the content for one DiffKey. It reads texts once and is not refreshed in place: a change
// of language, policy or scope reaches it as a new key and a new call.
QWidget* LanAssetSyncDetailPanel::buildDiff(const AnalysisAssetDiffView& diff, const QString& peerId, AnalysisSyncPolicy policy) {
  if (diff.isClean()) {
    return syncHintView(QStringLiteral("check_circle"), syncText(this, "text_analysis.asset_sync.clean", "两端已一致"),
                        syncText(this, "text_analysis.asset_sync.clean_hint", "当前语言的分析资产没有差异。"));
  }
  auto* box = new QWidget;
  auto* column = new QVBoxLayout(box);
  column->setContentsMargins(Insets::none);
  column->setSpacing(Spacing::lgPlus);
  // Shows on the pull button of modified assets what the current policy would do with them; the
  // policy belongs to the slot's key so that this icon keeps up.
  const QString policyIcon = QString::fromLatin1(kPolicySegments[static_cast<int>(policy)].icon);
  // Describes one group of differences. The asset list is a pointer into the diff passed in, so a
  // section is good only during this call. A null labelKey marks a group that cannot be pulled.
  struct Section {
    const QList<AnalysisAssetManifestView>* assets;
    const char* titleKey;
    const char* title;
    const char* descriptionKey;
    const char* description;
    QString icon;
    const char* labelKey;
    const char* label;
  };
  // Listed in display order: what can be added, what conflicts, then what stays local. The last
  // has no label and no icon because the sync only pulls, so there is no action for it.
  const Section sections[] = {
      {&diff.remoteOnly, "text_analysis.asset_sync.remote_only", "仅远端存在", "text_analysis.asset_sync.remote_only_hint",
       "拉取后会新增到本机当前 space。", QStringLiteral("download"), "text_analysis.asset_sync.pull_to_local", "拉取到本机"},
      {&diff.modified, "text_analysis.asset_sync.modified", "两端已修改", "text_analysis.asset_sync.modified_hint",
       "两端同时变化，将按当前冲突策略处理。", policyIcon, "text_analysis.asset_sync.pull_by_policy", "按当前策略拉取"},
      {&diff.localOnly, "text_analysis.asset_sync.local_only", "仅本机存在", "text_analysis.asset_sync.local_only_hint",
       "pull-only 同步不会写入远端，这些资产会保留在本机。", QString(), nullptr, nullptr},
  };
  for (const auto& section : sections) {
    // An empty group is left out with its heading. With two remote-only assets, none modified and
    // one local-only, two groups appear: two rows with a pull button and one without.
    if (section.assets->isEmpty()) {
      continue;
    }
    auto* part = new QWidget(box);
    auto* partColumn = new QVBoxLayout(part);
    partColumn->setContentsMargins(Insets::none);
    partColumn->setSpacing(Spacing::sm);
    partColumn->addWidget(pageLabel(syncText(this, section.titleKey, section.title), TextRole::titleSmall, part));
    auto* description = pageLabel(syncText(this, section.descriptionKey, section.description), TextRole::bodySmall, part,
                                  nullptr, true);
    pageTint(description, syncHint);
    partColumn->addWidget(description);
    for (const auto& asset : *section.assets) {
      auto* tile = new PageCard(part, false, [](const QWidget* w) { return toQColor(ThemeContextX::scheme(w).surfaceContainer); });
      auto* row = new QBoxLayout(QBoxLayout::LeftToRight, tile);
      row->setContentsMargins(Spacing::lg, Spacing::mdPlus, Spacing::md, Spacing::mdPlus);
      row->setSpacing(Spacing::mdPlus);
      row->addWidget(pageIcon(QStringLiteral("description"), 20, syncPrimary, tile), 0, Qt::AlignTop);
      auto* text = new QVBoxLayout;
      text->setSpacing(Spacing::xs);
      auto* title = pageLabel(syncAssetName(this, asset), TextRole::labelLarge, tile);
      text->addWidget(title);
      auto* chips = new QWidget(tile);
      auto* chipWrap = new core::widgets::WrapLayout(chips, 6, 6);
      chipWrap->setContentsMargins(Insets::none);
      chipWrap->addWidget(syncMetaChip(QStringLiteral("language"), asset.language(), chips));
      // The unit is appended to the number and brings its own leading space in the fallback, so 12
      // entries read "12 条".
      chipWrap->addWidget(syncMetaChip(QStringLiteral("format_list_numbered"),
                                       QString::number(asset.entryCount()) + syncText(this, "text_analysis.asset_sync.entries", " 条"),
                                       chips));
      chipWrap->addWidget(syncMetaChip(QStringLiteral("storage"), asset.formattedSize(), chips));
      chipWrap->addWidget(syncMetaChip(QStringLiteral("tag"), asset.shortSha(), chips));
      text->addWidget(chips);
      row->addLayout(text, 1);
      // Tested by key, so the local-only rows get no button, and the null label is never passed to
      // syncText().
      if (section.labelKey != nullptr) {
        auto* pull = pageIconButton(section.icon, syncText(this, section.labelKey, section.label), tile, syncPrimary);
        pull->setObjectName(core::debug::MCPDebugKeys::textAnalysisAssetSyncPull(asset.stableKey()));
        // The asset and the peer id are copied, as the diff they come from belongs to the caller
        // and may be gone by the press. They keep the press tied to the peer that was compared.
        connect(pull, &QToolButton::clicked, this, [this, asset, peerId] {
          // Policy, scope, language and space are read at the press instead of being stored with
          // the row.
          auto& op = read(lanAnalysisAssetSyncOperationProvider.notifier());
          auto task = op.pull(asset, language_, peerId, read(lanAnalysisAssetSyncOperationProvider).policy,
                              read(selectedAnalysisAssetSyncScopeProvider), spaceId_);
          (void)task;
        });
        row->addWidget(pull, 0, Qt::AlignTop);
      }
      partColumn->addWidget(tile);
    }
    column->addWidget(part);
  }
  return box;
}

// The tab's parts, made once: the peer column, its hints, guide and tiles, and the two
// arrangements (side by side, or one above the other) the column and the detail move between.
struct LanAnalysisAssetSyncTab::Parts {
  // The pair is the kind of state and the text language: kind 1 is a failed configuration, kind 2
  // one still being read. There is no entry when the configuration is ready.
  std::optional<core::widgets::ValueSlot<std::pair<int, int>>> state;
  QWidget* content = nullptr;
  QWidget* side = nullptr;
  QScrollArea* peersScroll = nullptr;
  QVBoxLayout* peersHolder = nullptr;
  QVBoxLayout* detailHolder = nullptr;
  QScrollArea* stack = nullptr;
  QVBoxLayout* stackHolder = nullptr;
  // Empty until the first arrange(). An empty optional differs from both true and false, so the
  // first call places the widgets whichever arrangement is wanted; searchInHeader relies on the
  // same effect.
  std::optional<bool> arrangedSide;
  PageCard* column = nullptr;
  QVBoxLayout* columnLayout = nullptr;
  QHBoxLayout* header = nullptr;
  QLabel* title = nullptr;
  QToolButton* refresh = nullptr;
  std::optional<bool> searchInHeader;
  // Keyed by has password, LAN enabled, asset sync shared and text language: the three switches
  // the set-up prompt is given, and the language it is worded in.
  std::optional<core::widgets::ValueSlot<std::tuple<bool, bool, bool, int>>> guide;
  SyncHint* noPeers = nullptr;
  SyncHint* noMatch = nullptr;
  std::optional<core::widgets::KeyedRowList<PeerTile>> tiles;
};

// Makes both arrangements empty and hidden, then the column, the detail and the search field that
// go into them. No peer is shown until updateView() has a configuration and calls arrange().
LanAnalysisAssetSyncTab::LanAnalysisAssetSyncTab(LanAssetSyncParts parts, QWidget* parent)
    : ConsumerWidget(parent), parts_(std::move(parts)), view_(std::make_unique<Parts>()) {
  setObjectName(QStringLiteral("text_analysis_asset_sync_tab"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(Insets::symmetric(Spacing::xl, Spacing::lg));
  auto& v = *view_;
  v.state.emplace(this);
  column->addWidget(v.state->holder());
  v.content = new QWidget(this);
  auto* contentColumn = new QVBoxLayout(v.content);
  contentColumn->setContentsMargins(Insets::none);
  // Content and state slot share the outer column; updateView() shows the content when the
  // configuration is there and fills the slot when it is not.
  v.content->hide();
  column->addWidget(v.content);

  v.side = new QWidget(v.content);
  auto* sideRow = new QHBoxLayout(v.side);
  sideRow->setContentsMargins(Insets::none);
  sideRow->setSpacing(Spacing::xl);
  v.peersScroll = new QScrollArea(v.side);
  v.peersScroll->setFrameShape(QFrame::NoFrame);
  v.peersScroll->setWidgetResizable(true);
  auto* peersHolder = new QWidget;
  v.peersHolder = new QVBoxLayout(peersHolder);
  v.peersHolder->setContentsMargins(Insets::none);
  v.peersScroll->setWidget(peersHolder);
  sideRow->addWidget(v.peersScroll);
  auto* detailScroll = new QScrollArea(v.side);
  detailScroll->setFrameShape(QFrame::NoFrame);
  detailScroll->setWidgetResizable(true);
  auto* detailHolder = new QWidget;
  v.detailHolder = new QVBoxLayout(detailHolder);
  v.detailHolder->setContentsMargins(Insets::none);
  // The stretch stays last and pushes the detail to the top. arrange() therefore inserts at index
  // 0 instead of appending, which would put the detail below it.
  v.detailHolder->addStretch(1);
  detailScroll->setWidget(detailHolder);
  sideRow->addWidget(detailScroll, 1);
  v.side->hide();
  contentColumn->addWidget(v.side);

  v.stack = new QScrollArea(v.content);
  v.stack->setFrameShape(QFrame::NoFrame);
  v.stack->setWidgetResizable(true);
  auto* stackHolder = new QWidget;
  v.stackHolder = new QVBoxLayout(stackHolder);
  v.stackHolder->setContentsMargins(Insets::none);
  v.stackHolder->setSpacing(Spacing::xl);
  v.stackHolder->addStretch(1);
  v.stack->setWidget(stackHolder);
  v.stack->hide();
  contentColumn->addWidget(v.stack);

  // Made before buildPeerColumn(), which moves the search field under the column. Neither of the
  // two is in a layout yet; arrange() decides where they go.
  detail_ = new LanAssetSyncDetailPanel(v.content);
  search_ = new QLineEdit(v.content);
  search_->setObjectName(QStringLiteral("text_analysis_asset_sync_peer_search"));
  // textEdited fires for typing and not for setText(), so when updateView() copies the stored
  // search into the field it does not write it back.
  connect(search_, &QLineEdit::textEdited, this, [this](const QString& text) {
    if (scope() != nullptr) {
      scope()->read(analysisAssetSyncPeerSearchProvider.notifier()).setState(text);
    }
  });
  buildPeerColumn();
}

// Defined where Parts is complete, as for the detail panel.
LanAnalysisAssetSyncTab::~LanAnalysisAssetSyncTab() = default;

// Records which arrangement fits and schedules an update. Widgets are moved later, in arrange(),
// and not while Qt is in the middle of resizing.
void LanAnalysisAssetSyncTab::resizeEvent(QResizeEvent* event) {
  // The 32 and the figures 0.32, 280 and 360 below are repeated in arrange(), which computes the
  // column's width from them. Changing one place alone would let the test and the width disagree.
  const double width = event->size().width() - 32;
  const bool side = core::layout::AppLayoutConstraints::canUseToolSidePanel(width, 0.32, 280, 360, 16);
  const bool wide = event->size().width() >= 600;
  // An update is due when the arrangement flips, when the width crosses 600, or on any resize
  // while side by side, as the column's width follows the tab's. While stacked, going from 590 to
  // 610 moves the search field; going from 610 to 700 changes nothing.
  if (side != sideBySide_ || wide != (event->oldSize().width() >= 600) || side) {
    sideBySide_ = side;
    scheduleUpdate();
  }
  ConsumerWidget::resizeEvent(event);
}

// Carries out what the set-up prompt asks for by name. An action it does not know, or a password
// request when no dialog was supplied, does nothing.
void LanAnalysisAssetSyncTab::runPromptAction(const QString& action, bool hasPassword) {
  auto* container = scope();
  if (container == nullptr) {
    return;
  }
  // The switch the prompt shows follows the configuration; only a failure is told.
  const auto turnOn = [](QPointer<LanAnalysisAssetSyncTab> self, QString key) -> QCoro::Task<> {
    // The lambda captures nothing and takes its values as parameters, which are copied into the
    // coroutine. Captures would live in the lambda object, and that is gone when runPromptAction()
    // returns while the switch may still be pending.
    const auto failure =
        co_await self->scope()->read(features::lan::lanShareConfigProvider.notifier()).toggle(key, true);
    // The tab may have been destroyed during the wait, which empties the QPointer; the change
    // itself was already requested, and just the message is dropped.
    if (self && self->scope() != nullptr) features::lan::tellLanChangeOutcome(*self->scope(), failure);
  };
  if (action == QLatin1String("enable_lan")) {
    auto task = turnOn(QPointer<LanAnalysisAssetSyncTab>(this), QStringLiteral("enabled"));
    (void)task;
  } else if (action == QLatin1String("enable_asset_sync")) {
    auto task = turnOn(QPointer<LanAnalysisAssetSyncTab>(this), QStringLiteral("share_analysis_asset_sync"));
    (void)task;
  } else if (action == QLatin1String("set_password") && parts_.askLanPassword) {
    QPointer<LanAnalysisAssetSyncTab> self(this);
    // The dialog is the coroutine's own copy: the tab may go while it is open.
    auto ask = [](QPointer<LanAnalysisAssetSyncTab> self, bool hasPassword,
                  decltype(LanAssetSyncParts::askLanPassword) askPassword) -> QCoro::Task<> {
      const auto password = co_await askPassword(self, hasPassword);
      // Ends without a change when the tab is gone, the dialog gave no password, or the password
      // is empty, so an empty entry cannot replace the current one.
      if (!self || !password || password->isEmpty() || self->scope() == nullptr) {
        co_return;
      }
      const auto failure =
          co_await self->scope()->read(features::lan::lanShareConfigProvider.notifier()).setPassword(*password);
      if (self && self->scope() != nullptr) features::lan::tellLanPasswordOutcome(*self->scope(), failure);
    };
    // Passes the dialog function by value, which gives the coroutine the copy it needs to outlive
    // parts_.
    auto task = ask(self, hasPassword, parts_.askLanPassword);
    (void)task;
  }
}

// Builds the column from top to bottom: header, divider, set-up guide, the two hints, the tiles
// and a stretch. arrange() counts positions in the header and the column, so inserting something
// near the top shifts where the search field lands.
void LanAnalysisAssetSyncTab::buildPeerColumn() {
  auto& v = *view_;
  v.column = new PageCard(v.content);
  v.column->setObjectName(QStringLiteral("text_analysis_asset_sync_peers"));
  v.columnLayout = new QVBoxLayout(v.column);
  v.columnLayout->setContentsMargins(Insets::all(Spacing::lg));
  v.columnLayout->setSpacing(Spacing::mdPlus);
  v.header = new QHBoxLayout;
  v.title = pageLabel(QString(), TextRole::titleSmall, v.column);
  v.header->addWidget(v.title, 1);
  v.refresh = pageIconButton(QStringLiteral("refresh"), QString(), v.column);
  v.refresh->setObjectName(QStringLiteral("text_analysis_asset_sync_refresh"));
  connect(v.refresh, &QToolButton::clicked, this, [this] {
    // Both sources are read again, since the guide depends on the configuration and the tiles on
    // the peers.
    if (auto* container = scope()) {
      (void)container->read(features::lan::lanShareConfigProvider.notifier()).refresh();
      auto task = container->read(features::lan_sharing::lanPeersProvider.notifier()).refresh();
      (void)task;
    }
  });
  v.header->addWidget(v.refresh);
  v.columnLayout->addLayout(v.header);
  // Only the parent is set. Whether the field goes into the header or onto a row of its own
  // depends on the width, so it joins a layout in arrange().
  search_->setParent(v.column);
  v.columnLayout->addWidget(core::widgets::pageDivider(v.column));
  v.guide.emplace(v.column);
  v.columnLayout->addWidget(v.guide->holder());
  v.noPeers = new SyncHint(QStringLiteral("hub"), v.column);
  v.columnLayout->addWidget(v.noPeers);
  v.noMatch = new SyncHint(QStringLiteral("search_off"), v.column);
  v.columnLayout->addWidget(v.noMatch);
  // The tiles get a layout to themselves, so the row list can add, drop and reorder them without
  // touching the hints above or the stretch below. Its spacing is copied from the column to look
  // like one list.
  auto* rows = new QVBoxLayout;
  rows->setContentsMargins(Insets::none);
  rows->setSpacing(v.columnLayout->spacing());
  v.columnLayout->addLayout(rows);
  v.tiles.emplace(rows);
  v.columnLayout->addStretch(1);
}

// Moves the one column and the one detail between the two arrangements instead of keeping two
// sets, so their contents survive a resize. Safe to repeat: widgets are moved only when a flag
// differs from last time.
void LanAnalysisAssetSyncTab::arrange(bool side, bool searchInHeader, bool withSearch) {
  auto& v = *view_;
  if (v.arrangedSide != side) {
    v.arrangedSide = side;
    // Removing a widget from a layout that does not hold it has no effect, so both are taken out
    // of all three without tracking where they were. Removal does not delete them.
    for (auto* layout : {v.peersHolder, v.detailHolder, v.stackHolder}) {
      layout->removeWidget(v.column);
      layout->removeWidget(detail_);
    }
    if (side) {
      v.peersHolder->addWidget(v.column);
      v.detailHolder->insertWidget(0, detail_);
    } else {
      // Indexes 0 and 1 keep the column above the detail and both above the stretch added in the
      // constructor.
      v.stackHolder->insertWidget(0, v.column);
      v.stackHolder->insertWidget(1, detail_);
    }
    v.side->setVisible(side);
    v.stack->setVisible(!side);
    // Changing a widget's parent hides it in Qt, and the move may have done that, so both are
    // shown explicitly.
    v.column->show();
    detail_->show();
  }
  // Outside the check above on purpose: the width depends on the tab's current size and has to
  // follow resizes that keep the arrangement.
  if (side) {
    v.peersScroll->setFixedWidth(
        static_cast<int>(core::layout::AppLayoutConstraints::proportionalWidth(width() - 32, 0.32, 280, 360)));
  }
  if (v.searchInHeader != searchInHeader) {
    v.searchInHeader = searchInHeader;
    v.header->removeWidget(search_);
    v.columnLayout->removeWidget(search_);
    if (searchInHeader) {
      // Fixed to 220 so that the title, which has the stretch, takes the remaining width. Index 1
      // lies between the title and the refresh button.
      search_->setFixedWidth(220);
      v.header->insertWidget(1, search_);
    } else {
      // setFixedWidth() sets minimum and maximum alike, so both must be released or the field
      // would stay at 220 on its own row. Index 1 is then the place below the header and above the
      // divider.
      search_->setMinimumWidth(0);
      search_->setMaximumWidth(QWIDGETSIZE_MAX);
      v.columnLayout->insertWidget(1, search_);
    }
  }
  // The caller asks for the field when there are eligible peers, even if the current search
  // matches none; otherwise the user could not change the search.
  search_->setVisible(withSearch);
}

// Works in a fixed order: read the providers, settle the peer and feed the detail panel, show
// loading or failure, and, once the configuration is there, fill the column.
void LanAnalysisAssetSyncTab::updateView() {
  const auto texts = watch(core::i18n::effectiveI18nProvider);
  // Goes into the slot keys so that views whose texts are written once are rebuilt for another
  // language; -1 stands for no translations.
  const int textLanguage = texts ? static_cast<int>(texts->language()) : -1;
  search_->setPlaceholderText(syncText(this, "text_analysis.asset_sync.search_peers", "搜索节点"));
  search_->setAccessibleName(search_->placeholderText());
  // Decorating adds to the field, so the flag keeps it to the first update while the placeholder
  // is renewed on each one.
  if (!searchDecorated_) {
    searchDecorated_ = true;
    core::widgets::decorateSearchField(search_, search_->placeholderText(),
                                       syncText(this, "text_analysis.asset_sync.clear_search", "清除"));
  }
  const auto config = watch(features::lan::lanShareConfigProvider);
  const auto eligible = watch(analysisAssetSyncPeersProvider);
  const auto filtered = watch(filteredAnalysisAssetSyncPeersProvider);
  const QString search = watch(analysisAssetSyncPeerSearchProvider);
  const auto stored = watch(selectedAnalysisAssetSyncPeerProvider);
  const QString spaceId = analysisSyncSpaceId(watch(features::identity::activeSpaceIdProvider));
  const auto* languageProvider = parts_.selectedLanguage;
  const QString language = languageProvider != nullptr ? watch(*languageProvider) : QStringLiteral("zh");
  // The choice is resolved against the eligible peers, not the filtered ones. A search that hides
  // the selected peer's tile therefore leaves its detail open.
  const auto peer = resolveAnalysisAssetSyncPeer(eligible, stored);
  // When the resolver settles on another peer than the stored one, the store is corrected. If "b"
  // is stored and it answers "a", "a" is written; the next update finds them equal and writes
  // nothing, which ends the cycle. Without a peer the stored id is left as it is.
  if (peer && peer->peerId != stored) {
    QPointer<LanAnalysisAssetSyncTab> self(this);
    const QString id = peer->peerId;
    // Deferred because this update is watching the provider being written; the change then arrives
    // as an update of its own.
    core::async::singleShot(core::async::Duration(0), this, [self, id] {
      if (self && self->scope() != nullptr) {
        self->scope()->read(selectedAnalysisAssetSyncPeerProvider.notifier()).setState(id);
      }
    });
  }
  // Gets the resolved peer directly, without waiting for the store to be corrected, and before the
  // configuration is checked, so the panel is up to date when the content appears.
  detail_->setInputs(peer, spaceId, language);

  auto& v = *view_;
  // An error counts first, so a failed read gives 1 even if an earlier value is still held; no
  // value gives 2 and a usable value gives 0.
  const int kind = config.hasError() ? 1 : !config.hasValue() ? 2 : 0;
  // The loading bar and the failure are a change of structure: made when their kind comes.
  (void)v.state->show(kind == 0 ? std::nullopt : std::optional(std::pair(kind, textLanguage)),
                      [this, &config, &spaceId](const std::pair<int, int>& shown, QWidget*) -> QWidget* {
                        if (shown.first == 2) {
                          auto* wait = new QWidget;
                          auto* column = new QVBoxLayout(wait);
                          auto* bar = new QProgressBar(wait);
                          bar->setRange(0, 0);
                          bar->setTextVisible(false);
                          bar->setFixedWidth(160);
                          bar->setFixedHeight(4);
                          bar->setAccessibleName(syncText(this, "text_analysis.asset_sync.loading", "正在读取局域网配置"));
                          column->addStretch(1);
                          column->addWidget(bar, 0, Qt::AlignCenter);
                          column->addStretch(1);
                          return wait;
                        }
                        const auto failure = config.error()->exception;
                        // A failure that amounts to an access block gets the view for that, with
                        // an action that reads the configuration again. Other failures end in the
                        // plain hint below with their public message.
                        if (auto block = core::access::AccessBlock::fromError(
                                failure, syncText(this, "text_analysis.asset_sync.block_feature", "LAN 分析资产同步"), spaceId)) {
                          QPointer<LanAnalysisAssetSyncTab> self(this);
                          return new core::access::PermissionBlockedView(
                              *block, core::async::bindFrame(
                                          [](auto self) -> QCoro::Task<void> {
                                            if (self && self->scope() != nullptr) {
                                              (void)self->scope()->read(features::lan::lanShareConfigProvider.notifier()).refresh();
                                            }
                                            co_return;
                                          },
                                          self));
                        }
                        return syncHintView(QStringLiteral("error_outline"),
                                            syncText(this, "text_analysis.asset_sync.config_failed", "局域网配置读取失败"),
                                            core::services::publicErrorMessage(failure));
                      });
  v.content->setVisible(kind == 0);
  // Everything further down needs the configuration's value, which exists for kind 0 alone.
  if (kind != 0) return;

  const auto& lan = config.requireValue();
  // The search field sits in the header only when stacked and at least 600 wide: at 700 stacked it
  // does, at 500 stacked or when side by side it gets its own row. The 600 matches the one in
  // resizeEvent().
  arrange(sideBySide_, !sideBySide_ && width() >= 600, !eligible.isEmpty());
  setTextIfChanged(v.title, syncText(this, "text_analysis.asset_sync.peers_title", "可同步节点"));
  const QString refresh = syncText(this, "text_analysis.asset_sync.refresh", "刷新");
  if (v.refresh->accessibleName() != refresh) {
    core::widgets::setPlainToolTip(v.refresh, refresh);
    v.refresh->setAccessibleName(refresh);
  }
  // While the user types, field and provider already agree, so the cursor is left alone. The field
  // is rewritten only when the search was changed from elsewhere.
  if (search_->text() != search) {
    search_->setText(search);
    search_->setCursorPosition(static_cast<int>(search.size()));
  }
  // Copied for the prompt's callback, which runs after this update, when the reference to the
  // configuration is no longer valid.
  const bool hasPassword = lan.hasPassword;
  (void)v.guide->show(std::optional(std::tuple(lan.hasPassword, lan.enabled, lan.shareAnalysisAssetSync, textLanguage)),
                      [this, &lan, hasPassword](const auto&, QWidget* holder) -> QWidget* {
                        const auto& prompt = parts_.lanSetupPrompt;
                        // With no prompt supplied the slot has no block, and the holder is hidden
                        // below.
                        if (!prompt) return nullptr;
                        QPointer<LanAnalysisAssetSyncTab> self(this);
                        return prompt({lan.hasPassword, lan.enabled, lan.shareAnalysisAssetSync,
                                       syncText(this, "text_analysis.asset_sync.feature_name", "分析资产同步"),
                                       syncText(this, "text_analysis.asset_sync.scope_text", "已授权的当前 space"),
                                       [self, hasPassword](const QString& action) {
                                         // The prompt can call back at a later time, so the tab is
                                         // reached through a QPointer and the action is dropped if
                                         // it is gone.
                                         if (self) {
                                           self->runPromptAction(action, hasPassword);
                                         }
                                       }},
                                      holder);
                      });
  // A guide with nothing to say hides itself; its place then takes no room either.
  v.guide->holder()->setVisible(v.guide->block() != nullptr && !v.guide->block()->isHidden());
  // The two hints exclude each other. With no eligible peer the first shows; with three eligible
  // and none matching the search, the second does.
  v.noPeers->setVisible(eligible.isEmpty());
  v.noMatch->setVisible(!eligible.isEmpty() && filtered.isEmpty());
  if (eligible.isEmpty()) {
    v.noPeers->setTexts(syncText(this, "text_analysis.asset_sync.no_peers", "没有可同步节点"),
                        syncText(this, "text_analysis.asset_sync.no_peers_hint",
                                 "需要对端在线、使用相同 LAN 密码，并开放当前 space 的分析资产同步能力。"));
  } else if (filtered.isEmpty()) {
    v.noMatch->setTexts(syncText(this, "text_analysis.asset_sync.no_matching_peers", "没有匹配节点"),
                        syncText(this, "text_analysis.asset_sync.no_matching_peers_hint", "可按节点备注、机器昵称、IP 或 ID 搜索。"));
  }
  const QString selectedId = peer ? peer->peerId : QString();
  QPointer<LanAnalysisAssetSyncTab> self(this);
  // A tap only stores the id. The tile's look and the detail change when the watched provider
  // brings the next update.
  const auto onSelect = [self](const QString& peerId) {
    if (self && self->scope() != nullptr) {
      self->scope()->read(selectedAnalysisAssetSyncPeerProvider.notifier()).setState(peerId);
    }
  };
  // Tiles are matched by peer id, so a peer that stays in the list keeps its tile and a new id
  // gets a new one. The last function brings a tile up to date, including its selection, which is
  // how the old and the new choice both change.
  v.tiles->sync(
      filtered, [](const LanPeerInfo& p) { return p.peerId; }, [&onSelect](const LanPeerInfo&) { return new PeerTile(onSelect); },
      [&selectedId](PeerTile& tile, const LanPeerInfo& p) { tile.show(p, p.peerId == selectedId); });
}

}  // namespace features::text_analysis
