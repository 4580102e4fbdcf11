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
#include "core/debug/mcp_debug_keys.h"
#include "core/i18n/i18n_providers.h"
#include "core/layout/app_layout_constraints.h"
#include "core/services/public_failure.h"
#include "core/theme/material_icons.h"
#include "core/theme/spacing.h"
#include "core/theme/theme_context.h"
#include "core/widgets/page_parts.h"
#include "core/widgets/plain_text.h"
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

QString syncText(const QWidget* context, const char* key, const char* fallback, const core::i18n::I18nArgs& args = {}) {
  return core::i18n::tr(context, QString::fromLatin1(key), QString::fromUtf8(fallback), args);
}

QColor syncHint(const QWidget* w) { return toQColor(ThemeContextX::semantic(w).textMuted); }
QColor syncPrimary(const QWidget* w) { return toQColor(ThemeContextX::scheme(w).primary); }

// A centred hint: a large icon in the hint colour, the title and the body.
QWidget* syncHintView(const QString& icon, const QString& title, const QString& body) {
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

QString syncAssetName(const QWidget* context, const AnalysisAssetManifestView& asset) {
  auto* scope = core::state::findScope(context);
  return analysisAssetSyncName(scope ? scope->read(core::i18n::effectiveI18nProvider) : std::nullopt, asset);
}

QString syncProgressText(const QWidget* context, const AnalysisSyncEventView& event) {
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
  auto* chip = new core::widgets::PageCard(parent, false,
                                           [](const QWidget* w) { return toQColor(ThemeContextX::scheme(w).surfaceContainerHigh); },
                                           [](const QWidget* w) { return toQColor(ThemeContextX::scheme(w).surfaceContainerHigh); });
  auto* row = new QHBoxLayout(chip);
  row->setContentsMargins(8, 3, 10, 3);
  row->setSpacing(Spacing::xs);
  row->addWidget(pageIcon(icon, 14, syncHint, chip));
  auto* label = pageLabel(text, TextRole::labelSmall, chip);
  row->addWidget(label);
  return chip;
}

struct SyncSegment {
  const char* id;
  const char* labelKey;
  const char* label;
  const char* icon;
  const char* descriptionKey;
  const char* description;
};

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
constexpr SyncSegment kPolicySegments[] = {
    {"merge_append_only", "text_analysis.asset_sync.policy_merge", "追加合并", "merge",
     "text_analysis.asset_sync.policy_merge_description", "只追加远端缺失条目，默认策略，适合多人维护词典。"},
    {"reject_older", "text_analysis.asset_sync.policy_reject_older", "保留较新", "history_toggle_off",
     "text_analysis.asset_sync.policy_reject_older_description", "远端版本更旧时拒绝写入，适合保护本机新数据。"},
    {"overwrite", "text_analysis.asset_sync.policy_overwrite", "覆盖本机", "download_done",
     "text_analysis.asset_sync.policy_overwrite_description", "用远端资产覆盖本机同类资产，适合明确以远端为准。"},
};

// A shaded box: the title and the selected value's description beside a row of segments.
QWidget* syncSelector(QWidget* context, const char* titleKey, const char* title, const SyncSegment* segments, int count,
                      int selected, const char* prefix, std::function<void(int)> onChange) {
  auto* box = new PageCard(nullptr, false, [](const QWidget* w) { return toQColor(ThemeContextX::scheme(w).surfaceContainer); },
                           [](const QWidget* w) { return toQColor(ThemeContextX::scheme(w).surfaceContainer); });
  auto* wrap = new core::widgets::WrapLayout(box, 16, 8);
  wrap->setContentsMargins(Insets::symmetric(Spacing::lg, Spacing::mdPlus));
  auto* text = new QWidget(box);
  text->setMinimumWidth(180);
  text->setMaximumWidth(340);
  auto* textColumn = new QVBoxLayout(text);
  textColumn->setContentsMargins(Insets::none);
  textColumn->setSpacing(Spacing::xxs);
  textColumn->addWidget(pageLabel(syncText(context, titleKey, title), TextRole::labelLarge, text));
  auto* description = pageLabel(syncText(context, segments[selected].descriptionKey, segments[selected].description),
                                TextRole::bodySmall, text, nullptr, true);
  pageTint(description, syncHint);
  textColumn->addWidget(description);
  wrap->addWidget(text);
  auto* segmentsBox = new QWidget(box);
  auto* row = new QHBoxLayout(segmentsBox);
  row->setContentsMargins(Insets::none);
  row->setSpacing(Spacing::none);
  auto* group = new QButtonGroup(segmentsBox);
  for (int i = 0; i < count; ++i) {
    auto* button = pageButton(syncText(context, segments[i].labelKey, segments[i].label), i == selected ? "tonal" : "outlined",
                              segmentsBox, QString::fromLatin1(segments[i].icon));
    button->setObjectName(QStringLiteral("text_analysis_asset_sync_%1_%2").arg(QLatin1String(prefix), QLatin1String(segments[i].id)));
    button->setCheckable(true);
    button->setChecked(i == selected);
    button->setEnabled(static_cast<bool>(onChange));
    group->addButton(button, i);
    row->addWidget(button);
  }
  if (onChange) {
    QObject::connect(group, &QButtonGroup::idClicked, segmentsBox, [onChange, selected](int id) {
      if (id != selected) {
        onChange(id);
      }
    });
  }
  wrap->addWidget(segmentsBox);
  return box;
}

}  // namespace

LanAssetSyncDetailPanel::LanAssetSyncDetailPanel(QWidget* parent) : ConsumerWidget(parent) {
  setObjectName(QStringLiteral("text_analysis_asset_sync_detail"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(Insets::none);
}

void LanAssetSyncDetailPanel::setInputs(std::optional<LanPeerInfo> peer, QString spaceId, QString language) {
  if (peer == peer_ && spaceId == spaceId_ && language == language_) {
    return;
  }
  peer_ = std::move(peer);
  spaceId_ = std::move(spaceId);
  language_ = std::move(language);
  scheduleUpdate();
}

void LanAssetSyncDetailPanel::updateView() {
  (void)watch(core::i18n::effectiveI18nProvider);
  const auto operation = watch(lanAnalysisAssetSyncOperationProvider);
  const int eligibleCount = static_cast<int>(watch(analysisAssetSyncPeersProvider).size());
  const auto scope = watch(selectedAnalysisAssetSyncScopeProvider);
  QString key;
  QWidget* body = nullptr;
  if (!peer_) {
    key = QStringLiteral("none");
    if (key != shownKey_) {
      body = syncHintView(QStringLiteral("sync_disabled"), syncText(this, "text_analysis.asset_sync.pick_peer", "选择一个节点"),
                          syncText(this, "text_analysis.asset_sync.pick_peer_hint", "同一 space 的在线节点会显示在左侧。"));
    }
  } else {
    const LanAnalysisAssetSyncDiffQuery query{peer_->peerId, spaceId_, language_, scope};
    const auto diff = watch(lanAnalysisAssetSyncDiffProvider(query));
    const int diffKind = diff.hasError() ? 1 : !diff.hasValue() ? 2 : 0;
    key = QStringLiteral("%1|%2|%3|%4|%5|%6|%7|%8")
              .arg(peer_->peerId, peer_->effectiveName(), spaceId_, language_)
              .arg(static_cast<int>(scope))
              .arg(diffKind)
              .arg(QString::number(eligibleCount) + (operation.isLoading ? QStringLiteral("b") : QStringLiteral("i")) +
                   QString::number(static_cast<int>(operation.policy)) +
                   (operation.lastEvent ? operation.lastEvent->progressText() + operation.lastEvent->messageOrFallback() +
                                              operation.lastEvent->peerId() + operation.lastEvent->assetLabel() +
                                              (operation.lastEvent->isError() ? QStringLiteral("E") : QString())
                                        : QString()))
              .arg(diffKind == 0 ? QString::number(diff.requireValue().remoteOnly.size()) + u'/' +
                                       QString::number(diff.requireValue().modified.size()) + u'/' +
                                       QString::number(diff.requireValue().localOnly.size())
                                 : QString());
    if (diffKind == 0) {
      for (const auto& a : diff.requireValue().remoteOnly + diff.requireValue().modified + diff.requireValue().localOnly) {
        key += a.stableKey() + a.sha256();
      }
    }
    if (key != shownKey_) {
      auto* frame = new PageCard;
      auto* column = new QVBoxLayout(frame);
      column->setContentsMargins(Spacing::xl, Spacing::lgPlus, Spacing::xl, Spacing::xl);
      column->setSpacing(Spacing::lgPlus);
      column->addWidget(buildHeader(*peer_));
      if (diffKind == 2) {
        auto* wait = new QProgressBar(frame);
        wait->setRange(0, 0);
        wait->setTextVisible(false);
        wait->setFixedHeight(4);
        wait->setAccessibleName(syncText(this, "text_analysis.asset_sync.comparing", "正在对比"));
        column->addWidget(wait);
      } else if (diffKind == 1) {
        column->addWidget(syncHintView(QStringLiteral("error_outline"),
                                       syncText(this, "text_analysis.asset_sync.diff_failed", "同步状态读取失败"),
                                       core::services::publicErrorMessage(diff.error()->exception)));
      } else {
        column->addWidget(buildDiff(diff.requireValue(), *peer_));
      }
      body = frame;
    }
  }
  if (body == nullptr) {
    return;
  }
  shownKey_ = key;
  if (body_ != nullptr) {
    body_->deleteLater();
  }
  body_ = body;
  layout()->addWidget(body_);
}

QWidget* LanAssetSyncDetailPanel::buildHeader(const LanPeerInfo& peer) {
  const auto operation = read(lanAnalysisAssetSyncOperationProvider);
  const bool busy = operation.isLoading;
  const auto syncScope = read(selectedAnalysisAssetSyncScopeProvider);
  const int eligible = static_cast<int>(read(analysisAssetSyncPeersProvider).size());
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
  auto* name = pageLabel(peer.effectiveName(), TextRole::titleMedium, identity);
  name->setObjectName(QStringLiteral("text_analysis_asset_sync_peer_name"));
  identityColumn->addWidget(name);
  auto* metas = new QWidget(identity);
  auto* metaWrap = new core::widgets::WrapLayout(metas, 6, 6);
  metaWrap->setContentsMargins(Insets::none);
  metaWrap->addWidget(syncMetaChip(QStringLiteral("workspaces"), spaceId_, metas));
  metaWrap->addWidget(syncMetaChip(QStringLiteral("language"), language_, metas));
  metaWrap->addWidget(syncMetaChip(QStringLiteral("route"), peer.address, metas));
  identityColumn->addWidget(metas);
  wrap->addWidget(identity);
  auto* actions = new QWidget(top);
  auto* actionRow = new QHBoxLayout(actions);
  actionRow->setContentsMargins(Insets::none);
  actionRow->setSpacing(Spacing::md);
  auto* compare = pageIconButton(QStringLiteral("compare_arrows"), syncText(this, "text_analysis.asset_sync.recompare", "重新对比"), actions);
  compare->setObjectName(QStringLiteral("text_analysis_asset_sync_recompare"));
  compare->setEnabled(!busy);
  auto* pullPeer = pageButton(syncText(this, "text_analysis.asset_sync.pull_peer", "拉取当前节点"), "filled", actions,
                              QStringLiteral("download"));
  pullPeer->setObjectName(QStringLiteral("text_analysis_asset_sync_pull_peer"));
  pullPeer->setEnabled(!busy);
  auto* pullAll = pageButton(syncText(this, "text_analysis.asset_sync.pull_all", "从全部拉取"), "outlined", actions,
                             QStringLiteral("hub"));
  pullAll->setObjectName(QStringLiteral("text_analysis_asset_sync_pull_all"));
  pullAll->setEnabled(!busy && eligible > 0);
  actionRow->addWidget(compare);
  actionRow->addWidget(pullPeer);
  actionRow->addWidget(pullAll);
  wrap->addWidget(actions);
  column->addWidget(top);
  const QString peerId = peer.peerId;
  connect(compare, &QToolButton::clicked, this, [this, peerId] {
    if (scope() != nullptr) {
      scope()->invalidate(lanAnalysisAssetSyncDiffProvider(
          {peerId, spaceId_, language_, read(selectedAnalysisAssetSyncScopeProvider)}));
    }
  });
  connect(pullPeer, &QPushButton::clicked, this, [this, peerId] {
    auto task = read(lanAnalysisAssetSyncOperationProvider.notifier())
                    .syncPeers(language_, {peerId}, read(selectedAnalysisAssetSyncScopeProvider), spaceId_);
    (void)task;
  });
  connect(pullAll, &QPushButton::clicked, this, [this] {
    auto task = read(lanAnalysisAssetSyncOperationProvider.notifier())
                    .syncPeers(language_, {}, read(selectedAnalysisAssetSyncScopeProvider), spaceId_, true);
    (void)task;
  });
  column->addWidget(syncSelector(this, "text_analysis.asset_sync.scope_title", "同步范围", kScopeSegments, 4,
                                 static_cast<int>(syncScope), "scope",
                                 busy ? std::function<void(int)>() : [this](int id) {
                                   read(selectedAnalysisAssetSyncScopeProvider.notifier())
                                       .setState(static_cast<AnalysisAssetSyncScope>(id));
                                 }));
  column->addWidget(syncSelector(this, "text_analysis.asset_sync.policy_title", "冲突策略", kPolicySegments, 3,
                                 static_cast<int>(operation.policy), "policy",
                                 busy ? std::function<void(int)>() : [this](int id) {
                                   read(lanAnalysisAssetSyncOperationProvider.notifier())
                                       .setPolicy(static_cast<AnalysisSyncPolicy>(id));
                                 }));
  if (busy || operation.lastEvent) {
    const bool failed = operation.lastEvent && operation.lastEvent->isError();
    auto* progress = new PageCard(header, false,
                                  [failed](const QWidget* w) {
                                    const auto& s = ThemeContextX::statusVisual(w);
                                    QColor c = failed ? toQColor(s.errorBackground) : toQColor(ThemeContextX::scheme(w).primaryContainer);
                                    if (!failed) {
                                      c.setAlphaF(0.45);
                                    }
                                    return c;
                                  },
                                  [failed](const QWidget* w) {
                                    return failed ? toQColor(ThemeContextX::statusVisual(w).errorBorder) : syncPrimary(w);
                                  });
    progress->setObjectName(QStringLiteral("text_analysis_asset_sync_progress"));
    auto* progressColumn = new QVBoxLayout(progress);
    progressColumn->setContentsMargins(Spacing::lg, Spacing::mdPlus, Spacing::lg, Spacing::lg);
    progressColumn->setSpacing(Spacing::md);
    auto* first = new QHBoxLayout;
    first->addWidget(pageIcon(failed ? QStringLiteral("error") : QStringLiteral("sync"), 18,
                              [failed](const QWidget* w) {
                                return failed ? toQColor(ThemeContextX::statusVisual(w).error) : syncPrimary(w);
                              },
                              progress));
    auto* title = pageLabel(failed  ? syncText(this, "text_analysis.asset_sync.failed", "同步失败")
                            : busy  ? syncText(this, "text_analysis.asset_sync.running", "正在同步")
                                    : syncText(this, "text_analysis.asset_sync.done", "同步完成"),
                            TextRole::labelLarge, progress);
    title->setObjectName(QStringLiteral("text_analysis_asset_sync_progress_title"));
    first->addWidget(title, 1);
    first->addWidget(pageLabel(operation.lastEvent ? syncProgressText(this, *operation.lastEvent)
                                                   : syncText(this, "text_analysis.asset_sync.preparing", "准备中"),
                               TextRole::labelSmall, progress));
    progressColumn->addLayout(first);
    auto* bar = new QProgressBar(progress);
    bar->setTextVisible(false);
    bar->setFixedHeight(4);
    bar->setAccessibleName(title->text());
    if (busy && !failed) {
      bar->setRange(0, 0);
    } else {
      bar->setRange(0, 1);
      bar->setValue(1);
    }
    progressColumn->addWidget(bar);
    auto* chips = new QWidget(progress);
    auto* chipWrap = new core::widgets::WrapLayout(chips, 6, 6);
    chipWrap->setContentsMargins(Insets::none);
    const auto& event = operation.lastEvent;
    chipWrap->addWidget(syncMetaChip(QStringLiteral("lan"),
                                     event && !event->peerId().isEmpty() ? event->peerId()
                                                                         : syncText(this, "text_analysis.asset_sync.all_peers", "全部节点"),
                                     chips));
    chipWrap->addWidget(syncMetaChip(QStringLiteral("inventory_2"),
                                     event ? (event->hasAsset() ? syncAssetName(this, event->asset()) : QString())
                                           : syncText(this, "text_analysis.asset_sync.waiting_asset", "等待资产"),
                                     chips));
    chipWrap->addWidget(syncMetaChip(QStringLiteral("info"),
                                     event ? syncEventMessage(this, *event)
                                           : syncText(this, "text_analysis.asset_sync.waiting_event", "等待同步事件"),
                                     chips));
    progressColumn->addWidget(chips);
    column->addWidget(progress);
  }
  return header;
}

QWidget* LanAssetSyncDetailPanel::buildDiff(const AnalysisAssetDiffView& diff, const LanPeerInfo& peer) {
  if (diff.isClean()) {
    return syncHintView(QStringLiteral("check_circle"), syncText(this, "text_analysis.asset_sync.clean", "两端已一致"),
                        syncText(this, "text_analysis.asset_sync.clean_hint", "当前语言的分析资产没有差异。"));
  }
  const auto operation = read(lanAnalysisAssetSyncOperationProvider);
  const bool busy = operation.isLoading;
  const auto scope = read(selectedAnalysisAssetSyncScopeProvider);
  auto* box = new QWidget;
  auto* column = new QVBoxLayout(box);
  column->setContentsMargins(Insets::none);
  column->setSpacing(Spacing::lgPlus);
  const QString policyIcon = QString::fromLatin1(kPolicySegments[static_cast<int>(operation.policy)].icon);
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
  const Section sections[] = {
      {&diff.remoteOnly, "text_analysis.asset_sync.remote_only", "仅远端存在", "text_analysis.asset_sync.remote_only_hint",
       "拉取后会新增到本机当前 space。", QStringLiteral("download"), "text_analysis.asset_sync.pull_to_local", "拉取到本机"},
      {&diff.modified, "text_analysis.asset_sync.modified", "两端已修改", "text_analysis.asset_sync.modified_hint",
       "两端同时变化，将按当前冲突策略处理。", policyIcon, "text_analysis.asset_sync.pull_by_policy", "按当前策略拉取"},
      {&diff.localOnly, "text_analysis.asset_sync.local_only", "仅本机存在", "text_analysis.asset_sync.local_only_hint",
       "pull-only 同步不会写入远端，这些资产会保留在本机。", QString(), nullptr, nullptr},
  };
  for (const auto& section : sections) {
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
      chipWrap->addWidget(syncMetaChip(QStringLiteral("format_list_numbered"),
                                       QString::number(asset.entryCount()) + syncText(this, "text_analysis.asset_sync.entries", " 条"),
                                       chips));
      chipWrap->addWidget(syncMetaChip(QStringLiteral("storage"), asset.formattedSize(), chips));
      chipWrap->addWidget(syncMetaChip(QStringLiteral("tag"), asset.shortSha(), chips));
      text->addWidget(chips);
      row->addLayout(text, 1);
      if (section.labelKey != nullptr) {
        auto* pull = pageIconButton(section.icon, syncText(this, section.labelKey, section.label), tile, syncPrimary);
        pull->setObjectName(core::debug::MCPDebugKeys::textAnalysisAssetSyncPull(asset.stableKey()));
        pull->setEnabled(!busy);
        const QString peerId = peer.peerId;
        connect(pull, &QToolButton::clicked, this, [this, asset, peerId, scope] {
          auto& op = read(lanAnalysisAssetSyncOperationProvider.notifier());
          auto task = op.pull(asset, language_, peerId, read(lanAnalysisAssetSyncOperationProvider).policy, scope, spaceId_);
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

LanAnalysisAssetSyncTab::LanAnalysisAssetSyncTab(LanAssetSyncParts parts, QWidget* parent)
    : ConsumerWidget(parent), parts_(std::move(parts)) {
  setObjectName(QStringLiteral("text_analysis_asset_sync_tab"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(Insets::symmetric(Spacing::xl, Spacing::lg));
  // Both live on across rebuilds of the body; unplaced they wait hidden under the tab.
  detail_ = new LanAssetSyncDetailPanel(this);
  detail_->hide();
  search_ = new QLineEdit(this);
  search_->hide();
  search_->setObjectName(QStringLiteral("text_analysis_asset_sync_peer_search"));


  connect(search_, &QLineEdit::textEdited, this, [this](const QString& text) {
    if (scope() != nullptr) {
      scope()->read(analysisAssetSyncPeerSearchProvider.notifier()).setState(text);
    }
  });
}

void LanAnalysisAssetSyncTab::resizeEvent(QResizeEvent* event) {
  const double width = event->size().width() - 32;
  const bool side = core::layout::AppLayoutConstraints::canUseToolSidePanel(width, 0.32, 280, 360, 16);
  if (side != sideBySide_) {
    sideBySide_ = side;
    shownKey_.clear();
    scheduleUpdate();
  }
  ConsumerWidget::resizeEvent(event);
}

void LanAnalysisAssetSyncTab::runPromptAction(const QString& action, bool hasPassword) {
  auto* container = scope();
  if (container == nullptr) {
    return;
  }
  // The switch the prompt shows follows the configuration; only a failure is told.
  const auto turnOn = [](QPointer<LanAnalysisAssetSyncTab> self, QString key) -> QCoro::Task<> {
    const auto failure =
        co_await self->scope()->read(features::lan::lanShareConfigProvider.notifier()).toggle(key, true);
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
      if (!self || !password || password->isEmpty() || self->scope() == nullptr) {
        co_return;
      }
      const auto failure =
          co_await self->scope()->read(features::lan::lanShareConfigProvider.notifier()).setPassword(*password);
      if (self && self->scope() != nullptr) features::lan::tellLanPasswordOutcome(*self->scope(), failure);
    };
    auto task = ask(self, hasPassword, parts_.askLanPassword);
    (void)task;
  }
}

QWidget* LanAnalysisAssetSyncTab::buildPeerColumn(const QList<LanPeerInfo>& eligible, const QList<LanPeerInfo>& filtered,
                                                  const QString& search, const QString& selectedId, bool hasPassword,
                                                  bool lanEnabled, bool capability) {
  auto* box = new PageCard;
  box->setObjectName(QStringLiteral("text_analysis_asset_sync_peers"));
  auto* column = new QVBoxLayout(box);
  column->setContentsMargins(Insets::all(Spacing::lg));
  column->setSpacing(Spacing::mdPlus);
  auto* header = new QHBoxLayout;
  header->addWidget(pageLabel(syncText(this, "text_analysis.asset_sync.peers_title", "可同步节点"), TextRole::titleSmall, box), 1);
  auto* refresh = pageIconButton(QStringLiteral("refresh"), syncText(this, "text_analysis.asset_sync.refresh", "刷新"), box);
  refresh->setObjectName(QStringLiteral("text_analysis_asset_sync_refresh"));
  connect(refresh, &QToolButton::clicked, this, [this] {
    if (auto* container = scope()) {
      container->invalidate(features::lan::lanShareConfigProvider);
      auto task = container->read(features::lan_sharing::lanPeersProvider.notifier()).refresh();
      (void)task;
    }
  });
  const bool wide = !sideBySide_ && width() >= 600;
  if (!eligible.isEmpty() && wide) {
    search_->setFixedWidth(220);
    header->addWidget(search_);
  }
  header->addWidget(refresh);
  column->addLayout(header);
  if (!eligible.isEmpty() && !wide) {
    search_->setMinimumWidth(0);
    search_->setMaximumWidth(QWIDGETSIZE_MAX);
    column->addWidget(search_);
  }
  if (search_->text() != search) {
    search_->setText(search);
    search_->setCursorPosition(static_cast<int>(search.size()));
  }
  search_->setVisible(!eligible.isEmpty());
  column->addWidget(core::widgets::pageDivider(box));
  if (const auto& prompt = parts_.lanSetupPrompt) {
    QPointer<LanAnalysisAssetSyncTab> self(this);
    if (auto* guide = prompt({hasPassword, lanEnabled, capability,
                              syncText(this, "text_analysis.asset_sync.feature_name", "分析资产同步"),
                              syncText(this, "text_analysis.asset_sync.scope_text", "已授权的当前 space"),
                              [self, hasPassword](const QString& action) {
                                if (self) {
                                  self->runPromptAction(action, hasPassword);
                                }
                              }},
                             box)) {
      column->addWidget(guide);
    }
  }
  if (eligible.isEmpty()) {
    column->addWidget(syncHintView(QStringLiteral("hub"), syncText(this, "text_analysis.asset_sync.no_peers", "没有可同步节点"),
                                   syncText(this, "text_analysis.asset_sync.no_peers_hint",
                                            "需要对端在线、使用相同 LAN 密码，并开放当前 space 的分析资产同步能力。")));
  } else if (filtered.isEmpty()) {
    column->addWidget(syncHintView(QStringLiteral("search_off"),
                                   syncText(this, "text_analysis.asset_sync.no_matching_peers", "没有匹配节点"),
                                   syncText(this, "text_analysis.asset_sync.no_matching_peers_hint", "可按节点备注、机器昵称、IP 或 ID 搜索。")));
  }
  for (const auto& peer : filtered) {
    const bool selected = peer.peerId == selectedId;
    auto* tile = new PageCard(box, true,
                              [selected](const QWidget* w) {
                                return selected ? toQColor(ThemeContextX::scheme(w).primaryContainer)
                                                : toQColor(ThemeContextX::scheme(w).surfaceContainerLow);
                              },
                              [selected](const QWidget* w) {
                                return selected ? toQColor(ThemeContextX::scheme(w).primaryContainer)
                                                : toQColor(ThemeContextX::scheme(w).surfaceContainerLow);
                              });
    tile->setObjectName(core::debug::MCPDebugKeys::textAnalysisAssetSyncPeer(peer.peerId));
    tile->setAccessibleName(peer.displayNameWithAddress());
    auto* row = new QHBoxLayout(tile);
    row->setContentsMargins(Spacing::mdPlus, Spacing::md, Spacing::lg, Spacing::md);
    row->setSpacing(Spacing::mdPlus);
    row->addWidget(pageIcon(QStringLiteral("lan"), 20, selected ? core::widgets::PageColor(syncPrimary) : core::widgets::PageColor(syncHint), tile));
    auto* text = new QVBoxLayout;
    text->setSpacing(Spacing::xxs);
    auto* name = pageLabel(peer.displayNameWithAddress(), TextRole::labelLarge, tile);
    if (selected) {
      QFont f = name->font();
      f.setWeight(QFont::DemiBold);
      name->setFont(f);
    }
    text->addWidget(name);
    auto* id = pageLabel(peer.peerId, TextRole::labelSmall, tile);
    pageTint(id, syncHint);
    text->addWidget(id);
    row->addLayout(text, 1);
    const bool online = peer.online;
    auto* dot = pageIcon(QStringLiteral("circle"), 10,
                         [online](const QWidget* w) {
                           return online ? toQColor(ThemeContextX::statusVisual(w).success) : syncHint(w);
                         },
                         tile);
    row->addWidget(dot);
    const QString peerId = peer.peerId;
    connect(tile, &PageCard::clicked, this, [this, peerId] {
      if (scope() != nullptr) {
        scope()->read(selectedAnalysisAssetSyncPeerProvider.notifier()).setState(peerId);
      }
    });
    column->addWidget(tile);
  }
  column->addStretch(1);
  return box;
}

void LanAnalysisAssetSyncTab::updateView() {
  (void)watch(core::i18n::effectiveI18nProvider);
  search_->setPlaceholderText(syncText(this, "text_analysis.asset_sync.search_peers", "搜索节点"));
  search_->setAccessibleName(search_->placeholderText());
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
  const auto peer = resolveAnalysisAssetSyncPeer(eligible, stored);
  if (peer && peer->peerId != stored) {
    QPointer<LanAnalysisAssetSyncTab> self(this);
    const QString id = peer->peerId;
    core::async::singleShot(core::async::Duration(0), this, [self, id] {
      if (self && self->scope() != nullptr) {
        self->scope()->read(selectedAnalysisAssetSyncPeerProvider.notifier()).setState(id);
      }
    });
  }
  detail_->setInputs(peer, spaceId, language);

  QString key;
  QWidget* body = nullptr;
  const int kind = config.hasError() ? 1 : !config.hasValue() ? 2 : 0;
  if (kind == 2) {
    key = QStringLiteral("loading");
    if (key != shownKey_) {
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
      body = wait;
    }
  } else if (kind == 1) {
    key = QStringLiteral("error");
    if (key != shownKey_) {
      const auto failure = config.error()->exception;
      if (auto block = core::access::AccessBlock::fromError(
              failure, syncText(this, "text_analysis.asset_sync.block_feature", "LAN 分析资产同步"), spaceId)) {
        QPointer<LanAnalysisAssetSyncTab> self(this);
        body = new core::access::PermissionBlockedView(*block, [self]() -> QCoro::Task<void> {
          if (self && self->scope() != nullptr) {
            self->scope()->invalidate(features::lan::lanShareConfigProvider);
          }
          co_return;
        });
      } else {
        body = syncHintView(QStringLiteral("error_outline"),
                            syncText(this, "text_analysis.asset_sync.config_failed", "局域网配置读取失败"),
                            core::services::publicErrorMessage(failure));
      }
    }
  } else {
    const auto& lan = config.requireValue();
    key = QStringLiteral("data|%1|%2|%3|%4|%5|%6")
              .arg(lan.hasPassword)
              .arg(lan.enabled)
              .arg(lan.shareAnalysisAssetSync)
              .arg(peer ? peer->peerId : QString())
              .arg(sideBySide_)
              .arg(width() >= 600);
    for (const auto& p : eligible) {
      key += u'|' + p.peerId + p.displayNameWithAddress() + (p.online ? u'1' : u'0');
    }
    key += u'#';
    for (const auto& p : filtered) {
      key += u'|' + p.peerId;
    }
    if (key != shownKey_) {
      search_->setParent(this);
      search_->hide();
      detail_->setParent(this);
      detail_->hide();
      auto* column = buildPeerColumn(eligible, filtered, search, peer ? peer->peerId : QString(), lan.hasPassword,
                                     lan.enabled, lan.shareAnalysisAssetSync);
      if (sideBySide_) {
        auto* row = new QWidget;
        auto* layout = new QHBoxLayout(row);
        layout->setContentsMargins(Insets::none);
        layout->setSpacing(Spacing::xl);
        auto* peersScroll = new QScrollArea(row);
        peersScroll->setFrameShape(QFrame::NoFrame);
        peersScroll->setWidgetResizable(true);
        peersScroll->setWidget(column);
        peersScroll->setFixedWidth(static_cast<int>(
            core::layout::AppLayoutConstraints::proportionalWidth(width() - 32, 0.32, 280, 360)));
        layout->addWidget(peersScroll);
        auto* detailScroll = new QScrollArea(row);
        detailScroll->setFrameShape(QFrame::NoFrame);
        detailScroll->setWidgetResizable(true);
        auto* holder = new QWidget;
        auto* holderColumn = new QVBoxLayout(holder);
        holderColumn->setContentsMargins(Insets::none);
        holderColumn->addWidget(detail_);
        detail_->show();
        holderColumn->addStretch(1);
        detailScroll->setWidget(holder);
        layout->addWidget(detailScroll, 1);
        body = row;
      } else {
        auto* scroll = new QScrollArea;
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setWidgetResizable(true);
        auto* holder = new QWidget;
        auto* holderColumn = new QVBoxLayout(holder);
        holderColumn->setContentsMargins(Insets::none);
        holderColumn->setSpacing(Spacing::xl);
        holderColumn->addWidget(column);
        holderColumn->addWidget(detail_);
        detail_->show();
        holderColumn->addStretch(1);
        scroll->setWidget(holder);
        body = scroll;
      }
    } else if (search_->text() != search) {
      search_->setText(search);
    }
  }
  if (body == nullptr) {
    return;
  }
  shownKey_ = key;
  if (body_ != nullptr) {
    if (body_->isAncestorOf(detail_)) {
      detail_->setParent(this);
      detail_->hide();
    }
    if (body_->isAncestorOf(search_)) {
      search_->setParent(this);
      search_->hide();
    }
    body_->deleteLater();
  }
  body_ = body;
  layout()->addWidget(body_);
}

}  // namespace features::text_analysis
