/*
 * Shows one knowledge base: a header with its actions, an information row with health chips, a
 * banner for running imports and an area for the files. updateView() is the centre: it watches the
 * texts, the file listing and the import progress, and picks what the area shows. Header and area
 * are rebuilt only when the language or the kind of content changes; areaState_ and shownStats_
 * remember what is on screen. Actions do not edit the view directly but change or invalidate
 * providers.
 */
#include "features/knowledge_base/presentation/knowledge_base_detail_widget.h"

#include "core/access/access_block.h"
#include "core/access/permission_blocked_view.h"
#include "core/feedback/app_feedback.h"
#include "core/i18n/i18n_providers.h"
#include "core/services/public_failure.h"
#include "core/theme/material_icons.h"
#include "core/theme/theme_context.h"
#include "core/widgets/empty_state.h"
#include "core/widgets/plain_text.h"
#include "core/widgets/progress_ring.h"
#include "core/widgets/shimmer_loading.h"
#include "core/widgets/wrap_layout.h"
#include "features/identity/domain/profile_space_controller.h"
#include "features/knowledge_base/domain/knowledge_base_providers.h"
#include "features/knowledge_base/presentation/analysis_conflicts_dialog.h"
#include "features/knowledge_base/presentation/directory_sync_dialog.h"
#include "features/knowledge_base/presentation/ingest_timeline_banner.h"
#include "features/knowledge_base/presentation/kb_file_detail_dialog.h"
#include "features/knowledge_base/presentation/kb_file_list_widget.h"
#include "features/knowledge_base/presentation/kb_import_dialog.h"
#include "features/knowledge_base/presentation/kb_ui.h"
#include "features/knowledge_base/presentation/knowledge_base_form_dialog.h"

#include <QBoxLayout>
#include <QFrame>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>

namespace features::knowledge_base {

namespace {

using core::theme::TextRole;
using core::theme::ThemeContextX;
using core::theme::toQColor;

// A line of one pixel; its colour comes from the "surface" property, which the theme's style
// reads.
QFrame* divider(QWidget* parent) {
  auto* line = new QFrame(parent);
  line->setFixedHeight(1);
  core::theme::setVariant(line, "surface", "divider");
  return line;
}

}  // namespace

// The chips are worked out once from the given figures and texts. There is no way to update them,
// so new figures or another language need a new widget, which updateView() creates.
KnowledgeBaseHealthChips::KnowledgeBaseHealthChips(const FileListStats& stats, const Texts& texts, QWidget* parent)
    : QWidget(parent), chips_(healthChipsFor(stats, texts)) {
  setObjectName(QStringLiteral("kb_health_chips"));
  auto* wrap = new core::widgets::WrapLayout(this, 6, 6);
  wrap->setContentsMargins(0, 0, 0, 0);
  for (const auto& c : chips_) {
    auto* chip = new QWidget(this);
    // section() from field 2 on drops the first two parts of the dotted key: a key a.b.c gives the
    // name kb_health_c. The style below selects the chip by this name.
    chip->setObjectName(QStringLiteral("kb_health_") + c.key.section(QLatin1Char('.'), 2));
    auto* row = new QHBoxLayout(chip);
    row->setContentsMargins(10, 3, 10, 3);
    row->setSpacing(6);
    auto* name = ui::label(c.label, TextRole::labelSmall, chip);
    auto* value = ui::label(c.value, TextRole::labelMedium, chip);
    QFont bold = value->font();
    bold.setBold(true);
    value->setFont(bold);
    row->addWidget(name);
    row->addWidget(value);
    const ChipTone tone = c.tone;
    core::theme::onThemeChange(chip, [chip, name, value, tone] {
      const QColor fg = ui::toneColor(chip, tone);
      // A chip without a tone gets a neutral surface colour; the others get their own text colour
      // at alpha 26 of 255, about a tenth, so the text stays readable on its tint.
      const QColor bg = tone == ChipTone::none ? toQColor(ThemeContextX::scheme(chip).surfaceContainerHighest)
                                               : ui::withAlpha(fg, 26);
      // The #name selector limits the background and the rounded corners to the chip itself. A
      // bare declaration would pass on to the two labels inside as well.
      chip->setStyleSheet(QStringLiteral("#%1 { background: %2; border-radius: 12px; }").arg(chip->objectName(), ui::css(bg)));
      for (auto* l : {name, value}) l->setStyleSheet(QStringLiteral("color: %1;").arg(ui::css(fg)));
    });
    if (!c.tooltip.isEmpty()) core::widgets::setPlainToolTip(chip, c.tooltip);
    // Joins both labels into one name, so that a screen reader can announce the figure together
    // with what it counts.
    chip->setAccessibleName(c.label + QLatin1Char(' ') + c.value);
    wrap->addWidget(chip);
  }
}

// Lays out the fixed frame only. Header, information row and area stay empty until the first
// updateView(), because their texts come from a provider. The area alone has a stretch and takes
// the remaining height.
KnowledgeBaseDetailWidget::KnowledgeBaseDetailWidget(KnowledgeBase knowledgeBase, QWidget* parent)
    : ConsumerWidget(parent), kb_(std::move(knowledgeBase)) {
  setObjectName(QStringLiteral("knowledge_base_detail"));
  root_ = new QVBoxLayout(this);
  root_->setContentsMargins(0, 0, 0, 0);
  root_->setSpacing(0);
  header_ = new QWidget(this);
  root_->addWidget(header_);
  root_->addWidget(divider(this));
  auto* info = new QWidget(this);
  infoRow_ = new QHBoxLayout(info);
  infoRow_->setContentsMargins(24, 10, 16, 10);
  infoRow_->setSpacing(12);
  root_->addWidget(info);
  root_->addWidget(divider(this));
  root_->addWidget(new IngestTimelineBanner(kb_.id, this));
  auto* area = new QWidget(this);
  area_ = new QVBoxLayout(area);
  area_->setContentsMargins(0, 0, 0, 0);
  root_->addWidget(area, 1);
}

// Builds the header and the information row from scratch, at first and after a change of language.
// It also drops the health display, so updateView() must fill that again in the same run.
void KnowledgeBaseDetailWidget::buildHeader(const Texts& texts) {
  // A widget holds one layout at a time, and Qt refuses a second one, so the old layout must go
  // before the new row is created. Deleting it leaves the widgets alive, and they are removed
  // separately below.
  delete header_->layout();
  for (auto* child : header_->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    child->hide();
    // Deferred, so that a button whose signal is still being handled is not destroyed under it.
    // Hiding comes first, since the old children remain in header_ until the event loop deletes
    // them.
    child->deleteLater();
  }
  auto* row = new QHBoxLayout(header_);
  row->setContentsMargins(12, 14, 24, 14);
  row->setSpacing(12);

  auto* back = new QToolButton(header_);
  back->setObjectName(QStringLiteral("kb_detail_back"));
  back->setToolTip(ui::tr(texts, "kb.detail.back", "返回知识库列表"));
  back->setAccessibleName(back->toolTip());
  core::theme::setVariant(back, "variant", "icon");
  // The icon is drawn in a fixed colour, so a change of theme needs a new one; a style sheet could
  // not recolour it.
  core::theme::onThemeChange(back, [back] {
    back->setIcon(core::theme::MaterialIcons::icon(QStringLiteral("arrow_back"), ui::onSurface(back), 22));
  });
  connect(back, &QToolButton::clicked, this, [this] {
    // Clears the selected base and leaves this widget as it is; leaving the detail view is up to
    // whatever follows that provider.
    if (auto* s = scope()) s->read(selectedKnowledgeBaseProvider.notifier()).setState(std::nullopt);
  });
  row->addWidget(back, 0, Qt::AlignTop);

  auto* tile = new QLabel(header_);
  tile->setFixedSize(44, 44);
  tile->setAlignment(Qt::AlignCenter);
  const bool indexed = kb_.hasIndex;
  core::theme::onThemeChange(tile, [tile, indexed] {
    const auto& s = ThemeContextX::scheme(tile);
    tile->setStyleSheet(QStringLiteral("background: %1; border-radius: 12px;").arg(ui::css(toQColor(s.primaryContainer))));
    // The device pixel ratio is passed along so that the 24 pixel symbol stays sharp on scaled
    // screens.
    tile->setPixmap(core::theme::MaterialIcons::pixmap(indexed ? QStringLiteral("folder") : QStringLiteral("folder_open"), 24,
                                                       toQColor(s.primary), tile->devicePixelRatioF()));
  });
  row->addWidget(tile, 0, Qt::AlignTop);

  auto* column = new QVBoxLayout;
  column->setSpacing(4);
  auto* nameRow = new QHBoxLayout;
  nameRow->setSpacing(8);
  auto* name = ui::label(kb_.name, TextRole::titleLarge, header_);
  name->setObjectName(QStringLiteral("kb_detail_name"));
  nameRow->addWidget(name);
  if (kb_.isDefault) {
    nameRow->addWidget(ui::pill(ui::tr(texts, "kb.default_badge", "默认"), header_,
                                [](const QWidget* w) { return toQColor(ThemeContextX::scheme(w).onSecondaryContainer); },
                                [](const QWidget* w) { return toQColor(ThemeContextX::scheme(w).secondaryContainer); }));
  }
  if (kb_.hasIndex) {
    nameRow->addWidget(ui::pill(ui::tr(texts, "kb.detail.indexed", "已索引"), header_,
                                [](const QWidget* w) { return toQColor(ThemeContextX::statusVisual(w).successText); },
                                [](const QWidget* w) { return toQColor(ThemeContextX::statusVisual(w).successBackground); }));
  }
  nameRow->addStretch(1);
  column->addLayout(nameRow);
  if (!kb_.description.isEmpty()) {
    auto* description = ui::label(kb_.description, TextRole::bodyMedium, header_, "secondary");
    description->setObjectName(QStringLiteral("kb_detail_description"));
    column->addWidget(description);
  }
  if (!kb_.labels.isEmpty()) {
    auto* labels = new QWidget(header_);
    labels->setObjectName(QStringLiteral("kb_detail_header_labels"));
    auto* wrap = new core::widgets::WrapLayout(labels, 6, 4);
    wrap->setContentsMargins(0, 0, 0, 0);
    for (const auto& value : kb_.labels) {
      wrap->addWidget(ui::pill(value, labels, ui::primary, [](const QWidget* w) { return ui::withAlpha(ui::primary(w), 24); }, 6));
    }
    column->addWidget(labels);
  }
  row->addLayout(column, 1);

  auto* sync = new QToolButton(header_);
  sync->setObjectName(QStringLiteral("kb-directory-sync-open"));
  sync->setToolTip(ui::tr(texts, "kb.directory_sync.title", "持续同步目录"));
  sync->setAccessibleName(sync->toolTip());
  core::theme::setVariant(sync, "variant", "icon");
  core::theme::onThemeChange(sync, [sync] {
    sync->setIcon(core::theme::MaterialIcons::icon(QStringLiteral("sync"), ui::onSurface(sync), 20));
  });
  connect(sync, &QToolButton::clicked, this, [this] { openDirectorySync(); });
  row->addWidget(sync, 0, Qt::AlignVCenter);

  // Appends a button to the row at once, so the order of the calls below is the order on screen.
  // The icon takes the colour that contrasts with the button: onPrimary on a filled one, primary
  // on the others.
  const auto button = [&](const QString& key, const QString& text, const char* iconName, const char* variant) {
    auto* b = new QPushButton(text, header_);
    b->setObjectName(key);
    core::theme::setVariant(b, "variant", variant);
    const bool filled = QLatin1String(variant) == QLatin1String("filled");
    ui::setButtonIcon(b, QString::fromLatin1(iconName), filled ? ui::onPrimary : ui::primary);
    row->addWidget(b, 0, Qt::AlignVCenter);
    return b;
  };
  connect(button(QStringLiteral("kb-analysis-conflicts-open"), ui::tr(texts, "kb.detail.conflicts", "冲突"), "merge_type",
                 "outlined"),
          &QPushButton::clicked, this, [this] { openConflicts(); });
  connect(button(QStringLiteral("kb_detail_edit"), ui::tr(texts, "kb.action.edit", "编辑"), "edit", "outlined"),
          &QPushButton::clicked, this, [this] { openEdit(); });
  connect(button(QStringLiteral("knowledge_import_header"), ui::tr(texts, "kb.import_doc", "导入文档"), "upload", "filled"),
          &QPushButton::clicked, this, [this] { openImport(); });

  // The information row: labels, health and the refresh of the listing.
  while (infoRow_->count() > 0) delete infoRow_->takeAt(0);
  // Taking an item out of a layout does not delete its widget, hence this second step. health_ is
  // not in the list, because it is a child of healthSlot_ and goes with it.
  for (auto* w : {labels_, healthSlot_, refresh_}) {
    if (w != nullptr) { w->hide(); w->deleteLater(); }
  }
  labels_ = healthSlot_ = refresh_ = health_ = nullptr;
  healthLoading_ = false;
  // With the remembered figures and the loading mark cleared, updateView() treats the health
  // display as missing and creates it anew in the new slot.
  shownStats_.reset();
  if (!kb_.labels.isEmpty()) {
    labels_ = new QWidget(this);
    auto* l = new QHBoxLayout(labels_);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(6);
    l->addWidget(ui::icon(QStringLiteral("label"), 16, labels_, ui::outline));
    for (const auto& value : kb_.labels) {
      l->addWidget(ui::pill(value, labels_, ui::primary, [](const QWidget* w) { return ui::withAlpha(ui::primary(w), 24); }, 8));
    }
    infoRow_->addWidget(labels_);
  }
  healthSlot_ = new QWidget(this);
  auto* slot = new QHBoxLayout(healthSlot_);
  slot->setContentsMargins(0, 0, 0, 0);
  // The slot takes the stretch, so the refresh button stays at the right edge even while the slot
  // is empty.
  infoRow_->addWidget(healthSlot_, 1);
  auto* refresh = new QPushButton(ui::tr(texts, "common.refresh", "刷新"), this);
  refresh->setObjectName(QStringLiteral("kb_detail_refresh"));
  core::theme::setVariant(refresh, "variant", "text");
  ui::setButtonIcon(refresh, QStringLiteral("refresh"), ui::primary);
  connect(refresh, &QPushButton::clicked, this, [this] {
    // Invalidating is enough: updateView() watches this provider and runs again as the listing
    // changes.
    if (auto* s = scope()) s->invalidate(kbFileListProvider(kb_.id));
  });
  refresh_ = refresh;
  infoRow_->addWidget(refresh);
}

// Replaces the content of the area and takes over the new widget, which becomes a child through
// the layout. The state name is what updateView() compares to avoid building the same view twice.
void KnowledgeBaseDetailWidget::showArea(QWidget* content, const char* state) {
  if (areaContent_ != nullptr) {
    area_->removeWidget(areaContent_);
    areaContent_->hide();
    areaContent_->deleteLater();
  }
  // files_ may point to the content just given up, so it is cleared in every case. The file branch
  // of updateView() therefore sets it only after calling this.
  files_ = nullptr;
  areaContent_ = content;
  areaState_ = QString::fromLatin1(state);
  area_->addWidget(content);
}

// Runs at first and whenever a watched provider changes, so it must be cheap to repeat: each part
// compares with what is shown and builds only on a difference. The area goes through loading,
// failure, empty and files in that order, and the first that fits returns.
void KnowledgeBaseDetailWidget::updateView() {
  const auto texts = watch(core::i18n::effectiveI18nProvider);
  const std::optional<QString> language =
      texts ? std::optional<QString>(QString::number(static_cast<int>(texts->language()))) : std::nullopt;
  // The missing layout marks the first run. It is needed because the texts may not be there yet,
  // and an empty language could then equal the stored one and leave the header unbuilt.
  const bool newTexts = language != language_ || header_->layout() == nullptr;
  if (newTexts) {
    language_ = language;
    buildHeader(texts);
  }
  const auto listing = watch(kbFileListProvider(kb_.id));
  const auto progress = watch(ingestProgressProvider(kb_.id));

  // Health: a small ring while the listing loads, the chips once loaded, nothing on failure.
  const FileListResult* loaded = listing.hasError() ? nullptr : listing.valuePtr();
  const bool loadingNow = loaded == nullptr && listing.isLoading();
  // Swaps the widget in the slot; a null pointer just removes the old one. The callers keep
  // shownStats_ and healthLoading_ in step with it.
  const auto setHealth = [this](QWidget* w) {
    if (health_ != nullptr) { health_->hide(); health_->deleteLater(); }
    health_ = w;
    if (w != nullptr) healthSlot_->layout()->addWidget(w);
  };
  // Equal figures keep the chips, so an update that only brings new progress does not rebuild
  // them. New texts force a rebuild, because buildHeader() has just discarded the slot along with
  // its chips.
  if (loaded != nullptr && (newTexts || !shownStats_ || *shownStats_ != loaded->stats)) {
    setHealth(new KnowledgeBaseHealthChips(loaded->stats, texts, healthSlot_));
    shownStats_ = loaded->stats;
    healthLoading_ = false;
  } else if (loadingNow && !healthLoading_) {
    setHealth(new core::widgets::ProgressRing(14, false, healthSlot_));
    shownStats_.reset();
    healthLoading_ = true;
  } else if (loaded == nullptr && !loadingNow && (health_ != nullptr)) {
    setHealth(nullptr);
    shownStats_.reset();
    healthLoading_ = false;
  }

  // Placeholders are for a listing whose kind is Loading. One that is being read again but still
  // has another kind passes on, so files already shown are not replaced by placeholders.
  if (listing.isLoading() && listing.kind() == core::state::AsyncValue<FileListResult>::Kind::Loading) {
    // The area is built only on entering the state or for new texts; otherwise the running shimmer
    // would start over with each update.
    if (areaState_ != QLatin1String("loading") || newTexts) {
      auto* rows = new QWidget;
      auto* column = new QVBoxLayout(rows);
      column->setContentsMargins(24, 12, 24, 12);
      column->setSpacing(8);
      for (int i = 0; i < 6; ++i) column->addWidget(new core::widgets::ShimmerCardTile(64));
      column->addStretch(1);
      showArea(new core::widgets::ShimmerLoading(rows), "loading");
      areaContent_->setObjectName(QStringLiteral("kb_detail_loading"));
    }
    return;
  }
  // An error counts once no new attempt is running. During a retry the former error view stays in
  // place, while the health slot already shows the ring.
  if (listing.hasError() && !listing.isLoading()) {
    // Signed out, no right to the space, or no node agent: the block says so and offers a retry.
    std::optional<core::access::AccessBlock> block;
    // Without a scope, block stays empty and the failure appears as the general error below.
    if (auto* s = scope()) {
      block = core::access::AccessBlock::fromError(listing.error()->exception,
                                                   ui::tr(texts, "kb.detail.feature_name", "知识库管理"),
                                                   s->read(features::identity::activeSpaceIdProvider));
    }
    if (block && (areaState_ != QLatin1String("blocked") || newTexts)) {
      QPointer<KnowledgeBaseDetailWidget> self(this);
      // The view gets a guarded pointer because its retry may run later; both the widget and its
      // scope are tested before the listing is invalidated.
      auto* view = new core::access::PermissionBlockedView(*block, [self]() -> QCoro::Task<void> {
        if (self && self->scope()) self->scope()->invalidate(kbFileListProvider(self->kb_.id));
        co_return;
      });
      showArea(view, "blocked");
      view->setObjectName(QStringLiteral("kb_detail_access_block"));
      return;
    }
    // Needs an empty block: when the block view is already on screen, the condition above is false
    // too, and without this test the general error would replace it.
    if (!block && (areaState_ != QLatin1String("error") || newTexts)) {
      auto* retry = new QPushButton(ui::tr(texts, "common.retry", "重试"));
      retry->setObjectName(QStringLiteral("kb_detail_retry"));
      core::theme::setVariant(retry, "variant", "filled");
      connect(retry, &QPushButton::clicked, this, [this] {
        if (auto* s = scope()) s->invalidate(kbFileListProvider(kb_.id));
      });
      auto* view = new core::widgets::EmptyState(QStringLiteral("error_outline"), ui::tr(texts, "common.load_failed", "加载失败"),
                                                  core::services::publicErrorMessage(listing.error()->exception), retry);
      showArea(view, "error");
      view->setObjectName(QStringLiteral("kb_detail_error"));
    }
    return;
  }
  // Reached when a retry runs after an error: the value is then deliberately not read, and the
  // area keeps what it shows.
  if (loaded == nullptr) return;
  if (loaded->files.isEmpty()) {
    if (areaState_ != QLatin1String("empty") || newTexts) {
      auto* actions = new QWidget;
      auto* column = new QVBoxLayout(actions);
      column->setContentsMargins(0, 0, 0, 0);
      column->setSpacing(8);
      auto* choose = new QPushButton(ui::tr(texts, "kb.import.choose_files_or_folder", "选择文件或文件夹"));
      choose->setObjectName(QStringLiteral("knowledge_import_empty"));
      core::theme::setVariant(choose, "variant", "filled");
      ui::setButtonIcon(choose, QStringLiteral("upload"), ui::onPrimary);
      connect(choose, &QPushButton::clicked, this, [this] { openImport(); });
      column->addWidget(choose);
      auto* import = new QPushButton(ui::tr(texts, "kb.import_doc", "导入文档"));
      import->setObjectName(QStringLiteral("kb_detail_empty_import"));
      core::theme::setVariant(import, "variant", "filled");
      ui::setButtonIcon(import, QStringLiteral("upload"), ui::onPrimary);
      connect(import, &QPushButton::clicked, this, [this] { openImport(); });
      column->addWidget(import);
      auto* view = new core::widgets::EmptyState(QStringLiteral("description"), ui::tr(texts, "kb.no_documents", "暂无文档"),
                                                  ui::tr(texts, "kb.no_documents.hint", "选择文件或文件夹，开始建立可搜索的知识库。"),
                                                  actions);
      showArea(view, "empty");
      view->setObjectName(QStringLiteral("kb_detail_empty"));
    }
    return;
  }
  // The list is created once on entering this state and kept; each later update only passes it new
  // data and texts through setData(). That is why a change of language needs no rebuild here,
  // unlike in the other states.
  if (files_ == nullptr) {
    QPointer<KnowledgeBaseDetailWidget> self(this);
    KBFileListWidget::Actions actions;
    actions.openFile = [self](const KBFile& file) {
      if (!self) return;
      (void)showKBFileDetailDialog(self, self->kb_.id, file);
    };
    actions.loadMore = [self] {
      if (!self || self->scope() == nullptr) return;
      auto* s = self->scope();
      // The lambda captures nothing and gets everything as parameters. Parameters are copied into
      // the coroutine's frame, while captures live in the lambda object, which is gone once this
      // function returns and the task still waits.
      auto task = [](core::state::ProviderContainer* s, QString id) -> QCoro::Task<void> {
        try {
          co_await s->read(kbFileListProvider(id).notifier()).loadMore();
        } catch (...) {
          // The footer keeps offering more; the next scroll asks again.
        }
      };
      (void)task(s, self->kb_.id);
    };
    actions.removeFiles = [self](QList<QString> ids) -> QCoro::Task<bool> {
      // Answers false if the widget is gone, the same answer as for a failed removal, so the list
      // need not tell the two apart.
      if (!self) co_return false;
      co_return co_await self->removeFiles(std::move(ids));
    };
    auto* list = new KBFileListWidget(kb_.id, std::move(actions));
    // The order matters: showArea() sets files_ to null, so the assignment has to come after it.
    showArea(list, "files");
    files_ = list;
  }
  // A progress watch that failed tells nothing live any more: the files show their stored state.
  files_->setData(*loaded, progress.hasError() ? std::nullopt : progress.valueOrNone(), texts);
}

// Removes files from this base, as opposed to deleting their records from the pool. Returns true
// only after the gateway succeeded and both the listing and the overview of bases were
// invalidated; without a scope it returns false and reports nothing.
QCoro::Task<bool> KnowledgeBaseDetailWidget::removeFiles(QList<QString> ids) {
  auto* container = scope();
  if (container == nullptr) co_return false;
  // A copy, because the widget may be destroyed during the wait. Nothing after the wait reads a
  // member; the code uses only this id, the container, the texts and the feedback.
  const QString kbId = kb_.id;
  const auto texts = container->read(core::i18n::effectiveI18nProvider);
  auto& feedback = container->read(core::feedback::appFeedbackProvider.notifier());
  try {
    const int removed = co_await container->read(kbFileGatewayProvider)->deleteKnowledgeBaseFiles(ids, kbId);
    // The node agent's count: files already gone elsewhere are not claimed as removed here.
    feedback.success(ui::tr(texts, "kb.file.removed_from_current", "已从当前知识库移除 {count} 个文件",
                            {{QStringLiteral("count"), QVariant(QString::number(removed))}}));
  } catch (...) {
    feedback.error(ui::tr(texts, "kb.file.remove_from_current_failed", "移除文件失败：{error}",
                          {{QStringLiteral("error"), QVariant(core::services::publicErrorMessage(std::current_exception()))}}));
    // Leaves before the providers are invalidated, so a failed removal does not cause a new
    // reading of the listing.
    co_return false;
  }
  // The listing and the base's counts read again.
  container->invalidate(kbFileListProvider(kbId));
  container->invalidate(knowledgeBaseListProvider);
  co_return true;
}

void KnowledgeBaseDetailWidget::openImport() {
  QPointer<KnowledgeBaseDetailWidget> self(this);
  // As with loading more, the guarded pointer is a parameter and not a capture, so it stays valid
  // in the coroutine's frame while the dialog is open.
  auto task = [](QPointer<KnowledgeBaseDetailWidget> self) -> QCoro::Task<void> {
    // Container and id are taken before the wait, since self may be null by the time the dialog
    // closes.
    auto* container = self->scope();
    const QString id = self->kb_.id;
    co_await showKBImportDialog(self, id, self->kb_.name);
    // However it closed, the listing is read again.
    if (container != nullptr) container->invalidate(kbFileListProvider(id));
  };
  (void)task(self);
}

void KnowledgeBaseDetailWidget::openEdit() {
  QPointer<KnowledgeBaseDetailWidget> self(this);
  auto* container = scope();
  if (container == nullptr) return;
  // The handler works on the base as it was when the form opened, and needs no access to this
  // widget when the form is submitted later.
  const KnowledgeBase shown = kb_;
  (void)showKnowledgeBaseFormDialog(this, shown, [container, shown](KnowledgeBaseChanges values) -> QCoro::Task<void> {
    // The stored base is updated first. If that throws, the next line is not reached and the
    // selection keeps the old values, so it does not show changes that were not saved.
    co_await container->read(knowledgeBaseListProvider.notifier()).updateKnowledgeBase(shown.id, values);
    container->read(selectedKnowledgeBaseProvider.notifier()).setState(shown.copyWith(values));
  });
}

void KnowledgeBaseDetailWidget::openConflicts() { (void)showAnalysisResultConflictsDialog(this, kb_); }

void KnowledgeBaseDetailWidget::openDirectorySync() { (void)showDirectorySyncDialog(this, kb_.id); }

}  // namespace features::knowledge_base
