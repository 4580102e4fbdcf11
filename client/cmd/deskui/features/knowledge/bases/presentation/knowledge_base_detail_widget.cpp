/*
 * Builds the detail page of one knowledge base and keeps it in step with its file listing and
 * ingest progress. The constructor lays out the fixed parts once; updateView then fills the area
 * below them with a loading, blocked, error, empty or files view. That view is replaced when the
 * state changes, and otherwise mostly updated in place. Import, edit and removal run as coroutines
 * that write to providers instead of the widgets, so their results come back through the watches
 * in updateView. Since the page can close while a coroutine waits, these keep what they need apart
 * from the widget.
 */
#include "features/knowledge/bases/presentation/knowledge_base_detail_widget.h"

#include "core/access/access_block.h"
#include "core/access/permission_blocked_view.h"
#include "core/async/frame.h"
#include "core/feedback/app_feedback.h"
#include "core/i18n/i18n_providers.h"
#include "core/services/public_failure.h"
#include "core/theme/material_icons.h"
#include "core/theme/spacing.h"
#include "core/theme/theme_context.h"
#include "core/widgets/empty_state.h"
#include "core/widgets/keep_place.h"
#include "core/widgets/keyed_rows.h"
#include "core/widgets/page_parts.h"
#include "core/widgets/plain_text.h"
#include "core/widgets/progress_ring.h"
#include "core/widgets/shimmer_loading.h"
#include "core/widgets/wrap_layout.h"
#include "features/account/identity/domain/profile_space_controller.h"
#include "features/knowledge/bases/domain/knowledge_base_providers.h"
#include "features/knowledge/bases/presentation/analysis_conflicts_dialog.h"
#include "features/knowledge/bases/presentation/directory_sync_dialog.h"
#include "features/knowledge/bases/presentation/ingest_timeline_banner.h"
#include "features/knowledge/bases/presentation/kb_file_detail_dialog.h"
#include "features/knowledge/bases/presentation/kb_file_list_widget.h"
#include "features/knowledge/bases/presentation/kb_import_dialog.h"
#include "features/knowledge/bases/presentation/kb_ui.h"
#include "features/knowledge/bases/presentation/knowledge_base_form_dialog.h"

#include <QBoxLayout>
#include <QFrame>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>

using core::theme::Insets;
using core::theme::Spacing;

namespace features::knowledge_base {

namespace {

using core::theme::TextRole;
using core::theme::ThemeContextX;
using core::theme::toQColor;

QFrame* divider(QWidget* parent) {
  auto* line = new QFrame(parent);
  line->setFixedHeight(1);
  core::theme::setVariant(line, "surface", "divider");
  return line;
}

}  // namespace

// One chip: its name and value, coloured by its tone.
class HealthChipView final : public QWidget {
 public:
  HealthChipView(const QString& key, QWidget* parent) : QWidget(parent) {
    // The part of the key from its third section on gives the name: "kb.health.text_index" becomes
    // "kb_health_text_index". The name is also the selector in restyle, where a dot would be read
    // as the start of a class.
    setObjectName(QStringLiteral("kb_health_") + key.section(QLatin1Char('.'), 2));
    // A subclass of QWidget paints its style sheet's background only when asked to.
    setAttribute(Qt::WA_StyledBackground, true);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(10, 3, 10, 3);
    row->setSpacing(Spacing::sm);
    name_ = ui::label(QString(), TextRole::labelSmall, this);
    value_ = ui::label(QString(), TextRole::labelMedium, this);
    QFont bold = value_->font();
    bold.setBold(true);
    value_->setFont(bold);
    row->addWidget(name_);
    row->addWidget(value_);
    // The style sheets hold fixed colour values, so they have to be written again when the theme
    // changes.
    core::theme::onThemeChange(this, [this] { restyle(); });
  }

  // This overload hides QWidget::show() for calls on a HealthChipView. It writes just what differs
  // from the chip shown before, so repeated updates do not set off needless layout and style work.
  void show(const HealthChip& chip) {
    if (name_->text() != chip.label) name_->setText(chip.label);
    if (value_->text() != chip.value) value_->setText(chip.value);
    if (chip.tooltip != tooltip_) {
      tooltip_ = chip.tooltip;
      // A chip can lose its tooltip, as the failed chip does once the task status is available
      // again, so an empty text has to clear the old one.
      if (tooltip_.isEmpty()) {
        setToolTip(QString());
      } else {
        core::widgets::setPlainToolTip(this, tooltip_);
      }
    }
    setAccessibleName(chip.label + QLatin1Char(' ') + chip.value);
    // tone_ starts as none, which a first chip may have too. Without styled_ such a chip would
    // look unchanged and its tone would not be applied here.
    if (!styled_ || chip.tone != tone_) {
      tone_ = chip.tone;
      styled_ = true;
      restyle();
    }
  }

 private:
  void restyle() {
    const QColor fg = ui::toneColor(this, tone_);
    // A chip without a tone gets a neutral surface from the theme; the others take their own text
    // colour, made mostly transparent.
    const QColor bg = tone_ == ChipTone::none ? toQColor(ThemeContextX::scheme(this).surfaceContainerHighest) : ui::withAlpha(fg, 26);
    // The selector limits the background and rounding to the chip. A sheet without a selector
    // would also apply to the two labels inside it.
    setStyleSheet(QStringLiteral("#%1 { background: %2; border-radius: 12px; }").arg(objectName(), ui::css(bg)));
    for (auto* l : {name_, value_}) l->setStyleSheet(QStringLiteral("color: %1;").arg(ui::css(fg)));
  }

  QLabel* name_ = nullptr;
  QLabel* value_ = nullptr;
  QString tooltip_;
  ChipTone tone_ = ChipTone::none;
  bool styled_ = false;
};

KnowledgeBaseHealthChips::KnowledgeBaseHealthChips(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("kb_health_chips"));
  auto* wrap = new core::widgets::WrapLayout(this, 6, 6);
  wrap->setContentsMargins(Insets::none);
  rows_ = std::make_unique<core::widgets::KeyedRowList<HealthChipView>>(wrap);
}

// Defined here because destroying rows_ needs the full HealthChipView, which is a complete type
// only in this source.
KnowledgeBaseHealthChips::~KnowledgeBaseHealthChips() = default;

void KnowledgeBaseHealthChips::setStats(const FileListStats& stats, const Texts& texts) {
  auto chips = healthChipsFor(stats, texts);
  // Equality covers label, value, tone and tooltip, so a new language passes this check even when
  // the numbers stay the same. The count guards against skipping while the rows do not match the
  // remembered chips.
  if (chips == chips_ && rows_->count() == chips.size()) return;
  chips_ = std::move(chips);
  // The key ties a chip to its view. A view takes its object name from the key once, when made,
  // while everything that can change later goes through show.
  rows_->sync(
      chips_, [](const HealthChip& c) { return c.key; },
      [this](const HealthChip& c) { return new HealthChipView(c.key, this); },
      [](HealthChipView& view, const HealthChip& c) { view.show(c); });
}

KnowledgeBaseDetailWidget::KnowledgeBaseDetailWidget(KnowledgeBase knowledgeBase, QWidget* parent)
    : ConsumerWidget(parent), kb_(std::move(knowledgeBase)) {
  setObjectName(QStringLiteral("knowledge_base_detail"));
  root_ = new QVBoxLayout(this);
  root_->setContentsMargins(Insets::none);
  root_->setSpacing(Spacing::none);
  header_ = new QWidget(this);
  root_->addWidget(header_);
  // The order of these calls is the order on screen. setupHeader fills the header_ added just
  // before, while setupInfoRow makes its own row and appends it to root_, so root_ must exist by
  // then.
  setupHeader();
  root_->addWidget(divider(this));
  setupInfoRow();
  root_->addWidget(divider(this));
  root_->addWidget(new IngestTimelineBanner(kb_.id, this));
  auto* area = new QWidget(this);
  // The area stays empty until updateView puts the first state into it. Its stretch of 1 gives it
  // the height the fixed parts leave over.
  area_ = new QVBoxLayout(area);
  area_->setContentsMargins(Insets::none);
  root_->addWidget(area, 1);
}

// Buttons and badges are made without words here. setTexts fills them in, so a control added with
// a text of its own needs a line there as well.
void KnowledgeBaseDetailWidget::setupHeader() {
  // The shown base is fixed for the widget's life: the header is built once, its texts follow the language.
  auto* row = new QHBoxLayout(header_);
  row->setContentsMargins(Spacing::lg, Spacing::lgPlus, Spacing::xxl, Spacing::lgPlus);
  row->setSpacing(Spacing::lg);

  back_ = new QToolButton(header_);
  back_->setObjectName(QStringLiteral("kb_detail_back"));
  core::theme::setVariant(back_, "variant", "icon");
  core::theme::onThemeChange(back_, [this] {
    back_->setIcon(core::theme::MaterialIcons::icon(QStringLiteral("arrow_back"), ui::onSurface(back_), 22));
  });
  connect(back_, &QToolButton::clicked, this, [this] {
    // Going back just clears the selection; the page does not close itself. The scope can be null,
    // in which case the click does nothing.
    if (auto* s = scope()) s->read(selectedKnowledgeBaseProvider.notifier()).setState(std::nullopt);
  });
  row->addWidget(back_, 0, Qt::AlignTop);

  auto* tile = new QLabel(header_);
  tile->setFixedSize(44, 44);
  tile->setAlignment(Qt::AlignCenter);
  // Copied so that the theme callback needs the tile alone and not this widget.
  const bool indexed = kb_.hasIndex;
  core::theme::onThemeChange(tile, [tile, indexed] {
    const auto& s = ThemeContextX::scheme(tile);
    tile->setStyleSheet(QStringLiteral("background: %1; border-radius: 12px;").arg(ui::css(toQColor(s.primaryContainer))));
    tile->setPixmap(core::theme::MaterialIcons::pixmap(indexed ? QStringLiteral("folder") : QStringLiteral("folder_open"), 24,
                                                       toQColor(s.primary), tile->devicePixelRatioF()));
  });
  row->addWidget(tile, 0, Qt::AlignTop);

  auto* column = new QVBoxLayout;
  column->setSpacing(Spacing::xs);
  auto* nameRow = new QHBoxLayout;
  nameRow->setSpacing(Spacing::md);
  auto* name = ui::label(kb_.name, TextRole::titleLarge, header_);
  name->setObjectName(QStringLiteral("kb_detail_name"));
  nameRow->addWidget(name);
  // The two badges exist only for a base with the matching flag; otherwise their pointers stay
  // null, which setTexts checks for.
  if (kb_.isDefault) {
    defaultBadge_ = ui::pill(QString(), header_,
                             [](const QWidget* w) { return toQColor(ThemeContextX::scheme(w).onSecondaryContainer); },
                             [](const QWidget* w) { return toQColor(ThemeContextX::scheme(w).secondaryContainer); });
    nameRow->addWidget(defaultBadge_);
  }
  if (kb_.hasIndex) {
    indexedBadge_ = ui::pill(QString(), header_,
                             [](const QWidget* w) { return toQColor(ThemeContextX::statusVisual(w).successText); },
                             [](const QWidget* w) { return toQColor(ThemeContextX::statusVisual(w).successBackground); });
    nameRow->addWidget(indexedBadge_);
  }
  nameRow->addStretch(1);
  column->addLayout(nameRow);
  if (!kb_.description.isEmpty()) {
    auto* description = ui::label(kb_.description, TextRole::bodyMedium, header_, "secondary");
    description->setObjectName(QStringLiteral("kb_detail_description"));
    column->addWidget(description);
  }
  // setupInfoRow shows the same labels a second time, with its own layout and spacing, so a change
  // to how they look belongs in both places.
  if (!kb_.labels.isEmpty()) {
    auto* labels = new QWidget(header_);
    labels->setObjectName(QStringLiteral("kb_detail_header_labels"));
    auto* wrap = new core::widgets::WrapLayout(labels, 6, 4);
    wrap->setContentsMargins(Insets::none);
    for (const auto& value : kb_.labels) {
      wrap->addWidget(ui::pill(value, labels, ui::primary, [](const QWidget* w) { return ui::withAlpha(ui::primary(w), 24); }, 6));
    }
    column->addWidget(labels);
  }
  row->addLayout(column, 1);

  sync_ = new QToolButton(header_);
  sync_->setObjectName(QStringLiteral("kb-directory-sync-open"));
  core::theme::setVariant(sync_, "variant", "icon");
  core::theme::onThemeChange(sync_, [this] {
    sync_->setIcon(core::theme::MaterialIcons::icon(QStringLiteral("sync"), ui::onSurface(sync_), 20));
  });
  connect(sync_, &QToolButton::clicked, this, [this] { openDirectorySync(); });
  row->addWidget(sync_, 0, Qt::AlignVCenter);

  // Makes a header button and appends it to the row, so the order of the calls is the order on
  // screen. A filled button needs the icon colour meant for the primary background; on an outlined
  // one the icon takes the primary colour itself.
  const auto button = [&](const QString& key, const char* iconName, const char* variant) {
    auto* b = new QPushButton(header_);
    b->setObjectName(key);
    core::theme::setVariant(b, "variant", variant);
    const bool filled = QLatin1String(variant) == QLatin1String("filled");
    ui::setButtonIcon(b, QString::fromLatin1(iconName), filled ? ui::onPrimary : ui::primary);
    row->addWidget(b, 0, Qt::AlignVCenter);
    return b;
  };
  conflicts_ = button(QStringLiteral("kb-analysis-conflicts-open"), "merge_type", "outlined");
  connect(conflicts_, &QPushButton::clicked, this, [this] { openConflicts(); });
  edit_ = button(QStringLiteral("kb_detail_edit"), "edit", "outlined");
  connect(edit_, &QPushButton::clicked, this, [this] { openEdit(); });
  import_ = button(QStringLiteral("knowledge_import_header"), "upload", "filled");
  connect(import_, &QPushButton::clicked, this, [this] { openImport(); });
}

void KnowledgeBaseDetailWidget::setupInfoRow() {
  // The information row: labels, health and the refresh of the listing.
  auto* info = new QWidget(this);
  auto* infoRow = new QHBoxLayout(info);
  infoRow->setContentsMargins(Spacing::xxl, Spacing::mdPlus, Spacing::xl, Spacing::mdPlus);
  infoRow->setSpacing(Spacing::lg);
  if (!kb_.labels.isEmpty()) {
    auto* labels = new QWidget(info);
    auto* l = new QHBoxLayout(labels);
    l->setContentsMargins(Insets::none);
    l->setSpacing(Spacing::sm);
    l->addWidget(core::widgets::pageIcon(QStringLiteral("label"), 16, ui::outline, labels));
    for (const auto& value : kb_.labels) {
      l->addWidget(ui::pill(value, labels, ui::primary, [](const QWidget* w) { return ui::withAlpha(ui::primary(w), 24); }, 8));
    }
    infoRow->addWidget(labels);
  }
  // The ring and the chips share one stretching slot, so the refresh button keeps its place when
  // one gives way to the other. Both start hidden, and showHealth shows at most one of them.
  auto* healthSlot = new QWidget(info);
  auto* slot = new QHBoxLayout(healthSlot);
  slot->setContentsMargins(Insets::none);
  healthRing_ = new core::widgets::ProgressRing(14, false, healthSlot);
  healthRing_->hide();
  slot->addWidget(healthRing_);
  healthChips_ = new KnowledgeBaseHealthChips(healthSlot);
  healthChips_->hide();
  slot->addWidget(healthChips_);
  infoRow->addWidget(healthSlot, 1);
  refresh_ = new QPushButton(info);
  refresh_->setObjectName(QStringLiteral("kb_detail_refresh"));
  core::theme::setVariant(refresh_, "variant", "text");
  ui::setButtonIcon(refresh_, QStringLiteral("refresh"), ui::primary);
  connect(refresh_, &QPushButton::clicked, this, [this] {
    // Nothing is fetched here by hand: updateView watches this listing, so the new state arrives
    // there.
    if (auto* s = scope()) s->invalidate(kbFileListProvider(kb_.id));
  });
  infoRow->addWidget(refresh_);
  root_->addWidget(info);
}

// Covers the header and the information row. The words inside the area belong to updateView, as
// those controls come and go with the state. The last argument of each call is the wording used
// when there is no translation.
void KnowledgeBaseDetailWidget::setTexts(const Texts& texts) {
  back_->setToolTip(ui::tr(texts, "kb.detail.back", "返回知识库列表"));
  // The button shows just an icon, so its tooltip doubles as the name for screen readers; the
  // directory sync button below does the same.
  back_->setAccessibleName(back_->toolTip());
  if (defaultBadge_ != nullptr) defaultBadge_->setText(ui::tr(texts, "kb.default_badge", "默认"));
  if (indexedBadge_ != nullptr) indexedBadge_->setText(ui::tr(texts, "kb.detail.indexed", "已索引"));
  sync_->setToolTip(ui::tr(texts, "kb.directory_sync.title", "持续同步目录"));
  sync_->setAccessibleName(sync_->toolTip());
  conflicts_->setText(ui::tr(texts, "kb.detail.conflicts", "冲突"));
  edit_->setText(ui::tr(texts, "kb.action.edit", "编辑"));
  import_->setText(ui::tr(texts, "kb.import_doc", "导入文档"));
  refresh_->setText(ui::tr(texts, "common.refresh", "刷新"));
}

void KnowledgeBaseDetailWidget::showHealth(const core::state::AsyncValue<FileListResult>& listing, const Texts& texts) {
  // A small ring while the listing loads, the chips once loaded, nothing on failure.
  const FileListResult* loaded = listing.hasError() ? nullptr : listing.valuePtr();
  // While a reload still carries the previous value, the chips stay and no ring appears. A reload
  // after a failure does show the ring.
  const bool loadingNow = loaded == nullptr && listing.isLoading();
  // The chips are filled before they are made visible, so they do not appear with old numbers.
  if (loaded != nullptr) healthChips_->setStats(loaded->stats, texts);
  healthChips_->setVisible(loaded != nullptr);
  healthRing_->setVisible(loadingNow);
}

// Puts new content into the area and notes its state by name. The pointers into the old content
// are cleared before that content goes, so a caller that needs files_, stateView_ or one of the
// buttons must set them after this call, not before.
void KnowledgeBaseDetailWidget::showArea(QWidget* content, const char* state) {
  // A new state of the listing changes which controls exist.
  files_ = nullptr;
  stateView_ = nullptr;
  retry_ = emptyChoose_ = emptyImport_ = nullptr;
  areaState_ = QString::fromLatin1(state);
  core::widgets::rebuildKeepingPlace(area_, [this, content] { area_->addWidget(content); });
  areaContent_ = content;
}

void KnowledgeBaseDetailWidget::updateView() {
  const auto texts = watch(core::i18n::effectiveI18nProvider);
  const std::optional<QString> language =
      texts ? std::optional<QString>(QString::number(static_cast<int>(texts->language()))) : std::nullopt;
  // Before translations are loaded the language is none, which equals the initial language_.
  // Without textsShown_ the first pass would then see no change and leave the buttons blank.
  const bool newTexts = language != language_ || !textsShown_;
  if (newTexts) {
    language_ = language;
    textsShown_ = true;
    setTexts(texts);
  }
  // Both watches are made before the first return, so each pass asks for the listing and the
  // progress whatever the area shows.
  const auto listing = watch(kbFileListProvider(kb_.id));
  const auto progress = watch(ingestProgressProvider(kb_.id));
  showHealth(listing, texts);
  const FileListResult* loaded = listing.hasError() ? nullptr : listing.valuePtr();

  // The kind is tested as well because isLoading can also be true for a reload that has something
  // to show. Such a reload falls through, and the files stay on screen instead of giving way to
  // placeholders.
  if (listing.isLoading() && listing.kind() == core::state::AsyncValue<FileListResult>::Kind::Loading) {
    // Further passes in the same state leave the view alone; building it again would restart the
    // placeholders each time.
    if (areaState_ != QLatin1String("loading")) {
      auto* rows = new QWidget;
      auto* column = new QVBoxLayout(rows);
      column->setContentsMargins(Insets::symmetric(Spacing::xxl, Spacing::lg));
      column->setSpacing(Spacing::md);
      for (int i = 0; i < 6; ++i) column->addWidget(new core::widgets::ShimmerCardTile(64));
      column->addStretch(1);
      auto* view = new core::widgets::ShimmerLoading(rows);
      view->setObjectName(QStringLiteral("kb_detail_loading"));
      showArea(view, "loading");
    }
    return;
  }
  // A retry under way is both an error and loading. It skips this branch and ends at the null
  // check further down, so the error view stays until the retry has an outcome.
  if (listing.hasError() && !listing.isLoading()) {
    // Signed out, no right to the space, or no node agent: the block says so and offers a retry.
    std::optional<core::access::AccessBlock> block;
    if (auto* s = scope()) {
      block = core::access::AccessBlock::fromError(listing.error()->exception,
                                                   ui::tr(texts, "kb.detail.feature_name", "知识库管理"),
                                                   s->read(features::identity::activeSpaceIdProvider));
    }
    // The block view takes its texts when made: a new language makes it again.
    if (block && (areaState_ != QLatin1String("blocked") || newTexts)) {
      // The retry can be called when this widget is already gone. The QPointer is null by then,
      // where a plain this would dangle.
      QPointer<KnowledgeBaseDetailWidget> self(this);
      auto* view = new core::access::PermissionBlockedView(*block, core::async::bindFrame([](auto self) -> QCoro::Task<void> {
        if (self && self->scope()) self->scope()->invalidate(kbFileListProvider(self->kb_.id));
        co_return;
      }, self));
      view->setObjectName(QStringLiteral("kb_detail_access_block"));
      showArea(view, "blocked");
      return;
    }
    const QString title = ui::tr(texts, "common.load_failed", "加载失败");
    const QString message = core::services::publicErrorMessage(listing.error()->exception);
    if (!block && areaState_ != QLatin1String("error")) {
      auto* retry = new QPushButton(ui::tr(texts, "common.retry", "重试"));
      retry->setObjectName(QStringLiteral("kb_detail_retry"));
      core::theme::setVariant(retry, "variant", "filled");
      connect(retry, &QPushButton::clicked, this, [this] {
        if (auto* s = scope()) s->invalidate(kbFileListProvider(kb_.id));
      });
      auto* view = new core::widgets::EmptyState(QStringLiteral("error_outline"), title, message, retry);
      view->setObjectName(QStringLiteral("kb_detail_error"));
      showArea(view, "error");
      // Set after showArea, which has just cleared both. As long as areaState_ is "error" they are
      // valid, and the branch for new texts relies on that without a check.
      stateView_ = view;
      retry_ = retry;
    } else if (!block && newTexts) {
      stateView_->setTexts(title, message);
      retry_->setText(ui::tr(texts, "common.retry", "重试"));
    }
    return;
  }
  // Reached with nothing to show, for example while a failed listing is being read again. The area
  // keeps its present content.
  if (loaded == nullptr) return;
  if (loaded->files.isEmpty()) {
    if (areaState_ != QLatin1String("empty")) {
      auto* actions = new QWidget;
      auto* column = new QVBoxLayout(actions);
      column->setContentsMargins(Insets::none);
      column->setSpacing(Spacing::md);
      auto* choose = new QPushButton;
      choose->setObjectName(QStringLiteral("knowledge_import_empty"));
      core::theme::setVariant(choose, "variant", "filled");
      ui::setButtonIcon(choose, QStringLiteral("upload"), ui::onPrimary);
      connect(choose, &QPushButton::clicked, this, [this] { openImport(); });
      column->addWidget(choose);
      auto* import = new QPushButton;
      import->setObjectName(QStringLiteral("kb_detail_empty_import"));
      core::theme::setVariant(import, "variant", "filled");
      ui::setButtonIcon(import, QStringLiteral("upload"), ui::onPrimary);
      connect(import, &QPushButton::clicked, this, [this] { openImport(); });
      column->addWidget(import);
      // The words are set here because setTexts does not know these buttons. The branch below
      // repeats the same keys for a change of language, so the two have to stay alike.
      choose->setText(ui::tr(texts, "kb.import.choose_files_or_folder", "选择文件或文件夹"));
      import->setText(ui::tr(texts, "kb.import_doc", "导入文档"));
      auto* view = new core::widgets::EmptyState(QStringLiteral("description"), ui::tr(texts, "kb.no_documents", "暂无文档"),
                                                  ui::tr(texts, "kb.no_documents.hint", "选择文件或文件夹，开始建立可搜索的知识库。"),
                                                  actions);
      view->setObjectName(QStringLiteral("kb_detail_empty"));
      showArea(view, "empty");
      stateView_ = view;
      emptyChoose_ = choose;
      emptyImport_ = import;
    } else if (newTexts) {
      // Only the words change; the buttons and their connections stay as they are.
      stateView_->setTexts(ui::tr(texts, "kb.no_documents", "暂无文档"),
                           ui::tr(texts, "kb.no_documents.hint", "选择文件或文件夹，开始建立可搜索的知识库。"));
      emptyChoose_->setText(ui::tr(texts, "kb.import.choose_files_or_folder", "选择文件或文件夹"));
      emptyImport_->setText(ui::tr(texts, "kb.import_doc", "导入文档"));
    }
    return;
  }
  // A null files_ means the area shows another state or nothing yet. Otherwise the list widget is
  // kept and just gets new data, so a progress update does not rebuild it.
  if (files_ == nullptr) {
    QPointer<KnowledgeBaseDetailWidget> self(this);
    KBFileListWidget::Actions actions;
    // The list keeps these actions, so they hold the QPointer and check it each time instead of
    // capturing this.
    actions.openFile = [self](const KBFile& file) {
      if (!self) return;
      (void)showKBFileDetailDialog(self, self->kb_.id, file);
    };
    actions.loadMore = [self] {
      if (!self || self->scope() == nullptr) return;
      auto* s = self->scope();
      // The container and the id are passed as parameters because a coroutine copies those into
      // its frame. Captures would stay in the lambda object, which is gone once this action
      // returns, while loadMore may still be running.
      auto task = [](core::state::ProviderContainer* s, QString id) -> QCoro::Task<void> {
        try {
          co_await s->read(kbFileListProvider(id).notifier()).loadMore();
        } catch (...) {
          // The footer keeps offering more; the next scroll asks again.
        }
      };
      (void)task(s, self->kb_.id);
    };
    // The answer tells the list whether the files were removed; a page that has closed meanwhile
    // answers false.
    actions.removeFiles = core::async::bindFrame([](auto self, QList<QString> ids) -> QCoro::Task<bool> {
      if (!self) co_return false;
      co_return co_await self->removeFiles(std::move(ids));
    }, self);
    auto* list = new KBFileListWidget(kb_.id, std::move(actions));
    showArea(list, "files");
    files_ = list;
  }
  // A progress watch that failed tells nothing live any more: the files show their stored state.
  files_->setData(*loaded, progress.hasError() ? std::nullopt : progress.valueOrNone(), texts);
}

// Everything taken from the widget is read before the first co_await, and the code after it works
// on locals alone. The page may therefore close while the node agent is deleting, and the message
// and the refresh still happen. The answer is true only after the deletion returned without an
// exception.
QCoro::Task<bool> KnowledgeBaseDetailWidget::removeFiles(QList<QString> ids) {
  auto* container = scope();
  if (container == nullptr) co_return false;
  const QString kbId = kb_.id;
  const auto texts = container->read(core::i18n::effectiveI18nProvider);
  auto& feedback = container->read(core::feedback::appFeedbackProvider.notifier());
  try {
    const int removed = co_await container->read(kbFileGatewayProvider)->deleteKnowledgeBaseFiles(ids, kbId);
    // The node agent's count: files already gone elsewhere are not claimed as removed here.
    feedback.success(ui::tr(texts, "kb.file.removed_from_current", "已从当前知识库移除 {count} 个文件",
                            {{QStringLiteral("count"), QVariant(QString::number(removed))}}));
  } catch (...) {
    // Nothing is invalidated on this path, so the listing on screen stays as it was before the
    // attempt.
    feedback.error(core::feedback::AppFeedbackMessageForm::explainsItself,
                   ui::tr(texts, "kb.file.remove_from_current_failed", "移除文件失败：{error}",
                          {{QStringLiteral("error"), QVariant(core::services::publicErrorMessage(std::current_exception()))}}));
    co_return false;
  }
  // The listing and the base's counts read again.
  container->invalidate(kbFileListProvider(kbId));
  container->invalidate(knowledgeBaseListProvider);
  co_return true;
}

void KnowledgeBaseDetailWidget::openImport() {
  QPointer<KnowledgeBaseDetailWidget> self(this);
  auto task = [](QPointer<KnowledgeBaseDetailWidget> self) -> QCoro::Task<void> {
    // A QCoro task runs at once up to its first suspension, so self is still alive here. The
    // container and the id are taken now because self may be null once the dialog has closed.
    auto* container = self->scope();
    const QString id = self->kb_.id;
    co_await showKBImportDialog(self, id, self->kb_.name);
    // However it closed, the listing is read again.
    if (container != nullptr) container->invalidate(kbFileListProvider(id));
  };
  (void)task(self);
}

// The form gets a copy of the base as it was when the dialog opened. Saving updates the list first
// and the selection second; if the update throws, the coroutine ends there and the selection keeps
// its old values.
void KnowledgeBaseDetailWidget::openEdit() {
  QPointer<KnowledgeBaseDetailWidget> self(this);
  auto* container = scope();
  if (container == nullptr) return;
  const KnowledgeBase shown = kb_;
  (void)showKnowledgeBaseFormDialog(
      this, shown,
      core::async::bindFrame(
          [](core::state::ProviderContainer* container, KnowledgeBase shown,
             KnowledgeBaseChanges values) -> QCoro::Task<void> {
            (void)co_await container->read(knowledgeBaseListProvider.notifier()).updateKnowledgeBase(shown.id, values);
            // The detail shows what the form saved, on the base it showed (the list holds the node
            // agent's answer); a base picked meanwhile stays.
            auto& selected = container->read(selectedKnowledgeBaseProvider.notifier());
            // Going back to the list sets the selection to none, which fails this check as well,
            // so a late save does not open the page again.
            if (const auto current = selected.state(); current && current->id == shown.id) {
              selected.setState(shown.copyWith(values));
            }
          },
          container, shown));
}

// Neither this nor openDirectorySync waits for its dialog, so unlike openImport they do not have
// the listing read again when it closes.
void KnowledgeBaseDetailWidget::openConflicts() { (void)showAnalysisResultConflictsDialog(this, kb_); }

void KnowledgeBaseDetailWidget::openDirectorySync() { (void)showDirectorySyncDialog(this, kb_.id); }

}  // namespace features::knowledge_base
