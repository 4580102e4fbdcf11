/*
 * Shows the stored assets of one type and language as tiles and runs the dialogs that add, edit
 * and delete them. updateView follows the watched providers, and shownKind_ remembers what the
 * slot holds so that an unchanged state is not built again. The list is built once and then
 * refilled in place until an error or placeholder replaces it. Tile clicks come back to the view,
 * which loads the content first when editing, and saves and deletes are handed to the dictionary
 * operations. Tabs with a rule kind also need the form options before they show any asset.
 */
#include "features/plugins/presentation/pages/settings/analysis/dictionary_management_tab/views/analysis_assets_view.h"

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
#include "core/theme/spacing.h"
#include "core/theme/theme_context.h"
#include "core/widgets/app_dialog.h"
#include "core/widgets/elided_text.h"
#include "core/widgets/empty_state.h"
#include "core/widgets/plain_text.h"
#include "core/widgets/wrap_layout.h"
#include "core/widgets/page_parts.h"
#include "features/plugins/presentation/pages/settings/analysis/dictionary_management_tab/providers/client_helpers.h"
#include "features/plugins/presentation/pages/settings/analysis/dictionary_management_tab/providers/dictionary_operation_notifier.h"
#include "features/plugins/presentation/pages/settings/analysis/dictionary_management_tab/providers/query_providers.h"
#include "features/plugins/presentation/pages/settings/analysis/dictionary_management_tab/rule_form/rule_form_fields_view.h"
#include "features/plugins/presentation/pages/settings/analysis/dictionary_management_tab/views/dictionary_view_kit.h"
#include "features/plugins/presentation/plugin_style.h"

using core::theme::Insets;
using core::theme::Spacing;

namespace features::plugin_manager::analysis {

namespace {

using core::theme::TextRole;
using core::theme::ThemeContextX;
using core::theme::toQColor;

// Measures the top-level window, not the widget. The dialogs ask once while being built, so their
// layout does not turn on a later resize. A width of 600 is not compact, 599 is.
bool assetWindowCompact(const QWidget* w) { return w->window() != nullptr && w->window()->width() < 600; }

QLabel* assetTitle(const QString& text, QWidget* parent) {
  auto* label = core::widgets::pageLabel(text, TextRole::titleSmall, parent);
  QFont font = label->font();
  font.setWeight(QFont::DemiBold);
  label->setFont(font);
  return label;
}

// The id and name side by side (stacked in a narrow window) over the file name.
struct AssetIdentityFields {
  LabelledLine id;
  LabelledLine name;
  LabelledLine file;
};

// The equal stretch gives id and name the same share of the row. addLayout hands the new layout to
// the column, so it needs no parent of its own.
void placeAssetIdentity(QVBoxLayout* column, bool compact, const AssetIdentityFields& fields) {
  auto* identity = new QBoxLayout(compact ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
  identity->setSpacing(Spacing::lg);
  identity->addWidget(fields.id.box, 1);
  identity->addWidget(fields.name.box, 1);
  column->addLayout(identity);
  column->addWidget(fields.file.box);
}

// The trimmed texts of the three inputs. The id and the name are not empty once read; the file
// name may be.
struct AssetIdentity {
  QString assetId;
  QString displayName;
  QString fileName;
};

// Nothing while the id or the name is blank: the dialog stays open.
std::optional<AssetIdentity> readAssetIdentity(const AssetIdentityFields& fields) {
  // Trimming comes before the test, so an id of spaces counts as blank. An empty file name does
  // not hold the save back.
  AssetIdentity read{fields.id.edit->text().trimmed(), fields.name.edit->text().trimmed(), fields.file.edit->text().trimmed()};
  if (read.assetId.isEmpty() || read.displayName.isEmpty()) {
    return std::nullopt;
  }
  return read;
}

}  // namespace

// The count comes first and is always there; hash and date are left out when unknown, so the list
// has one to three entries. Twelve entries with a hash starting abcdef0123456789 and no date give
// "条目 12" and "SHA abcdef012345".
QStringList analysisAssetTileFacts(const QWidget* context, const AnalysisTextAsset& asset) {
  QStringList facts;
  facts.append(dictText(context, "plugin_manager.assets.entry_count", "条目 {count}",
                        {{QStringLiteral("count"), QString::number(asset.entryCount)}}));
  if (!asset.sha256.isEmpty()) {
    facts.append(QStringLiteral("SHA ") + asset.sha256.left(12));
  }
  if (asset.updatedAt) {
    // The date is taken after the change to local time, so a stamp of 23:30 UTC shows as the next
    // day in a UTC+8 zone.
    facts.append(asset.updatedAt->toLocalTime().date().toString(QStringLiteral("yyyy-MM-dd")));
  }
  return facts;
}

AnalysisAssetToolbar::AnalysisAssetToolbar(const QString& label, int count, const QString& addText, QWidget* parent)
    : QWidget(parent) {
  text_ = core::widgets::pageLabel(QString(), TextRole::titleSmall, this, "muted");
  text_->setObjectName(QStringLiteral("analysis_asset_toolbar_text"));
  button_ = core::widgets::pageButton(QString(), "filled", this, QStringLiteral("add"));
  button_->setObjectName(QStringLiteral("analysis_asset_toolbar_add"));
  // Signal to signal: the toolbar does not know what adding means, the view decides that.
  connect(button_, &QPushButton::clicked, this, &AnalysisAssetToolbar::addRequested);
  // One line, or the text above the button when narrow: the same widgets, the direction turned.
  layout_ = new QBoxLayout(QBoxLayout::LeftToRight, this);
  layout_->setContentsMargins(Insets::none);
  layout_->addWidget(text_, 1);
  layout_->addWidget(button_);
  // The label and button start blank and get their texts here, so the first fill and later updates
  // share one path.
  setTexts(label, count, addText);
}

void AnalysisAssetToolbar::setTexts(const QString& label, int count, const QString& addText) {
  core::widgets::setPlainText(text_, label + QStringLiteral(" · ") + QString::number(count));
  // Button text treats & as a shortcut mark, so it is escaped for display, while the accessible
  // name takes the text as it is.
  button_->setText(core::widgets::escapeMnemonics(addText));
  button_->setAccessibleName(addText);
}

// Reacts to the toolbar's own width, not the window's, so it can stack in a wide window when its
// column is narrow.
void AnalysisAssetToolbar::resizeEvent(QResizeEvent* event) {
  const bool stacked = event->size().width() < 600;
  // The layout is touched only when the width crosses the limit, not on each resize step while
  // dragging.
  if (stacked != stacked_) {
    stacked_ = stacked;
    layout_->setDirection(stacked ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
    // -1 drops the explicit spacing, so the row goes back to the inherited one.
    layout_->setSpacing(stacked ? 8 : -1);
    // In a row the label takes the spare width; stacked, a stretch would act on height, so it is
    // removed. The left alignment then keeps the button from filling the whole width.
    layout_->setStretchFactor(text_, stacked ? 0 : 1);
    layout_->setAlignment(button_, stacked ? Qt::AlignLeft : Qt::Alignment());
  }
  QWidget::resizeEvent(event);
}

namespace {

// One stored asset: its name, id and facts, with its edit and delete buttons.
class AnalysisAssetTile final : public QWidget {
 public:
  // Sets up the widgets with blank texts; showAsset must follow to fill them. The id is fixed for
  // the tile's life because it is part of the object names.
  AnalysisAssetTile(AnalysisAssetsView* view, const QString& assetId, QWidget* parent) : QWidget(parent) {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(Insets::none);
    auto* card = new core::widgets::PageCard(this);
    card->setObjectName(QStringLiteral("analysis_asset_tile_") + assetId);
    outer->addWidget(card);
    auto* row = new QHBoxLayout(card);
    row->setContentsMargins(Spacing::xl, Spacing::lg, Spacing::mdPlus, Spacing::lg);
    row->setSpacing(Spacing::md);
    auto* text = new QVBoxLayout;
    text->setSpacing(Spacing::xxs);
    title_ = assetTitle(QString(), card);
    text->addWidget(title_);
    id_ = new core::widgets::ElidedText(QString(), card);
    id_->setColorOf([](const QWidget* w) { return toQColor(ThemeContextX::semantic(w).textMuted); });
    text->addWidget(id_);
    auto* facts = new QWidget(card);
    auto* wrap = new core::widgets::WrapLayout(facts, 12, 4);
    wrap->setContentsMargins(Spacing::none, Spacing::xxs, Spacing::none, Spacing::none);
    // The fact labels live in the wrap layout and are managed by key, so their number can change
    // with each showAsset.
    facts_ = std::make_unique<core::widgets::KeyedRows>(wrap);
    factsHolder_ = facts;
    text->addWidget(facts);
    row->addLayout(text, 1);
    edit_ = core::widgets::pageIconButton(QStringLiteral("edit"), QString(), card, {}, 18);
    edit_->setObjectName(QStringLiteral("analysis_asset_edit_") + assetId);
    remove_ = core::widgets::pageIconButton(QStringLiteral("delete"), QString(), card,
                           [](const QWidget* w) { return toQColor(ThemeContextX::statusVisual(w).error); }, 18);
    remove_->setObjectName(QStringLiteral("analysis_asset_delete_") + assetId);
    row->addWidget(edit_, 0, Qt::AlignTop);
    row->addWidget(remove_, 0, Qt::AlignTop);
    // A guarded pointer, so a click finds null instead of a destroyed view.
    const QPointer<AnalysisAssetsView> owner(view);
    connect(edit_, &QToolButton::clicked, this, [this, owner] {
      // Hands over the asset shown last, not the one the tile was made for, so an edit after a
      // refresh starts from the current name and file.
      if (owner) owner->editAsset(asset_);
    });
    connect(remove_, &QToolButton::clicked, this, [this, owner] {
      if (owner) owner->confirmDelete(asset_);
    });
  }

  // Called for new and kept tiles alike on each refresh, so it must set everything that can
  // change, the tips included.
  void showAsset(const AnalysisTextAsset& asset, const QStringList& facts, const QString& editTip,
                 const QString& deleteTip) {
    asset_ = asset;
    if (title_->text() != asset.displayName) {
      core::widgets::setPlainText(title_, asset.displayName);
    }
    id_->setText(asset.assetId);
    // The fact texts serve as the keys, so a count going from 3 to 4 is a different key. The maker
    // returns blank labels, and the loop below writes the texts by index.
    facts_->setKeys(facts, [this](qsizetype) -> QWidget* {
      return core::widgets::pageLabel(QString(), TextRole::labelSmall, factsHolder_, "secondary");
    });
    for (qsizetype i = 0; i < facts_->count(); ++i) {
      core::widgets::setPlainText(static_cast<QLabel*>(facts_->at(i)), facts[i]);
    }
    core::widgets::setPlainToolTip(edit_, editTip);
    edit_->setAccessibleName(editTip);
    core::widgets::setPlainToolTip(remove_, deleteTip);
    remove_->setAccessibleName(deleteTip);
  }

 private:
  // Copy of the asset shown last; the edit and delete clicks read it.
  AnalysisTextAsset asset_;
  QLabel* title_ = nullptr;
  core::widgets::ElidedText* id_ = nullptr;
  QWidget* factsHolder_ = nullptr;
  std::unique_ptr<core::widgets::KeyedRows> facts_;
  QToolButton* edit_ = nullptr;
  QToolButton* remove_ = nullptr;
};

}  // namespace

// The type and the other tab settings stay fixed; the language can change later through
// setLanguage. The slot stays empty until updateView fills it.
AnalysisAssetsView::AnalysisAssetsView(QString language, AnalysisAssetTabSpec spec, QWidget* parent)
    : ConsumerWidget(parent), language_(std::move(language)), spec_(std::move(spec)) {
  setObjectName(QStringLiteral("analysis_assets_view_") + QString::number(spec_.assetType));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(Insets::none);
  slot_ = new DictionarySlot(this);
  column->addWidget(slot_);
}

void AnalysisAssetsView::setLanguage(const QString& language) {
  if (language == language_) {
    return;
  }
  language_ = language;
  // -1 matches no state, so the next updateView shows its result again even if it is of the same
  // kind or the new language has an equal list.
  shownKind_ = -1;
  scheduleUpdate();
}

// The codes in shownKind_ are 0 for the list, 1 for a failed asset load, 2 for placeholder rows, 3
// for failed options and -1 for nothing valid. Each branch builds its widget only when the code
// changes, and records it afterwards.
void AnalysisAssetsView::updateView() {
  (void)watch(core::i18n::effectiveI18nProvider);
  // Options are settled before the assets are looked at, because the add and edit dialogs of a
  // rule tab build their selects from them.
  if (spec_.ruleKind) {
    const auto options = watch(analysisRuleFormOptionsProvider);
    if (asyncKindOf(options) == AsyncKind::error) {
      if (shownKind_ != 3) {
        showState(core::widgets::EmptyState::error(
            dictText(this, "plugin_manager.assets.options_load_failed", "加载规则选项失败")));
      }
      shownKind_ = 3;
      return;
    }
    if (!options.hasValue()) {
      // The wait for options and the wait for assets share code 2, so passing from one to the
      // other leaves the same placeholder standing.
      if (shownKind_ != 2) {
        showState(dictionaryPlaceholderRows());
      }
      shownKind_ = 2;
      return;
    }
    // An unset options_ also counts as different. Resetting the code gets past the early return
    // below, which compares the assets alone.
    if (options_ != options.requireValue()) {
      options_ = options.requireValue();
      shownKind_ = -1;
    }
  }
  // The language is part of the provider key, so after setLanguage this watches another list.
  const auto assets = watch(analysisTextAssetsProvider({spec_.assetType, language_}));
  // Tested before the value, so an error state is shown without asking whether a value is there as
  // well.
  if (asyncKindOf(assets) == AsyncKind::error) {
    if (shownKind_ != 1) {
      showState(new core::widgets::EmptyState(QStringLiteral("error_outline"),
                                               dictText(this, "plugin_manager.assets.load_failed", "加载失败"),
                                               dictText(this, "plugin_manager.assets.check_network", "请检查网络连接后重试")));
    }
    shownKind_ = 1;
    return;
  }
  if (!assets.hasValue()) {
    if (shownKind_ != 2) {
      showState(dictionaryPlaceholderRows());
    }
    shownKind_ = 2;
    return;
  }
  // Both halves are needed: after an error or placeholder shown_ may still equal the new list, but
  // the tiles are gone and must be made again.
  if (shownKind_ == 0 && shown_ == assets.requireValue()) {
    return;
  }
  shownKind_ = 0;
  shown_ = assets.requireValue();
  showAssets(assets.requireValue());
}

// Lets go of the row manager before the slot takes the new widget, since it works on the column
// inside the list being replaced. Clearing list_ makes the next showAssets build a fresh one.
void AnalysisAssetsView::showState(QWidget* state) {
  tiles_.reset();
  list_ = nullptr;
  slot_->set(state);
}

// Builds the frame of the list with a count of 0 and no tiles; showAssets fills in both right
// after.
void AnalysisAssetsView::makeList() {
  auto scrolled = pmScrolledColumn(nullptr, QMargins(0, 0, 4, 8), 8);
  toolbar_ = new AnalysisAssetToolbar(spec_.label, 0, dictText(this, "plugin_manager.assets.add", "添加"), scrolled.holder);
  // Options and defaults are read at the click, not when the list is built. Without options the
  // form falls back to its preferred values.
  connect(toolbar_, &AnalysisAssetToolbar::addRequested, this, [this] {
    if (spec_.ruleKind) {
      showRuleDialog(std::nullopt, std::nullopt, options_.value_or(AnalysisRuleFormOptions{}));
    } else {
      showTextDialog(std::nullopt, spec_.defaultContent);
    }
  });
  scrolled.column->addWidget(toolbar_);
  auto* add = core::widgets::pageButton(dictText(this, "plugin_manager.assets.add", "添加"), "filled", nullptr, QStringLiteral("add"));
  add->setObjectName(spec_.ruleKind ? core::debug::MCPDebugKeys::analysisRuleAdd(analysisRuleAssetKindName(*spec_.ruleKind))
                                    : QStringLiteral("analysis-asset-add-button"));
  // The button in the empty state raises the toolbar's signal, so both add buttons end in the one
  // handler above.
  connect(add, &QPushButton::clicked, toolbar_, &AnalysisAssetToolbar::addRequested);
  empty_ = new core::widgets::EmptyState(
      QStringLiteral("inbox"),
      dictText(this, "plugin_manager.assets.empty", "暂无{label}", {{QStringLiteral("label"), spec_.label}}), {}, add);
  empty_->setParent(scrolled.holder);
  scrolled.column->addWidget(empty_);
  tiles_ = std::make_unique<core::widgets::KeyedRows>(scrolled.column);
  // Takes the spare height, so a short list stays at the top instead of spreading out.
  scrolled.column->addStretch(1);
  scrolled.scroll->setWidget(scrolled.holder);
  list_ = scrolled.scroll;
  slot_->set(scrolled.scroll);
}

// Creates the frame when a state has replaced it, otherwise updates the existing widgets, which
// keeps the scroll area itself in place across refreshes.
void AnalysisAssetsView::showAssets(const QList<AnalysisTextAsset>& assets) {
  if (list_.isNull()) {
    makeList();
  }
  const QString add = dictText(this, "plugin_manager.assets.add", "添加");
  toolbar_->setTexts(spec_.label, static_cast<int>(assets.size()), add);
  // The empty state stays in the column and is only hidden, so going from no assets to one needs
  // no rebuild.
  empty_->setVisible(assets.isEmpty());
  QStringList keys;
  // Keys follow the order of the assets, which lets the loop below pair tile i with asset i.
  for (const auto& asset : assets) {
    keys.append(asset.assetId);
  }
  auto* holder = toolbar_->parentWidget();
  tiles_->setKeys(keys, [this, &keys, holder](qsizetype i) -> QWidget* {
    return new AnalysisAssetTile(this, keys[i], holder);
  });
  const QString editTip = dictText(this, "plugin_manager.assets.edit", "编辑");
  const QString deleteTip = dictText(this, "plugin_manager.assets.delete", "删除");
  for (qsizetype i = 0; i < tiles_->count(); ++i) {
    // The cast holds because the maker above creates nothing but AnalysisAssetTile. Tiles that
    // were kept get the new data here too.
    static_cast<AnalysisAssetTile*>(tiles_->at(i))->showAsset(assets[i], analysisAssetTileFacts(this, assets[i]), editTip, deleteTip);
  }
}

// Starts the load and returns at once; the dialog opens later, when the content has arrived.
void AnalysisAssetsView::editAsset(const AnalysisTextAsset& asset) {
  auto task = loadAndEdit(asset);
  (void)task;
}

// Takes the asset by value, as the caller passes a reference into a tile whose copy can be
// overwritten or destroyed while the load is suspended.
QCoro::Task<> AnalysisAssetsView::loadAndEdit(AnalysisTextAsset asset) {
  QPointer<AnalysisAssetsView> self(this);
  auto* scope = core::state::findScope(this);
  if (scope == nullptr) {
    co_return;
  }
  try {
    // The key is fixed before the first suspension, so a language or space change during the load
    // does not alter which content is fetched.
    const AssetContentKey key{asset.assetId, spec_.assetType, language_, readActiveAnalysisSpaceId(*scope)};
    if (spec_.ruleKind) {
      // Copied before the wait, so the form uses the options that held at the click even if new
      // ones arrive meanwhile.
      const auto options = options_.value_or(AnalysisRuleFormOptions{});
      auto payload = co_await scope->read(analysisAssetPayloadProvider(key).future());
      // The view may have been destroyed during the wait. Members must not be touched before this
      // check, and the text branch repeats it for the same reason.
      if (!self) {
        co_return;
      }
      showRuleDialog(asset, payload.extractionRulePattern, options);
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

// Serves adding and editing: without an asset the inputs start from the tab's defaults, and the
// content is whatever the caller passes. An asset stored without a file name gets the default one
// offered.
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
  // Caps the editor at 24 lines in a narrow window and 36 in a wide one, plus 18 pixels. With a
  // line spacing of 16 that is 402 or 594 pixels.
  text.edit->setMaximumHeight(text.edit->fontMetrics().lineSpacing() * (compact ? 24 : 36) + 18);
  column->addWidget(text.box);
  auto* save = dictionaryPrimaryButton(dictText(this, "plugin_manager.assets.save", "保存"),
                                       QStringLiteral("analysis-asset-save-button"), QStringLiteral("save"));
  const QString title = asset ? dictText(this, "plugin_manager.assets.edit_title", "编辑{label}", {{QStringLiteral("label"), spec_.label}})
                              : dictText(this, "plugin_manager.assets.add_title", "添加{label}", {{QStringLiteral("label"), spec_.label}});
  openDictionaryForm(
      this, title, body, save, QStringLiteral("analysis_asset_dialog"),
      [this, identity, contentEdit = text.edit]() -> DictionaryFormSend {
        // Saving has two steps: this part checks the inputs and returns an empty sender when they
        // are incomplete, otherwise it returns the function that does the sending.
        const auto read = readAssetIdentity(identity);
        if (!read) {
          return {};
        }
        // The texts are copied into the sender, so it no longer depends on the dialog's inputs
        // when it runs.
        return [this, read = *read, body = contentEdit->toPlainText()] {
          if (auto* ops = dictionaryOperations(this)) {
            auto task = ops->saveAnalysisTextAsset(read.assetId, spec_.assetType, body, read.displayName, read.fileName, language_);
            (void)task;
          }
        };
      },
      true);
}

// The rule counterpart of showTextDialog. The identity inputs work the same way, but the content
// is a form, and a missing pattern means that it starts from defaults.
void AnalysisAssetsView::showRuleDialog(
    const std::optional<AnalysisTextAsset>& asset,
    const std::optional<AnalysisExtractionRulePattern>& pattern,
    const AnalysisRuleFormOptions& options) {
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
  // Values pass two stages: the mapping fills them from the pattern, then the view moves selects
  // with unknown values to an offered option. The form becomes a child of the body, which the save
  // handler below relies on to read it.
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
        // The form is turned into a pattern now, while the dialog's widgets exist, and the sender
        // carries the finished result.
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

// Deletes nothing itself: the answer arrives in a callback, which is why the asset is copied and
// the view held through a guarded pointer.
void AnalysisAssetsView::confirmDelete(const AnalysisTextAsset& asset) {
  QPointer<AnalysisAssetsView> self(this);
  core::widgets::AppDialog::confirmDanger(
      this, dictText(this, "plugin_manager.assets.delete_title", "删除{name}", {{QStringLiteral("name"), asset.displayName}}),
      asset.assetId, {.confirmKey = QStringLiteral("analysis_asset_delete_confirm")},
      [self, asset](std::optional<bool> confirmed) {
        // The answer has three states, and both false and no answer differ from true, so closing
        // the dialog without choosing deletes nothing.
        if (!self || confirmed != true) {
          return;
        }
        if (auto* ops = dictionaryOperations(self)) {
          // Type and language come from the asset, not from the view, so switching the language
          // while the question is open still deletes the asset that was named.
          auto task = ops->deleteAnalysisTextAsset(asset.assetId, asset.assetType, asset.displayName, asset.language);
          (void)task;
        }
      });
}

}  // namespace features::plugin_manager::analysis
