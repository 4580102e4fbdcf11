/*
 * Builds the page in one root layout: a main widget with the header, the guide and a stack of
 * views, and a detail widget that stands in for it while selectedKnowledgeBaseProvider holds a
 * value. Creating a base sets that provider, so the new base opens through updateView() and not by
 * a direct call. setView() keeps the stack, the two segments and the create button in step with
 * view_, and refresh() reads view_ to choose between reloading the list and raising the file pool
 * token. Texts and theme colours are set in callbacks, so a change can be applied to the standing
 * page.
 */
#include "features/knowledge/bases/presentation/knowledge_index_page.h"

#include "core/async/frame.h"
#include "core/i18n/i18n_providers.h"
#include "core/theme/app_style.h"
#include "core/theme/material_icons.h"
#include "core/theme/spacing.h"
#include "core/theme/theme_context.h"
#include "core/widgets/feature_guide_card.h"
#include "features/knowledge/bases/presentation/kb_file_records_widget.h"
#include "features/knowledge/bases/presentation/kb_ui.h"
#include "features/knowledge/bases/presentation/knowledge_base_detail_widget.h"
#include "features/knowledge/bases/presentation/knowledge_base_form_dialog.h"
#include "features/knowledge/bases/presentation/knowledge_base_list_widget.h"
#include "features/knowledge/bases/presentation/knowledge_quick_setup_dialog.h"

#include <QBoxLayout>
#include <QFrame>
#include <QLabel>
#include <QButtonGroup>
#include <QPointer>
#include <QTimer>
#include <QPushButton>
#include <QResizeEvent>
#include <QStackedWidget>

using core::theme::Insets;
using core::theme::Spacing;

namespace features::knowledge_base {

namespace {

using core::theme::TextRole;
using core::theme::ThemeContextX;
using core::theme::toQColor;

QString text(const std::optional<core::i18n::I18nService>& texts, const char* key, const char* fallback) {
  // The fallbacks are Chinese literals in UTF-8, which fromLatin1 would garble; the keys are plain
  // ASCII.
  return core::i18n::tr(texts, QString::fromLatin1(key), QString::fromUtf8(fallback));
}

}  // namespace

KnowledgeIndexPage::KnowledgeIndexPage(QWidget* parent) : ConsumerWidget(parent) {
  setObjectName(QStringLiteral("knowledge_index_page"));
  root_ = new QVBoxLayout(this);
  root_->setContentsMargins(Insets::none);
  main_ = new QWidget(this);
  auto* column = new QVBoxLayout(main_);
  column->setContentsMargins(Spacing::xxl, Spacing::xlPlus, Spacing::xxl, Spacing::none);
  column->setSpacing(Spacing::xl);
  setupHeader(column);
  setupGuide(column);
  views_ = new QStackedWidget(main_);
  list_ = new KnowledgeBaseListWidget(views_);
  list_->setOnCreate([this] { openCreate(); });
  // The first widget added to a QStackedWidget becomes its current one, so the page starts on the
  // list, matching the default of view_ and the segment checked in setupHeader(), without a call
  // to setView().
  views_->addWidget(list_);
  column->addWidget(views_, 1);
  root_->addWidget(main_);
}

void KnowledgeIndexPage::setView(View view) {
  view_ = view;
  // The file pool widget is made on the first switch to it and then kept, so a page that stays on
  // the bases never builds it. It gets the current token before it joins the stack.
  if (view == View::filePool && records_ == nullptr) {
    records_ = new KBFileRecordsWidget(views_);
    records_->setRefreshToken(filePoolRefreshToken_);
    views_->addWidget(records_);
  }
  views_->setCurrentWidget(view == View::filePool ? static_cast<QWidget*>(records_) : list_);
  // Both lines are needed because setView() can also be called from outside, without a click. The
  // checked button of an exclusive group ignores setChecked(false), so on a switch to the pool
  // this line changes nothing and the next one moves the check.
  basesSegment_->setChecked(view == View::knowledgeBases);
  poolSegment_->setChecked(view == View::filePool);
  create_->setVisible(view == View::knowledgeBases);
}

void KnowledgeIndexPage::refresh() {
  if (view_ == View::filePool) {
    // The pool is reloaded by a changed number, not by a call: the first refresh takes the token
    // from 0 to 1 and hands it to the records widget.
    ++filePoolRefreshToken_;
    if (records_ != nullptr) records_->setRefreshToken(filePoolRefreshToken_);
    return;
  }
  if (auto* s = scope()) {
    // The scope goes in as a parameter, not a capture: a coroutine keeps its parameters in its own
    // frame, while captures live in the lambda object, which may be gone when the coroutine
    // resumes.
    auto task = core::async::bindFrame([](auto s) -> QCoro::Task<void> { co_await s->read(knowledgeBaseListProvider.notifier()).refresh(); }, s);
    (void)task();
  }
}

void KnowledgeIndexPage::openCreate() {
  auto* container = scope();
  if (container == nullptr) return;
  (void)showKnowledgeBaseFormDialog(
      this, std::nullopt,
      core::async::bindFrame(
          [](core::state::ProviderContainer* container, KnowledgeBaseChanges values) -> QCoro::Task<void> {
            const auto created =
                co_await container->read(knowledgeBaseListProvider.notifier()).createKnowledgeBase(values);
            // Runs only if the creation did not throw. Selecting the created base makes
            // updateView() replace the list with its detail.
            container->read(selectedKnowledgeBaseProvider.notifier()).setState(created);
          },
          container));
}

void KnowledgeIndexPage::attachedToScope() {
  // The once-only offer, after the first frame; marked shown only once the user closed it.
  QPointer<KnowledgeIndexPage> self(this);
  // With this as context the timer does not fire after the page is destroyed. The scope is looked
  // up again inside, since it may have changed by then.
  QTimer::singleShot(0, this, [self] {
    if (!self || self->scope() == nullptr) return;
    auto prefs = self->scope()->read(knowledgeQuickSetupPreferencesProvider);
    if (!prefs || !prefs->shouldShowPrompt()) return;
    // The page can be destroyed while the dialog is open, so the coroutine holds a QPointer and
    // its own share of the preferences, and touches just the preferences after the wait. A page
    // that is not visible returns before the mark, so the offer stays open.
    auto task = [](QPointer<KnowledgeIndexPage> self, std::shared_ptr<KnowledgeQuickSetupPreferences> prefs) -> QCoro::Task<void> {
      if (!self || !self->isVisible()) co_return;
      co_await showKnowledgeQuickSetupDialog(self);
      prefs->markPromptShown();
    };
    (void)task(self, prefs);
  });
}

void KnowledgeIndexPage::updateView() {
  const auto selected = watch(selectedKnowledgeBaseProvider);
  if (!selected) {
    if (detail_ != nullptr) {
      root_->removeWidget(detail_);
      // Hidden at once because deleteLater() waits for the event loop; until then the old detail
      // would still be drawn over the page.
      detail_->hide();
      detail_->deleteLater();
      detail_ = nullptr;
    }
    shownDetail_.reset();
    main_->show();
    return;
  }
  // An equal selection keeps the standing detail widget, and with it whatever the user has open
  // there; a different one gets a new widget.
  if (detail_ != nullptr && shownDetail_ == selected) return;
  if (detail_ != nullptr) {
    root_->removeWidget(detail_);
    detail_->hide();
    detail_->deleteLater();
  }
  shownDetail_ = selected;
  detail_ = new KnowledgeBaseDetailWidget(*selected, this);
  main_->hide();
  root_->addWidget(detail_);
}

void KnowledgeIndexPage::setupHeader(QVBoxLayout* column) {
  header_ = new QBoxLayout(QBoxLayout::LeftToRight);
  header_->setSpacing(Spacing::lg);
  auto* row = new QHBoxLayout;
  row->setSpacing(Spacing::lgPlus);
  auto* tile = new QLabel(this);
  tile->setFixedSize(48, 48);
  tile->setAlignment(Qt::AlignCenter);
  // The colours are baked into the style sheet and the pixmap, so both have to be made again when
  // the theme changes.
  core::theme::onThemeChange(tile, [tile] {
    const auto& s = ThemeContextX::scheme(tile);
    tile->setStyleSheet(QStringLiteral("background: %1; border-radius: 12px;").arg(toQColor(s.primaryContainer).name()));
    tile->setPixmap(core::theme::MaterialIcons::pixmap(QStringLiteral("library_books"), 26, toQColor(s.primary),
                                                       tile->devicePixelRatioF()));
  });
  row->addWidget(tile, 0, Qt::AlignTop);

  auto* texts = new QVBoxLayout;
  texts->setSpacing(Spacing::xs);
  auto* title = new QLabel(this);
  core::theme::setTextRole(title, TextRole::headlineSmall);
  texts->addWidget(title);
  auto* subtitle = new QLabel(this);
  core::theme::setTextRole(subtitle, TextRole::bodyMedium);
  core::theme::setVariant(subtitle, "tone", "secondary");
  subtitle->setWordWrap(true);
  texts->addWidget(subtitle);
  row->addLayout(texts, 1);

  headerActions_ = new QWidget(this);
  auto* actions = new QHBoxLayout(headerActions_);
  actions->setContentsMargins(Insets::none);
  actions->setSpacing(Spacing::md);
  auto* segments = new QButtonGroup(this);
  segments->setExclusive(true);
  const auto segment = [&](const char* key, const char* iconName, View view) {
    auto* b = new QPushButton(this);
    b->setObjectName(QString::fromLatin1(key));
    b->setCheckable(true);
    core::theme::setVariant(b, "variant", "tonal");
    ui::setButtonIcon(b, QString::fromLatin1(iconName), ui::primary);
    segments->addButton(b);
    // Bound to clicked, which setChecked() does not emit, so the setChecked() calls in setView()
    // cannot call back into it.
    connect(b, &QPushButton::clicked, this, [this, view] { setView(view); });
    actions->addWidget(b);
    return b;
  };
  basesSegment_ = segment("knowledge_view_bases", "library_books", View::knowledgeBases);
  poolSegment_ = segment("knowledge_view_file_pool", "file_copy", View::filePool);
  basesSegment_->setChecked(true);

  auto* refresh = new QPushButton(this);
  refresh->setObjectName(QStringLiteral("knowledge_refresh"));
  core::theme::setVariant(refresh, "variant", "text");
  ui::setButtonIcon(refresh, QStringLiteral("refresh"), ui::primary);
  // The local button named refresh hides the method of that name, hence the explicit this.
  connect(refresh, &QPushButton::clicked, this, [this] { this->refresh(); });
  actions->addWidget(refresh);
  create_ = new QPushButton(this);
  create_->setObjectName(QStringLiteral("knowledge_create_header"));
  core::theme::setVariant(create_, "variant", "filled");
  ui::setButtonIcon(create_, QStringLiteral("add"), ui::onPrimary);
  connect(create_, &QPushButton::clicked, this, [this] { openCreate(); });
  actions->addWidget(create_);
  header_->addLayout(row, 1);
  header_->addWidget(headerActions_, 0, Qt::AlignLeft | Qt::AlignVCenter);
  column->addLayout(header_);
  core::i18n::followTexts(this, [this, title, subtitle, refresh](const std::optional<core::i18n::I18nService>& t) {
    title->setText(text(t, "kb.page_title", "知识库"));
    subtitle->setText(text(t, "kb.page_subtitle", "管理您的知识库，上传文档并进行智能检索"));
    refresh->setText(text(t, "common.refresh", "刷新"));
    basesSegment_->setText(text(t, "kb.page_title", "知识库"));
    poolSegment_->setText(text(t, "kb.file_pool", "文件池"));
    create_->setText(text(t, "knowledge.new", "新建知识库"));
  });
}

void KnowledgeIndexPage::resizeEvent(QResizeEvent* event) {
  ConsumerWidget::resizeEvent(event);
  // Below this the buttons would be squeezed and cut ("File poc"): they go under the title.
  constexpr int kTitleRoom = 360;
  // With actions 500 wide the limit is 360 + 500 + 48 = 908: a page 907 wide puts them under the
  // title, one 908 wide keeps them beside it. The hint follows the button texts, so the limit
  // differs by language.
  const int needed = kTitleRoom + headerActions_->sizeHint().width() + 48;
  header_->setDirection(width() < needed ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
}

void KnowledgeIndexPage::setupGuide(QVBoxLayout* column) {
  // A layout of its own holds the guide's place above the divider, so a remade card lands where
  // the old one was and not at the end of the column.
  auto* slot = new QVBoxLayout;
  slot->setContentsMargins(Insets::none);
  column->addLayout(slot);
  // The card takes its texts when it is made: a new language makes a new card.
  core::i18n::followTexts(this, [this, slot](const std::optional<core::i18n::I18nService>& t) {
    if (guide_ != nullptr) { guide_->hide(); guide_->deleteLater(); }  // update-in-place-ok: the guide takes its texts when made; only a new language remakes it
    QList<core::widgets::FeatureGuideStep> steps{
        {text(t, "kb.guide.create_title", "创建知识库"),
         text(t, "kb.guide.create_description", "为一类资料建立知识库，选择嵌入模型和分块方式。")},
        {text(t, "kb.guide.import_title", "导入文件"),
         text(t, "kb.guide.import_description", "选择文件或文件夹导入，本地处理服务会解析、识别并建立索引。")},
        {text(t, "kb.guide.search_title", "检索与引用"),
         text(t, "kb.guide.search_description", "索引完成后即可检索，并在对话中引用知识库的内容。")},
    };
    core::widgets::FeatureGuideCardOptions options;
    auto* prepare = new QPushButton(text(t, "kb.guide.prepare_action", "一键准备知识库引擎"));
    prepare->setObjectName(QStringLiteral("knowledge_quick_setup_open"));
    ui::setButtonIcon(prepare, QStringLiteral("auto_fix_high"), ui::primary);
    // Any time, whether offered before or not; the stored flag stays as it is.
    connect(prepare, &QPushButton::clicked, this, [this] { (void)showKnowledgeQuickSetupDialog(this); });
    options.action = prepare;
    options.expandTooltip = text(t, "common.expand", "展开");
    options.collapseTooltip = text(t, "common.collapse", "收起");
    guide_ = new core::widgets::FeatureGuideCard(text(t, "kb.guide.title", "如何使用知识库"),
                                                 text(t, "kb.guide.description", "三步把本地资料变成可检索、可引用的知识。"),
                                                 steps, options, this);
    guide_->setObjectName(QStringLiteral("knowledge_guide"));
    slot->addWidget(guide_);
  });
  auto* divider = new QFrame(this);
  divider->setFixedHeight(1);
  core::theme::setVariant(divider, "surface", "divider");
  column->addWidget(divider);
}

}  // namespace features::knowledge_base
