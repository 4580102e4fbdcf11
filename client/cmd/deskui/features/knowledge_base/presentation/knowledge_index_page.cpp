/*
 * Lays out one column, top to bottom: header, guide card, divider and the stretching list. The
 * constructor builds the structure once. Wording is filled in by followTexts callbacks and theme
 * colours by onThemeChange callbacks, which is why the page needs nothing from updateView. The
 * refresh button does not touch the list widget: it asks the notifier of knowledgeBaseListProvider
 * to refresh.
 */
#include "features/knowledge_base/presentation/knowledge_index_page.h"

#include "core/i18n/i18n_providers.h"
#include "core/theme/app_style.h"
#include "core/theme/material_icons.h"
#include "core/theme/theme_context.h"
#include "core/widgets/feature_guide_card.h"
#include "features/knowledge_base/presentation/knowledge_base_list_widget.h"

#include <QBoxLayout>
#include <QFrame>
#include <QLabel>
#include <QPushButton>

namespace features::knowledge_base {

namespace {

using core::theme::TextRole;
using core::theme::ThemeContextX;
using core::theme::toQColor;

// The fallbacks hold Chinese literals and must be decoded as UTF-8; the keys are plain ASCII, for
// which Latin-1 is enough.
QString text(const std::optional<core::i18n::I18nService>& texts, const char* key, const char* fallback) {
  return core::i18n::tr(texts, QString::fromLatin1(key), QString::fromUtf8(fallback));
}

}  // namespace

// Each setup step appends to the same column, so the order of the calls is the order on screen.
// The bottom margin is 0, which lets the list run to the lower edge of the page.
KnowledgeIndexPage::KnowledgeIndexPage(QWidget* parent) : ConsumerWidget(parent) {
  setObjectName(QStringLiteral("knowledge_index_page"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(24, 20, 24, 0);
  column->setSpacing(16);
  setupHeader(column);
  setupGuide(column);
  setupList(column);
}

void KnowledgeIndexPage::setupHeader(QVBoxLayout* column) {
  auto* row = new QHBoxLayout;
  row->setSpacing(14);
  auto* tile = new QLabel(this);
  tile->setFixedSize(48, 48);
  tile->setAlignment(Qt::AlignCenter);
  // The icon's colour is baked into the pixmap, so a theme change has to draw it again as well as
  // replace the style sheet.
  core::theme::onThemeChange(tile, [tile] {
    const auto& s = ThemeContextX::scheme(tile);
    tile->setStyleSheet(QStringLiteral("background: %1; border-radius: 12px;").arg(toQColor(s.primaryContainer).name()));
    tile->setPixmap(core::theme::MaterialIcons::pixmap(QStringLiteral("library_books"), 26, toQColor(s.primary),
                                                       tile->devicePixelRatioF()));
  });
  row->addWidget(tile, 0, Qt::AlignTop);

  auto* texts = new QVBoxLayout;
  texts->setSpacing(4);
  auto* title = new QLabel(this);
  core::theme::setTextRole(title, TextRole::headlineSmall);
  texts->addWidget(title);
  auto* subtitle = new QLabel(this);
  core::theme::setTextRole(subtitle, TextRole::bodyMedium);
  core::theme::setVariant(subtitle, "tone", "secondary");
  subtitle->setWordWrap(true);
  texts->addWidget(subtitle);
  // Stretch 1 gives the texts all spare width, which keeps the refresh button at the right edge
  // and lets the subtitle wrap.
  row->addLayout(texts, 1);

  auto* refresh = new QPushButton(this);
  refresh->setObjectName(QStringLiteral("knowledge_refresh"));
  core::theme::setVariant(refresh, "variant", "tonal");
  core::theme::onThemeChange(refresh, [refresh] {
    refresh->setIcon(core::theme::MaterialIcons::icon(QStringLiteral("refresh"),
                                                      toQColor(ThemeContextX::scheme(refresh).onSecondaryContainer), 18));
  });
  connect(refresh, &QPushButton::clicked, this, [this] {
    if (auto* s = scope()) {
      // The closure is gone when the click handler returns, while the coroutine may still be
      // suspended in refresh(). The captured s is therefore used only before the first suspension;
      // code added after the co_await must not read captures.
      auto task = [s]() -> QCoro::Task<void> { co_await s->read(knowledgeBaseListProvider.notifier()).refresh(); };
      (void)task();
    }
  });
  row->addWidget(refresh, 0, Qt::AlignTop);
  column->addLayout(row);
  core::i18n::followTexts(this, [title, subtitle, refresh](const std::optional<core::i18n::I18nService>& t) {
    title->setText(text(t, "kb.page_title", "知识库"));
    subtitle->setText(text(t, "kb.page_subtitle", "管理您的知识库，上传文档并进行智能检索"));
    refresh->setText(text(t, "common.refresh", "刷新"));
  });
}

void KnowledgeIndexPage::setupGuide(QVBoxLayout* column) {
  // A rebuilt card is appended to this inner layout, so it stays between header and divider. Added
  // to the column directly, it would land below the list.
  auto* slot = new QVBoxLayout;
  slot->setContentsMargins(0, 0, 0, 0);
  column->addLayout(slot);
  // The card takes its texts when it is made: a new language makes a new card.
  core::i18n::followTexts(this, [this, slot](const std::optional<core::i18n::I18nService>& t) {
    // Null on the first run. Later the old card goes once control is back in the event loop, and
    // guide_ is pointed at the new card within this same call, so it never refers to a deleted
    // one.
    if (guide_ != nullptr) guide_->deleteLater();
    QList<core::widgets::FeatureGuideStep> steps{
        {text(t, "kb.guide.create_title", "创建知识库"),
         text(t, "kb.guide.create_description", "为一类资料建立知识库，选择嵌入模型和分块方式。")},
        {text(t, "kb.guide.import_title", "导入文件"),
         text(t, "kb.guide.import_description", "选择文件或文件夹导入，本地处理服务会解析、识别并建立索引。")},
        {text(t, "kb.guide.search_title", "检索与引用"),
         text(t, "kb.guide.search_description", "索引完成后即可检索，并在对话中引用知识库的内容。")},
    };
    core::widgets::FeatureGuideCardOptions options;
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

void KnowledgeIndexPage::setupList(QVBoxLayout* column) {
  list_ = new KnowledgeBaseListWidget(this);
  // The only stretching item of the column: the list takes the height that header, guide and
  // divider leave over.
  column->addWidget(list_, 1);
}

}  // namespace features::knowledge_base
