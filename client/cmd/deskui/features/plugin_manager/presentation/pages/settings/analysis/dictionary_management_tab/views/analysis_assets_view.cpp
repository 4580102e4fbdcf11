/*
 * Shows the text assets of one type and language as a column of cards, and opens the dialogs that
 * add, edit and delete them. updateView watches the providers, picks one of several screens for
 * slot_ and notes the pick in shownKind_, so a repeated pass does not rebuild what is already
 * there. Adding opens a dialog straight away with defaults from spec_, while editing first fetches
 * the stored content in loadAndEdit. Whether spec_.ruleKind is set decides between the rule form
 * and the plain text editor. Saves and deletes go to the dictionary operations; the list itself
 * changes when the watched provider delivers a new one.
 */
#include "features/plugin_manager/presentation/pages/settings/analysis/dictionary_management_tab/views/analysis_assets_view.h"

#include <QBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QToolButton>

#include "core/debug/mcp_debug_keys.h"
#include "core/i18n/i18n_providers.h"
#include "core/log/log.h"
#include "core/theme/theme_context.h"
#include "core/widgets/app_dialog.h"
#include "core/widgets/empty_state.h"
#include "core/widgets/wrap_layout.h"
#include "features/plugin_manager/presentation/pages/settings/analysis/dictionary_management_tab/providers/client_helpers.h"
#include "features/plugin_manager/presentation/pages/settings/analysis/dictionary_management_tab/providers/dictionary_operation_notifier.h"
#include "features/plugin_manager/presentation/pages/settings/analysis/dictionary_management_tab/providers/query_providers.h"
#include "features/plugin_manager/presentation/pages/settings/analysis/dictionary_management_tab/rule_form/rule_form_fields_view.h"
#include "features/plugin_manager/presentation/pages/settings/analysis/dictionary_management_tab/views/dictionary_view_kit.h"
#include "features/plugin_manager/presentation/plugin_style.h"

namespace features::plugin_manager::analysis {

namespace {

using core::theme::TextRole;
using core::theme::ThemeContextX;
using core::theme::toQColor;

// Measures the top-level window and not w itself, so a narrow panel in a wide window still counts
// as wide: 599 is compact, 600 is not. The dialogs ask once while they are being built, so a later
// resize does not rearrange their fields.
bool assetWindowCompact(const QWidget* w) { return w->window() != nullptr && w->window()->width() < 600; }

// font() hands out a read-only reference, so the weight is changed on a copy that is then set
// back; size and family stay those of the titleSmall role.
QLabel* assetTitle(const QString& text, QWidget* parent) {
  auto* label = pmLabel(text, TextRole::titleSmall, parent);
  QFont font = label->font();
  font.setWeight(QFont::DemiBold);
  label->setFont(font);
  return label;
}

// The id and name side by side (stacked in a narrow window) over the file name.
struct AssetIdentityFields {
  // A LabelledLine holds pointers: box goes into the layout, edit is read back on save. Copying
  // this struct into a callback therefore shares the same widgets, and the copy sees what the user
  // typed later.
  LabelledLine id;
  LabelledLine name;
  LabelledLine file;
};

// Equal stretch factors give id and name the same share of the row. The file name goes straight
// into the column, so it spans the full width in both arrangements.
void placeAssetIdentity(QVBoxLayout* column, bool compact, const AssetIdentityFields& fields) {
  auto* identity = new QBoxLayout(compact ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
  identity->setSpacing(12);
  identity->addWidget(fields.id.box, 1);
  identity->addWidget(fields.name.box, 1);
  column->addLayout(identity);
  column->addWidget(fields.file.box);
}

// Trimmed values. Once readAssetIdentity has returned one, assetId and displayName are not empty,
// while fileName may be.
struct AssetIdentity {
  QString assetId;
  QString displayName;
  QString fileName;
};

// Nothing while the id or the name is blank: the dialog stays open.
std::optional<AssetIdentity> readAssetIdentity(const AssetIdentityFields& fields) {
  // Trimming comes before the blank test, so an id of three spaces is refused just like an empty
  // one.
  AssetIdentity read{fields.id.edit->text().trimmed(), fields.name.edit->text().trimmed(), fields.file.edit->text().trimmed()};
  // The file name is left out of this test on purpose of the result: an asset can be saved with an
  // empty one.
  if (read.assetId.isEmpty() || read.displayName.isEmpty()) {
    return std::nullopt;
  }
  return read;
}

}  // namespace

// Builds the short facts under a tile. The entry count is present even when it is 0; the hash and
// the date are left out when the asset has none, so the list holds one to three texts.
QStringList analysisAssetTileFacts(const QWidget* context, const AnalysisTextAsset& asset) {
  QStringList facts;
  facts.append(dictText(context, "plugin_manager.assets.entry_count", "条目 {count}",
                        {{QStringLiteral("count"), QString::number(asset.entryCount)}}));
  if (!asset.sha256.isEmpty()) {
    // The first 12 characters are enough to tell versions apart at a glance; a shorter hash is
    // shown whole, because left() does not pad.
    facts.append(QStringLiteral("SHA ") + asset.sha256.left(12));
  }
  if (asset.updatedAt) {
    // The conversion to local time has to come before the date is taken: 23:30 UTC belongs to the
    // next day for a user at UTC+8.
    facts.append(asset.updatedAt->toLocalTime().date().toString(QStringLiteral("yyyy-MM-dd")));
  }
  return facts;
}

// Starts with text and button in one row; resizeEvent regroups the same two widgets later. The
// count is fixed at construction, so a changed list needs a new toolbar, which showAssets creates
// on each rebuild.
AnalysisAssetToolbar::AnalysisAssetToolbar(const QString& label, int count, const QString& addText, QWidget* parent)
    : QWidget(parent) {
  auto* text = pmLabel(label + QStringLiteral(" · ") + QString::number(count), TextRole::titleSmall, this, "muted");
  text->setObjectName(QStringLiteral("analysis_asset_toolbar_text"));
  text_ = text;
  auto* add = pmButton(addText, "filled", this, QStringLiteral("add"));
  add->setObjectName(QStringLiteral("analysis_asset_toolbar_add"));
  button_ = add;
  // The click is passed on as a signal of the toolbar, which leaves the choice of dialog to the
  // view that owns it.
  connect(add, &QPushButton::clicked, this, &AnalysisAssetToolbar::addRequested);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(8);
  auto* row = new QHBoxLayout;
  row->addWidget(text_, 1);
  row->addWidget(button_);
  layout->addLayout(row);
}

// Switches between a row and a stack at a toolbar width of 600. Unlike the dialogs, this looks at
// the toolbar's own new width, taken from the event.
void AnalysisAssetToolbar::resizeEvent(QResizeEvent* event) {
  const bool stacked = event->size().width() < 600;
  // The layout is rebuilt only when the width crosses the limit: going from 700 to 650 changes
  // nothing, going from 650 to 590 stacks the two widgets.
  if (stacked != stacked_) {
    stacked_ = stacked;
    auto* layout = static_cast<QVBoxLayout*>(this->layout());
    // takeAt hands the item over to the caller, hence the delete below. Layout items do not own
    // their widgets, so text_ and button_ survive as children of the toolbar and can be placed
    // again.
    while (auto* item = layout->takeAt(0)) {
      if (auto* inner = item->layout()) {
        while (inner->takeAt(0) != nullptr) {
        }
      }
      delete item;
    }
    if (stacked) {
      layout->addWidget(text_);
      layout->addWidget(button_, 0, Qt::AlignLeft);
    } else {
      auto* row = new QHBoxLayout;
      row->addWidget(text_, 1);
      row->addWidget(button_);
      layout->addLayout(row);
    }
  }
  QWidget::resizeEvent(event);
}

// Sets up an empty slot and draws nothing yet; updateView decides what goes into it. The object
// name reads spec_ and not the spec parameter, which has already been moved from at this point.
AnalysisAssetsView::AnalysisAssetsView(QString language, AnalysisAssetTabSpec spec, QWidget* parent)
    : ConsumerWidget(parent), language_(std::move(language)), spec_(std::move(spec)) {
  setObjectName(QStringLiteral("analysis_assets_view_") + QString::number(spec_.assetType));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  slot_ = new DictionarySlot(this);
  column->addWidget(slot_);
}

void AnalysisAssetsView::setLanguage(const QString& language) {
  if (language == language_) {
    return;
  }
  language_ = language;
  // Forgetting the shown screen forces a redraw. Without it, a new language whose list equals the
  // old one, such as two empty lists, would pass the comparison in updateView and keep the old
  // cards with the old language in their callbacks.
  shownKind_ = -1;
  scheduleUpdate();
}

// shownKind_ tells what slot_ holds: 0 the asset list, 1 the asset load error, 2 the placeholder
// rows, 3 the rule options error, and -1 nothing that may be kept. A branch refills the slot only
// when its number differs from the stored one.
void AnalysisAssetsView::updateView() {
  (void)watch(core::i18n::effectiveI18nProvider);
  // Rule tabs need the form options before the list can be used, so both early returns below keep
  // the list hidden until they have arrived. Tabs without a rule kind skip this block.
  if (spec_.ruleKind) {
    const auto options = watch(analysisRuleFormOptionsProvider);
    // The error kind is tested before hasValue, so a result of that kind shows the error whether
    // or not it also carries a value.
    if (asyncKindOf(options) == AsyncKind::error) {
      if (shownKind_ != 3) {
        slot_->set(core::widgets::EmptyState::error(
            dictText(this, "plugin_manager.assets.options_load_failed", "加载规则选项失败")));
      }
      shownKind_ = 3;
      return;
    }
    if (!options.hasValue()) {
      if (shownKind_ != 2) {
        slot_->set(dictionaryPlaceholderRows());
      }
      shownKind_ = 2;
      return;
    }
    // Changed options must be stored before the list is drawn, since the add and edit paths take
    // them from options_. The -1 makes the list be rebuilt even if the assets are the same.
    if (options_ != options.requireValue()) {
      options_ = options.requireValue();
      shownKind_ = -1;
    }
  }
  // Type and language together form the key, so after setLanguage the next pass watches another
  // entry.
  const auto assets = watch(analysisTextAssetsProvider({spec_.assetType, language_}));
  if (asyncKindOf(assets) == AsyncKind::error) {
    if (shownKind_ != 1) {
      slot_->set(new core::widgets::EmptyState(QStringLiteral("error_outline"),
                                               dictText(this, "plugin_manager.assets.load_failed", "加载失败"),
                                               dictText(this, "plugin_manager.assets.check_network", "请检查网络连接后重试")));
    }
    shownKind_ = 1;
    return;
  }
  if (!assets.hasValue()) {
    // Placeholder number 2 is shared with the options stage, so moving from waiting for options to
    // waiting for assets leaves the rows in place.
    if (shownKind_ != 2) {
      slot_->set(dictionaryPlaceholderRows());
    }
    shownKind_ = 2;
    return;
  }
  // An equal list is not rebuilt, which spares the existing cards. Both conditions are needed:
  // after an error shown_ may still equal the new list although the slot shows something else.
  if (shownKind_ == 0 && shown_ == assets.requireValue()) {
    return;
  }
  shownKind_ = 0;
  shown_ = assets.requireValue();
  showAssets(assets.requireValue());
}

// Builds a complete new column and hands it to slot_ at the end, so there is no updating of single
// cards.
void AnalysisAssetsView::showAssets(const QList<AnalysisTextAsset>& assets) {
  auto scrolled = pmScrolledColumn(nullptr, QMargins(0, 0, 4, 8), 8);
  auto* toolbar = new AnalysisAssetToolbar(spec_.label, static_cast<int>(assets.size()),
                                           dictText(this, "plugin_manager.assets.add", "添加"), scrolled.holder);
  // An empty asset means "add". In a rule tab options_ is already filled here, because updateView
  // does not reach showAssets without it.
  connect(toolbar, &AnalysisAssetToolbar::addRequested, this, [this] {
    if (spec_.ruleKind) {
      showRuleDialog(std::nullopt, std::nullopt, options_.value_or(AnalysisRuleFormOptions{}));
    } else {
      showTextDialog(std::nullopt, spec_.defaultContent);
    }
  });
  scrolled.column->addWidget(toolbar);
  if (assets.isEmpty()) {
    auto* add = pmButton(dictText(this, "plugin_manager.assets.add", "添加"), "filled", nullptr, QStringLiteral("add"));
    add->setObjectName(spec_.ruleKind ? core::debug::MCPDebugKeys::analysisRuleAdd(analysisRuleAssetKindName(*spec_.ruleKind))
                                      : QStringLiteral("analysis-asset-add-button"));
    // Connecting signal to signal sends this button down the same path as the one in the toolbar,
    // so the add logic exists once.
    connect(add, &QPushButton::clicked, toolbar, &AnalysisAssetToolbar::addRequested);
    scrolled.column->addWidget(new core::widgets::EmptyState(
        QStringLiteral("inbox"),
        dictText(this, "plugin_manager.assets.empty", "暂无{label}", {{QStringLiteral("label"), spec_.label}}), {}, add));
  }
  for (const auto& asset : assets) {
    auto* tile = new DictionaryCard(scrolled.holder);
    tile->setObjectName(QStringLiteral("analysis_asset_tile_") + asset.assetId);
    auto* row = new QHBoxLayout(tile);
    row->setContentsMargins(16, 12, 10, 12);
    row->setSpacing(8);
    auto* text = new QVBoxLayout;
    text->setSpacing(2);
    text->addWidget(assetTitle(asset.displayName, tile));
    auto* id = new core::widgets::ElidedText(asset.assetId, tile);
    id->setColorOf([](const QWidget* w) { return toQColor(ThemeContextX::semantic(w).textMuted); });
    text->addWidget(id);
    auto* facts = new QWidget(tile);
    auto* wrap = new core::widgets::WrapLayout(facts, 12, 4);
    wrap->setContentsMargins(0, 2, 0, 0);
    for (const auto& fact : analysisAssetTileFacts(this, asset)) {
      wrap->addWidget(pmLabel(fact, TextRole::labelSmall, facts, "secondary"));
    }
    text->addWidget(facts);
    row->addLayout(text, 1);
    auto* edit = pmIconButton(QStringLiteral("edit"), dictText(this, "plugin_manager.assets.edit", "编辑"), tile, {}, 18);
    edit->setObjectName(QStringLiteral("analysis_asset_edit_") + asset.assetId);
    auto* remove = pmIconButton(QStringLiteral("delete"), dictText(this, "plugin_manager.assets.delete", "删除"), tile,
                                [](const QWidget* w) { return toQColor(ThemeContextX::statusVisual(w).error); }, 18);
    remove->setObjectName(QStringLiteral("analysis_asset_delete_") + asset.assetId);
    row->addWidget(edit, 0, Qt::AlignTop);
    row->addWidget(remove, 0, Qt::AlignTop);
    // The asset is captured by value: the loop reference ends with this function, while the click
    // comes later.
    connect(edit, &QToolButton::clicked, this, [this, asset] { editAsset(asset); });
    connect(remove, &QToolButton::clicked, this, [this, asset] { confirmDelete(asset); });
    scrolled.column->addWidget(tile);
  }
  scrolled.column->addStretch(1);
  // setWidget makes the scroll area the owner of the holder, and with it of the toolbar and cards.
  scrolled.scroll->setWidget(scrolled.holder);
  slot_->set(scrolled.scroll);
}

// The task object may go at once: a QCoro task starts running at the call and carries on without
// it.
void AnalysisAssetsView::editAsset(const AnalysisTextAsset& asset) {
  auto task = loadAndEdit(asset);
  (void)task;
}

// The asset is taken by value so that the coroutine keeps its own copy; a reference could outlive
// the card callback it came from.
QCoro::Task<> AnalysisAssetsView::loadAndEdit(AnalysisTextAsset asset) {
  // The view can be destroyed during either co_await. The QPointer turns null then, and it has to
  // be tested before a member is used again.
  QPointer<AnalysisAssetsView> self(this);
  auto* scope = core::state::findScope(this);
  if (scope == nullptr) {
    co_return;
  }
  try {
    // The active space is part of the key, and type, language and space are fixed before the wait
    // begins.
    const AssetContentKey key{asset.assetId, spec_.assetType, language_, readActiveAnalysisSpaceId(*scope)};
    if (spec_.ruleKind) {
      // Copied before the wait, so the form opens with the options that were valid at the click.
      const auto options = options_.value_or(AnalysisRuleFormOptions{});
      auto payload = co_await scope->read(analysisAssetPayloadProvider(key).future());
      if (!self) {
        co_return;
      }
      showRuleDialog(asset, payload.extraction_rule_pattern(), options);
    } else {
      const QString content = co_await scope->read(analysisTextAssetContentProvider(key).future());
      if (!self) {
        co_return;
      }
      showTextDialog(asset, content);
    }
  } catch (...) {
    // No dialog and no message: the failure is only logged.
    core::log::Log::e(QStringLiteral("捕获到未处理的异步错误"), core::log::LogError::of(std::current_exception()));
  }
}

// Serves both adding and editing: without an asset the id, name and file name come from spec_. An
// existing asset with an empty file name also gets the default file name as a proposal.
void AnalysisAssetsView::showTextDialog(const std::optional<AnalysisTextAsset>& asset, const QString& content) {
  const bool compact = assetWindowCompact(this);
  const auto [body, column] = dictionaryFormBody();
  const AssetIdentityFields identity{
      labelledLine(QStringLiteral("Asset ID"), asset ? asset->assetId : spec_.defaultAssetId, QStringLiteral("analysis-asset-id-input")),
      labelledLine(dictText(this, "plugin_manager.assets.name", "名称"), asset ? asset->displayName : spec_.label,
                   QStringLiteral("analysis-asset-name-input")),
      labelledLine(dictText(this, "plugin_manager.assets.file_name", "文件名"),
                   asset && !asset->fileName.isEmpty() ? asset->fileName : spec_.defaultFileName,
                   QStringLiteral("analysis-asset-file-name-input"))};
  placeAssetIdentity(column, compact, identity);
  auto text = labelledText(dictText(this, "plugin_manager.assets.content", "内容"), content,
                           QStringLiteral("analysis-asset-content-input"), compact ? 16 : 24, {}, true);
  // Caps the editor at 24 or 36 lines plus 18 pixels. With a line spacing of 20 that is 498 pixels
  // in a compact window and 738 otherwise.
  text.edit->setMaximumHeight(text.edit->fontMetrics().lineSpacing() * (compact ? 24 : 36) + 18);
  column->addWidget(text.box);
  auto* save = dictionaryPrimaryButton(dictText(this, "plugin_manager.assets.save", "保存"),
                                       QStringLiteral("analysis-asset-save-button"), QStringLiteral("save"));
  const QString title = asset ? dictText(this, "plugin_manager.assets.edit_title", "编辑{label}", {{QStringLiteral("label"), spec_.label}})
                              : dictText(this, "plugin_manager.assets.add_title", "添加{label}", {{QStringLiteral("label"), spec_.label}});
  openDictionaryForm(
      this, title, body, save, QStringLiteral("analysis_asset_dialog"),
      [this, identity, contentEdit = text.edit]() -> DictionaryFormSend {
        // Reading and sending are two steps. This outer function checks the fields and returns an
        // empty send when id or name is blank; the inner one carries copies of the values and no
        // longer touches the widgets.
        const auto read = readAssetIdentity(identity);
        if (!read) {
          return {};
        }
        return [this, read = *read, body = contentEdit->toPlainText()] {
          if (auto* ops = dictionaryOperations(this)) {
            auto task = ops->saveAnalysisTextAsset(read.assetId, spec_.assetType, body, read.displayName, read.fileName, language_);
            (void)task;
          }
        };
      },
      true);
}

void AnalysisAssetsView::showRuleDialog(
    const std::optional<AnalysisTextAsset>& asset,
    const std::optional<vantrel::client::plugins::analysis::AnalysisExtractionRulePattern>& pattern,
    const AnalysisRuleFormOptions& options) {
  // Both callers above test spec_.ruleKind first, so the fallback does not come into play for
  // them.
  const auto kind = spec_.ruleKind.value_or(AnalysisRuleAssetKind::entityPhrase);
  const bool compact = assetWindowCompact(this);
  const auto [body, column] = dictionaryFormBody();
  const AssetIdentityFields identity{
      labelledLine(dictText(this, "plugin_manager.assets.rule_id", "规则标识"), asset ? asset->assetId : spec_.defaultAssetId,
                   QStringLiteral("analysis-rule-asset-id-input")),
      labelledLine(dictText(this, "plugin_manager.assets.name", "名称"), asset ? asset->displayName : spec_.label,
                   QStringLiteral("analysis-rule-name-input")),
      labelledLine(dictText(this, "plugin_manager.assets.file_name", "文件名"),
                   asset && !asset->fileName.isEmpty() ? asset->fileName : spec_.defaultFileName,
                   QStringLiteral("analysis-rule-file-name-input"))};
  placeAssetIdentity(column, compact, identity);
  // The same kind must be used to fill the form here and to turn its values back into a pattern on
  // save. When adding, pattern is empty and the form starts from what ruleFormFromPattern makes of
  // that.
  auto* form = new RuleFormFieldsView(kind, ruleFormFromPattern(kind, pattern, options), options, this, body);
  column->addWidget(form);
  auto* save = dictionaryPrimaryButton(dictText(this, "plugin_manager.assets.save", "保存"),
                                       core::debug::MCPDebugKeys::analysisRuleSave(analysisRuleAssetKindName(kind)),
                                       QStringLiteral("save"));
  const QString title = asset ? dictText(this, "plugin_manager.assets.edit_title", "编辑{label}", {{QStringLiteral("label"), spec_.label}})
                              : dictText(this, "plugin_manager.assets.add_title", "添加{label}", {{QStringLiteral("label"), spec_.label}});
  openDictionaryForm(
      this, title, body, save, QStringLiteral("analysis_rule_dialog"),
      [this, kind, form, identity]() -> DictionaryFormSend {
        const auto read = readAssetIdentity(identity);
        if (!read) {
          return {};
        }
        // The pattern is computed while the send is being built, so it matches the form at the
        // moment the identity was read.
        return [this, read = *read, pattern = ruleFormToPattern(kind, form->values())] {
          if (auto* ops = dictionaryOperations(this)) {
            auto task = ops->saveAnalysisRuleAsset(read.assetId, spec_.assetType, read.displayName, read.fileName, language_,
                                                   pattern);
            (void)task;
          }
        };
      },
      true);
}

// The dialog answers later through a callback, so that callback holds a QPointer to the view and
// its own copy of the asset.
void AnalysisAssetsView::confirmDelete(const AnalysisTextAsset& asset) {
  QPointer<AnalysisAssetsView> self(this);
  core::widgets::AppDialog::confirmDanger(
      this, dictText(this, "plugin_manager.assets.delete_title", "删除{name}", {{QStringLiteral("name"), asset.displayName}}),
      asset.assetId, {.confirmKey = QStringLiteral("analysis_asset_delete_confirm")},
      [self, asset](std::optional<bool> confirmed) {
        // Comparing the optional with true covers two cases in one: both an explicit false and no
        // answer at all leave the asset alone.
        if (!self || confirmed != true) {
          return;
        }
        if (auto* ops = dictionaryOperations(self)) {
          // Type and language come from the asset and not from the view, so switching the view's
          // language while the question is open does not change what gets deleted.
          auto task = ops->deleteAnalysisTextAsset(asset.assetId, asset.assetType, asset.displayName, asset.language);
          (void)task;
        }
      });
}

}  // namespace features::plugin_manager::analysis
