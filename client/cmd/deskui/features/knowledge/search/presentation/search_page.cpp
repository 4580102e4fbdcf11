/*
 * Builds the search page: a query bar, scope and mode switches, a line of controls that depends on
 * the scope, and a stack that shows loading, failure, sign-in, welcome or results. Clicks write
 * the choices into providers through the scope found from the widget, and updateView() reads them
 * back with watch(), so the view follows the providers and not the click. Submitting stores the
 * query first and then starts the search on the results notifier without awaiting it; the outcome
 * arrives through the watched provider. Most texts and colours are set in callbacks registered at
 * construction, because language and theme can change while the page is open.
 */
#include "features/knowledge/search/presentation/search_page.h"

#include "core/theme/spacing.h"
#include "features/account/auth/domain/auth_status_provider.h"

#include "core/router/location.h"
#include "core/router/router.h"

#include "core/router/navigation_shell.h"

#include "core/i18n/i18n_providers.h"
#include "core/layout/app_layout_constraints.h"
#include "core/log/log.h"
#include "core/theme/app_style.h"
#include "core/theme/material_icons.h"
#include "core/theme/theme_context.h"
#include "core/widgets/accessible_role.h"
#include "core/widgets/keep_place.h"
#include "core/widgets/plain_text.h"
#include "core/widgets/progress_ring.h"
#include "core/widgets/shimmer_loading.h"
#include "core/widgets/wrap_layout.h"
#include "features/knowledge/search/domain/search_providers.h"
#include "features/knowledge/search/presentation/search_result_views.h"
#include "features/knowledge/search/presentation/search_support_views.h"

#include <QAction>
#include <QButtonGroup>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QBoxLayout>

using core::theme::Insets;
using core::theme::Spacing;

namespace features::search {

namespace {

using core::theme::TextRole;
using core::theme::ThemeContextX;
using core::theme::toQColor;

// The fallback is decoded as UTF-8 because it may hold Chinese text, while the keys are ASCII and
// fit Latin-1.
QString t(const QWidget* context, const char* key, const char* fallback, const core::i18n::I18nArgs& args = {}) {
  return core::i18n::tr(context, QString::fromLatin1(key), QString::fromUtf8(fallback), args);
}

// The colour is passed as a function so that the theme callback can compute it anew; a plain value
// would keep the colour of the old theme. The function lives as long as the callback, so whatever
// it captures has to live as long as the label. The pixmap is drawn for the label's device pixel
// ratio at that moment.
QLabel* iconLabel(QWidget* parent, const QString& name, int size, std::function<QColor()> color) {
  auto* label = new QLabel(parent);
  label->setFixedSize(size, size);
  core::theme::onThemeChange(label, [label, name, size, color] {
    label->setPixmap(core::theme::MaterialIcons::pixmap(name, size, color(), label->devicePixelRatioF()));
  });
  return label;
}

// Makes one checkable button of a switch. It knows nothing of its neighbours: that just one of
// them is checked comes from the QButtonGroup the caller adds it to.
QPushButton* segment(QWidget* parent, const QString& name, const QString& icon) {
  auto* button = new QPushButton(parent);
  button->setObjectName(name);
  button->setCheckable(true);
  button->setAutoDefault(false);
  button->setCursor(Qt::PointingHandCursor);
  button->setMinimumHeight(32);
  core::theme::onThemeChange(button, [button, icon] {
    const auto& s = ThemeContextX::scheme(button);
    button->setIcon(core::theme::MaterialIcons::icon(icon, toQColor(s.onSurfaceVariant), 16));
    // The chosen segment is filled; the others are outlined, the disabled one muted.
    button->setStyleSheet(QStringLiteral("QPushButton { border: 1px solid %1; border-radius: 0; padding: 4px 10px; "
                                         "background: transparent; color: %2; }"
                                         "QPushButton:checked { background: %3; color: %4; border-color: %3; font-weight: 600; }"
                                         "QPushButton:disabled { color: %5; }")
                              .arg(toQColor(s.outlineVariant).name(), toQColor(s.onSurface).name(),
                                   toQColor(s.secondaryContainer).name(), toQColor(s.onSecondaryContainer).name(),
                                   toQColor(s.outline).name()));
  });
  return button;
}

// The buttons are created under another parent and move to the row here, which then owns them. The
// equal stretch of 1 gives them equal shares of the width, whatever the length of their texts.
QWidget* segmentedRow(QWidget* parent, const QList<QPushButton*>& buttons) {
  auto* row = new QWidget(parent);
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(Insets::none);
  layout->setSpacing(1);
  for (auto* b : buttons) {
    b->setParent(row);
    layout->addWidget(b, 1);
  }
  return row;
}

// Builds a framed note with an icon, in warning or neutral colours. The name is both the object
// name and the id in the style sheet selector, so it has to be a plain identifier.
QFrame* hintBox(QWidget* parent, const QString& name, const QString& icon, const QString& text, bool warning) {
  auto* box = new QFrame(parent);
  box->setObjectName(name);
  auto* row = new QHBoxLayout(box);
  row->setContentsMargins(Insets::symmetric(Spacing::lg, Spacing::md));
  row->setSpacing(Spacing::md);
  row->addWidget(iconLabel(box, icon, 16, [box, warning] {
                   return warning ? toQColor(ThemeContextX::statusVisual(box).warningText)
                                  : toQColor(ThemeContextX::scheme(box).onSurfaceVariant);
                 }),
                 0, Qt::AlignTop);
  auto* label = core::widgets::plainLabel(text, box);
  label->setWordWrap(true);
  core::theme::setTextRole(label, TextRole::bodySmall);
  row->addWidget(label, 1);
  core::theme::onThemeChange(box, [box, label, name, warning] {
    const auto& s = ThemeContextX::scheme(box);
    const auto& status = ThemeContextX::statusVisual(box);
    const auto bg = warning ? toQColor(status.warningBackground) : toQColor(s.surfaceContainerHigh);
    const auto border = warning ? toQColor(status.warningBorder) : toQColor(s.outlineVariant);
    // The id in the selector keeps the frame to the box itself: QLabel derives from QFrame, so a
    // rule for QFrame alone would also draw a border around the text and the icon. HexArgb keeps
    // the alpha of the colours, which the default name() drops.
    box->setStyleSheet(QStringLiteral("QFrame#%1 { background: %2; border: 1px solid %3; border-radius: 8px; }")
                           .arg(name, bg.name(QColor::HexArgb), border.name(QColor::HexArgb)));
    label->setStyleSheet(QStringLiteral("color: %1; background: transparent; border: none;")
                             .arg(warning ? toQColor(status.warningText).name() : toQColor(s.onSurfaceVariant).name()));
  });
  return box;
}

// Chips join no button group, so several can be checked at once; their checked state is set from
// the selection in updateView().
void chipLook(QPushButton* b) {
  b->setCheckable(true);
  b->setAutoDefault(false);
  b->setProperty("variant", QStringLiteral("chip"));
  b->setCursor(Qt::PointingHandCursor);
}

// The accessible name is a copy of the text given here. Code that changes the text later has to
// set the name as well, as LanTargetPicker::updateView() does, or a screen reader would still
// announce the old one.
QLabel* liveText(QWidget* parent, const QString& name, const QString& text) {
  auto* label = core::widgets::plainLabel(text, parent);
  label->setObjectName(name);
  label->setWordWrap(true);
  core::theme::setTextRole(label, TextRole::bodySmall);
  core::theme::setVariant(label, "tone", "muted");
  core::widgets::setAccessibleRole(label, QAccessible::StaticText);
  label->setAccessibleName(text);
  return label;
}

}  // namespace

// ---- Control bar

SearchControlBar::SearchControlBar(QWidget* parent)
    : ConsumerWidget(parent), row_(new QBoxLayout(QBoxLayout::LeftToRight, this)), scopes_(new QButtonGroup(this)),
      modes_(new QButtonGroup(this)) {
  setObjectName(QStringLiteral("search_controls"));
  row_->setContentsMargins(Insets::none);
  row_->setSpacing(Spacing::xl);
  const struct {
    SearchScope value;
    const char* name;
    const char* icon;
  } scopes[] = {{SearchScope::local, "search_scope_local", "computer"},
                {SearchScope::lan, "search_scope_lan", "lan"},
                {SearchScope::knowledgeNetwork, "search_scope_dht", "public"}};
  QList<QPushButton*> scopeButtons;
  for (const auto& s : scopes) {
    auto* b = segment(this, QString::fromLatin1(s.name), QString::fromLatin1(s.icon));
    // The enum value serves as the button id, so a click can be cast back to the scope and
    // updateView() can find the button by value. The modes below work the same way.
    scopes_->addButton(b, static_cast<int>(s.value));
    scopeButtons.append(b);
  }
  // The knowledge network is not open from this page.
  scopeButtons.back()->setEnabled(false);
  const struct {
    SearchMode value;
    const char* name;
    const char* icon;
  } modes[] = {{SearchMode::fullText, "search_mode_fulltext", "text_fields"},
               {SearchMode::hybrid, "search_mode_hybrid", "merge"},
               {SearchMode::semantic, "search_mode_semantic", "psychology"}};
  QList<QPushButton*> modeButtons;
  for (const auto& m : modes) {
    auto* b = segment(this, QString::fromLatin1(m.name), QString::fromLatin1(m.icon));
    modes_->addButton(b, static_cast<int>(m.value));
    modeButtons.append(b);
  }
  auto* scopeGroup = new SearchControlGroup(QString(), segmentedRow(this, scopeButtons), this);
  auto* modeGroup = new SearchControlGroup(QString(), segmentedRow(this, modeButtons), this);
  row_->addWidget(scopeGroup, 1);
  row_->addWidget(modeGroup, 1);
  // Runs again when the language changes. The text arrays follow the order of the two button
  // tables above, so reordering a table means reordering its texts here; the 3 in the loop is the
  // length of both.
  core::i18n::followTexts(this, [this, scopeButtons, modeButtons, scopeGroup, modeGroup](const auto& texts) {
    const auto tr = [&](const char* key, const char* fallback) {
      return core::i18n::tr(texts, QString::fromLatin1(key), QString::fromUtf8(fallback));
    };
    const QString scopeTexts[] = {tr("search.scope.local", "本机"), tr("search.scope.lan", "LAN"), tr("search.scope.dht", "沃岚共享网络")};
    const QString modeTexts[] = {tr("search.mode.fulltext", "全文"), tr("search.mode.hybrid", "混合"), tr("search.mode.semantic", "语义")};
    for (int i = 0; i < 3; ++i) {
      scopeButtons[i]->setText(scopeTexts[i]);
      scopeButtons[i]->setAccessibleName(scopeTexts[i]);
      modeButtons[i]->setText(modeTexts[i]);
      modeButtons[i]->setAccessibleName(modeTexts[i]);
    }
    // The heading is reached as a direct QLabel child of the group, so SearchControlGroup has to
    // keep it at that level. The group is created with an empty title and gets its text here.
    scopeGroup->findChild<QLabel*>(QString(), Qt::FindDirectChildrenOnly)->setText(tr("search.scope.label", "搜索范围"));
    modeGroup->findChild<QLabel*>(QString(), Qt::FindDirectChildrenOnly)->setText(tr("search.mode.label", "搜索模式"));
  });
  // idClicked comes from user clicks and not from setChecked(), so updateView() can check a button
  // without writing the value back. Outside a provider scope the click changes no provider.
  connect(scopes_, &QButtonGroup::idClicked, this, [this](int id) {
    if (auto* s = core::state::findScope(this)) s->read(searchScopeProvider.notifier()).setState(static_cast<SearchScope>(id));
  });
  connect(modes_, &QButtonGroup::idClicked, this, [this](int id) {
    if (auto* s = core::state::findScope(this)) s->read(searchModeProvider.notifier()).setState(static_cast<SearchMode>(id));
  });
}

// A QButtonGroup is exclusive by default, so checking the button of the current value unchecks the
// former one. button() returns null for an unknown id, so a new enum value needs a button in the
// constructor before a provider may hold it.
void SearchControlBar::updateView() {
  scopes_->button(static_cast<int>(watch(searchScopeProvider)))->setChecked(true);
  modes_->button(static_cast<int>(watch(searchModeProvider)))->setChecked(true);
}

void SearchControlBar::resizeEvent(QResizeEvent* event) {
  ConsumerWidget::resizeEvent(event);
  // The bar's own width decides, not the window's, so the two groups also stack when the bar is
  // narrow inside a wide window.
  row_->setDirection(core::layout::AppBoxConstraintsX::isCompact(width()) ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
}

// ---- Knowledge base chips

KnowledgeBaseFilterChips::KnowledgeBaseFilterChips(QWidget* parent)
    : ConsumerWidget(parent), loading_(new QProgressBar(this)), failed_(new QWidget(this)), list_(new QWidget(this)),
      all_(new QPushButton(list_)), chipRow_(new QHBoxLayout) {
  setObjectName(QStringLiteral("search_kb_filter"));
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(Insets::none);
  row->setSpacing(Spacing::sm);
  // An empty range turns the progress bar into a busy indicator, as the loading time is not known.
  loading_->setRange(0, 0);
  loading_->setTextVisible(false);
  loading_->setFixedHeight(3);
  row->addWidget(loading_, 1);

  auto* failedRow = new QHBoxLayout(failed_);
  failedRow->setContentsMargins(Insets::none);
  failedRow->setSpacing(Spacing::sm);
  failedRow->addWidget(iconLabel(failed_, QStringLiteral("info"), 16, [this] { return toQColor(ThemeContextX::statusVisual(this).error); }));
  auto* failedText = new QLabel(failed_);
  failedText->setObjectName(QStringLiteral("search_kb_filter_failed"));
  core::theme::onThemeChange(failedText, [this, failedText] {
    failedText->setStyleSheet(QStringLiteral("color: %1;").arg(toQColor(ThemeContextX::statusVisual(this).error).name()));
  });
  failedRow->addWidget(failedText);
  auto* retry = new QPushButton(failed_);
  retry->setObjectName(QStringLiteral("search_kb_filter_retry"));
  retry->setProperty("variant", QStringLiteral("text"));
  // Invalidating the provider discards the failed list and has it loaded again; the outcome comes
  // back through the watch in updateView().
  connect(retry, &QPushButton::clicked, this, [this] {
    if (auto* s = core::state::findScope(this)) s->invalidate(searchKbListProvider);
  });
  failedRow->addWidget(retry);
  failedRow->addStretch(1);
  row->addWidget(failed_, 1);

  auto* listRow = new QHBoxLayout(list_);
  listRow->setContentsMargins(Insets::none);
  listRow->setSpacing(Spacing::sm);
  auto* label = new QLabel(list_);
  core::theme::setTextRole(label, TextRole::labelMedium);
  core::theme::setVariant(label, "tone", "muted");
  listRow->addWidget(label);
  all_->setObjectName(QStringLiteral("search_kb_filter_all"));
  chipLook(all_);
  // Clicks only: the view sets the checked states from the selection without writing it back.
  connect(all_, &QPushButton::clicked, this, [this] {
    if (auto* s = core::state::findScope(this)) s->read(selectedSearchKbIdsProvider.notifier()).setState({});
    // A click toggles a checkable button, so clicking "all" while it is checked would uncheck it.
    // The selection is empty before and after such a click, so a provider change cannot be relied
    // on to put the mark back.
    all_->setChecked(true);
  });
  listRow->addWidget(all_);
  auto* scroll = new QScrollArea(list_);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  // The chips stay on one line of fixed height and scroll sideways, so a vertical bar would just
  // take up space.
  scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->setFixedHeight(40);
  auto* inner = new QWidget(scroll);
  inner->setStyleSheet(QStringLiteral("background: transparent;"));
  auto* chips = new QHBoxLayout(inner);
  chips->setContentsMargins(Insets::none);
  chips->setSpacing(Spacing::sm);
  chipRow_->setSpacing(Spacing::sm);
  // chipRow_ is nested so that it holds nothing but chips; the stretch after it belongs to the
  // outer layout and keeps the chips to the left when they do not fill the width.
  chips->addLayout(chipRow_);
  chips->addStretch(1);
  scroll->setWidget(inner);
  // Without this the viewport would paint its own background over that of the page.
  scroll->viewport()->setAutoFillBackground(false);
  listRow->addWidget(scroll, 1);
  row->addWidget(list_, 1);
  core::i18n::followTexts(this, [this, failedText, retry, label](const auto&) {
    failedText->setText(t(this, "search.kb_filter.load_failed", "知识库列表暂时不可用"));
    retry->setText(t(this, "common.retry", "重试"));
    label->setText(t(this, "search.kb_filter.label", "知识库"));
    all_->setText(t(this, "search.kb_filter.all", "全部"));
  });
  // The three parts start hidden, so nothing flashes up before the first updateView() decides
  // which one to show.
  loading_->hide();
  failed_->hide();
  list_->hide();
}

// Shows at most one of the three parts. Loading wins over an error left from before, and an empty
// list shows none of them, so the filter takes no visible place when there is nothing to choose
// from.
void KnowledgeBaseFilterChips::updateView() {
  const auto list = watch(searchKbListProvider);
  const auto selected = watch(selectedSearchKbIdsProvider);
  const bool loading = list.isLoading();
  const bool failed = !loading && list.hasError();
  if (failed) core::log::Log::d(QStringLiteral("[KbFilterChips] Knowledge-base list unavailable"));
  const bool shown = !loading && !failed && list.hasValue() && !list.requireValue().isEmpty();
  loading_->setVisible(loading);
  failed_->setVisible(failed);
  list_->setVisible(shown);
  if (!shown) return;
  // An empty selection stands for all knowledge bases, so "all" is checked exactly when no single
  // base is chosen.
  all_->setChecked(selected.isEmpty());
  // Chips are matched to bases by id. The second function builds a chip, and the third writes what
  // can change later, the name and the checked state, so a renamed base or a selection changed
  // elsewhere shows up too.
  chips_.sync(
      list.requireValue(), [](const knowledge_base::KnowledgeBase& kb) { return kb.id; },
      [this](const knowledge_base::KnowledgeBase& kb) {
        auto* b = new QPushButton(this);
        b->setObjectName(QStringLiteral("search_kb_filter_") + kb.id);
        chipLook(b);
        // The click handler gets its own copy of the id, because kb is a reference into the list
        // of this update and the chip outlives it.
        const auto id = kb.id;
        connect(b, &QPushButton::clicked, this, [this, id](bool on) {
          auto* s = core::state::findScope(this);
          if (!s) return;
          // Reads the selection at click time, not the one captured at creation. The id is removed
          // before it may be appended, so it cannot stand in the list twice: with [a, b],
          // switching a off gives [b], and switching it on again gives [b, a].
          auto ids = s->read(selectedSearchKbIdsProvider);
          ids.removeAll(id);
          if (on) ids.append(id);
          s->read(selectedSearchKbIdsProvider.notifier()).setState(ids);
        });
        return b;
      },
      [&selected](QPushButton& b, const knowledge_base::KnowledgeBase& kb) {
        // In a button text an ampersand marks a shortcut key, so a base named "R&D" would lose it
        // without the escaping.
        b.setText(core::widgets::escapeMnemonics(kb.name));
        b.setChecked(selected.contains(kb.id));
      });
}

// ---- LAN target picker

LanTargetPicker::LanTargetPicker(QWidget* parent)
    : ConsumerWidget(parent), main_(new QVBoxLayout), refresh_(new QPushButton(this)) {
  setObjectName(QStringLiteral("search_lan_picker"));
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(Insets::none);
  row->setSpacing(Spacing::md);
  main_->setSpacing(Spacing::xs);
  row->addLayout(main_, 1);
  refresh_->setObjectName(QStringLiteral("search_lan_refresh"));
  refresh_->setProperty("variant", QStringLiteral("icon"));
  refresh_->setAutoDefault(false);
  core::theme::onThemeChange(refresh_, [this] {
    refresh_->setIcon(core::theme::MaterialIcons::icon(QStringLiteral("refresh"), toQColor(ThemeContextX::scheme(this).onSurfaceVariant), 18));
  });
  // The button shows just an icon, so the text goes to the tooltip and to the accessible name,
  // which is what a screen reader announces.
  core::i18n::followTexts(refresh_, [this](const auto& texts) {
    const auto text = core::i18n::tr(texts, QStringLiteral("common.refresh"), QStringLiteral("刷新"));
    core::widgets::setPlainToolTip(refresh_, text);
    refresh_->setAccessibleName(text);
  });
  connect(refresh_, &QPushButton::clicked, this, [this] {
    if (auto* s = core::state::findScope(this)) {
      // The choice is dropped before the directory is read again, so a target of the old directory
      // does not stay chosen while the new one loads.
      s->read(selectedLanTargetProvider.notifier()).setState(std::nullopt);
      s->invalidate(lanCatalogProvider);
    }
  });
  row->addWidget(refresh_, 0, Qt::AlignTop);
  loading_ = liveText(this, QStringLiteral("search_lan_loading"), QString());
  error_ = liveText(this, QStringLiteral("search_lan_error"), QString());
  empty_ = liveText(this, QStringLiteral("search_lan_empty"), QString());
  target_ = new QComboBox(this);
  target_->setObjectName(QStringLiteral("search_lan_target"));
  // activated comes from the user's choice and not from setCurrentIndex(), so updateView() can
  // move the index without writing the target back. The index counts in targets_, which has to
  // stay parallel to the items of the box.
  connect(target_, &QComboBox::activated, this, [this](int index) {
    if (index < 0 || index >= targets_.size()) return;
    if (auto* s = core::state::findScope(this)) s->read(selectedLanTargetProvider.notifier()).setState(targets_[index]);
  });
  partial_ = liveText(this, QStringLiteral("search_lan_partial"), QString());
  // The order of this list is the order on the page from top to bottom. Hidden at first, the
  // widgets are shown by updateView() according to the state of the catalog.
  for (auto* w : std::initializer_list<QWidget*>{loading_, error_, empty_, target_, partial_}) {
    w->hide();
    main_->addWidget(w);
  }
}

void LanTargetPicker::updateView() {
  const auto catalog = watch(lanCatalogProvider);
  const auto selected = watch(selectedLanTargetProvider);
  const bool loading = catalog.isLoading();
  // A catalog that is neither loading nor holds a value counts as failed too. That makes ready
  // imply a value, which the calls of requireValue() below rely on.
  const bool failed = !loading && (catalog.hasError() || !catalog.hasValue());
  const bool ready = !loading && !failed;
  const bool none = ready && catalog.requireValue().entries.isEmpty();
  // Keeps the visible text and the accessible name the same, as liveText() set them just once.
  const auto say = [](QLabel* label, const QString& text) {
    core::widgets::setPlainText(label, text);
    label->setAccessibleName(text);
  };
  say(loading_, t(this, "search.lan.loading", "正在读取局域网目录…"));
  say(error_, t(this, "search.lan.error", "局域网内容暂时不可用"));
  say(empty_, t(this, "search.lan.empty", "局域网中暂无可搜索的知识库"));
  say(partial_, t(this, "search.lan.partial_directory", "局域网目录只返回了一部分"));
  const auto label = t(this, "search.lan.target", "局域网目标");
  core::widgets::setComboBoxTitle(target_, label);
  target_->setPlaceholderText(label);
  loading_->setVisible(loading);
  error_->setVisible(failed);
  empty_->setVisible(none);
  target_->setVisible(ready && !none);
  // Does not depend on the directory having entries: one that came back empty but cut short shows
  // both the empty note and this one.
  partial_->setVisible(ready && catalog.requireValue().truncated);
  if (!ready || none) return;
  const auto& entries = catalog.requireValue().entries;
  QStringList texts;
  QList<LanSearchTarget> targets;
  for (const auto& entry : entries) {
    // The peer id tells apart bases of the same name on different devices.
    texts.append(entry.name + QStringLiteral(" · ") + entry.target.peerNodeId);
    targets.append(entry.target);
  }
  // Texts and targets are both compared below. The text holds just the name and the peer, so two
  // directories can read the same and still differ in another field of a target; a renamed base,
  // in turn, changes the text but not the target.
  QStringList shown;
  for (int i = 0; i < target_->count(); ++i) shown.append(target_->itemText(i));
  // The same directory keeps the open list and its place; only a new one replaces the choices.
  if (shown != texts || targets != targets_) {
    target_->clear();
    for (int i = 0; i < texts.size(); ++i) {
      target_->addItem(texts[i]);
      // The full text helps when the box cuts an entry short. Qt shows tooltip text that looks
      // like HTML as rich text, and these names come from other devices, so the text goes through
      // plainToolTip() first.
      target_->setItemData(i, core::widgets::plainToolTip(texts[i]), Qt::ToolTipRole);
    }
    // Replaced together with the items, since the activated handler uses the item index to look up
    // the target here.
    targets_ = targets;
  }
  // Gives -1 without a choice and also when the chosen target is not in this directory; the box
  // then shows its placeholder. Filling an empty combo box can make the first item current by
  // itself, so the index is set after the items and not before.
  const auto current = selected ? targets_.indexOf(*selected) : -1;
  if (target_->currentIndex() != current) target_->setCurrentIndex(current);
}

// ---- Page

SearchPage::SearchPage(QWidget* parent)
    : ConsumerWidget(parent),
      bar_(new QBoxLayout(QBoxLayout::LeftToRight)),
      title_(new QLabel(this)),
      field_(new QLineEdit(this)),
      submit_(new core::widgets::BusyButton(QString(), this)),
      scopeLine_(new QVBoxLayout),
      results_(new QStackedWidget(this)) {
  setObjectName(QStringLiteral("search_page"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(Spacing::xxl, Spacing::xlPlus, Spacing::xxl, Spacing::lg);
  column->setSpacing(Spacing::lg);

  core::theme::setTextRole(title_, TextRole::headlineSmall);
  bar_->setSpacing(Spacing::lg);
  bar_->addWidget(title_);
  field_->setObjectName(QStringLiteral("search_query_input"));
  // Qt's own clear button would empty just the field. The action added below also resets the
  // stored query and the results.
  field_->setClearButtonEnabled(false);
  field_->setMinimumHeight(40);
  // Both actions start without an icon; the theme callback below supplies it in the current
  // colour.
  auto* leading = field_->addAction(QIcon(), QLineEdit::LeadingPosition);
  auto* clear = field_->addAction(QIcon(), QLineEdit::TrailingPosition);
  clear->setObjectName(QStringLiteral("search_clear"));
  clear->setVisible(false);
  core::theme::onThemeChange(field_, [this, leading, clear] {
    const auto c = toQColor(ThemeContextX::scheme(this).onSurfaceVariant);
    leading->setIcon(core::theme::MaterialIcons::icon(QStringLiteral("search"), c, 18));
    clear->setIcon(core::theme::MaterialIcons::icon(QStringLiteral("close"), c, 18));
  });
  // textChanged is also emitted for changes made by code, so the clear action disappears after
  // onClear() as well as after the user deletes the last character.
  connect(field_, &QLineEdit::textChanged, this, [clear](const QString& text) { clear->setVisible(!text.isEmpty()); });
  connect(clear, &QAction::triggered, this, [this] { onClear(); });
  connect(leading, &QAction::triggered, this, [this] { onSearch(); });
  connect(field_, &QLineEdit::returnPressed, this, [this] { onSearch(); });
  bar_->addWidget(field_, 1);
  submit_->setObjectName(QStringLiteral("search_submit"));
  submit_->setProperty("variant", QStringLiteral("filled"));
  submit_->setAutoDefault(false);
  submit_->setMinimumHeight(40);
  submit_->setCursor(Qt::PointingHandCursor);
  core::theme::onThemeChange(submit_, [this] {
    submit_->setIcon(core::theme::MaterialIcons::icon(QStringLiteral("search"), toQColor(ThemeContextX::scheme(this).onPrimary), 18));
  });
  connect(submit_, &QPushButton::clicked, this, [this] { onSearch(); });
  bar_->addWidget(submit_);
  column->addLayout(bar_);
  core::i18n::followTexts(this, [this, leading, clear](const auto& texts) {
    const auto tr = [&](const char* key, const char* fallback) {
      return core::i18n::tr(texts, QString::fromLatin1(key), QString::fromUtf8(fallback));
    };
    title_->setText(tr("search.title", "Knowledge Search"));
    field_->setPlaceholderText(tr("search.hint", "Enter keywords..."));
    field_->setAccessibleName(tr("search.hint", "Enter keywords..."));
    clear->setToolTip(tr("search.clear", "Clear"));
    clear->setText(tr("search.clear", "Clear"));
    leading->setText(tr("search.btn", "Search"));
    // The field draws its actions as buttons of its own; they need names too.
    for (auto* action : {leading, clear}) {
      for (auto* object : action->associatedObjects()) {
        // The field is one of the objects tied to its own actions and is skipped here; otherwise
        // its accessible name, set to the hint above, would be replaced by the name of an action.
        if (auto* button = qobject_cast<QWidget*>(object); button && button != field_) button->setAccessibleName(action->text());
      }
    }
    submit_->setLabel(tr("search.btn", "Search"));
  });

  column->addWidget(new SearchControlBar(this));
  column->addLayout(scopeLine_);

  // Results: loading, failed, welcome, list.
  auto* shimmerColumn = new QWidget;
  auto* tiles = new QVBoxLayout(shimmerColumn);
  tiles->setContentsMargins(Insets::none);
  tiles->setSpacing(Spacing::mdPlus);
  for (int i = 0; i < 8; ++i) tiles->addWidget(new core::widgets::ShimmerCardTile(72));
  tiles->addStretch(1);
  loading_ = new core::widgets::ShimmerLoading(shimmerColumn);
  loading_->setObjectName(QStringLiteral("search_loading"));
  // The pages of the stack are created without a parent; adding them to results_ makes it their
  // owner.
  results_->addWidget(loading_);

  failed_ = new QWidget;
  failed_->setObjectName(QStringLiteral("search_failed"));
  auto* failedColumn = new QVBoxLayout(failed_);
  failedColumn->addStretch(1);
  failedColumn->addWidget(iconLabel(failed_, QStringLiteral("error_outline"), 40,
                                    [this] { return toQColor(ThemeContextX::scheme(this).error); }),
                          0, Qt::AlignHCenter);
  auto* failedText = new QLabel(failed_);
  failedText->setAlignment(Qt::AlignCenter);
  failedColumn->addWidget(failedText);
  auto* retry = new QPushButton(failed_);
  retry->setObjectName(QStringLiteral("search_retry"));
  retry->setProperty("variant", QStringLiteral("tonal"));
  // Retrying takes the text that is in the field now, which may differ from the query that failed.
  // With a blank field the button does nothing.
  connect(retry, &QPushButton::clicked, this, [this] { onSearch(); });
  failedColumn->addWidget(retry, 0, Qt::AlignHCenter);
  failedColumn->addStretch(1);
  results_->addWidget(failed_);

  // Signed out, nothing can be found: the page says so and leads to the sign-in page, which
  // brings the user back here.
  signInNeeded_ = new QWidget;
  signInNeeded_->setObjectName(QStringLiteral("search_sign_in_needed"));
  auto* signInColumn = new QVBoxLayout(signInNeeded_);
  signInColumn->addStretch(1);
  signInColumn->addWidget(iconLabel(signInNeeded_, QStringLiteral("lock_outline"), 40,
                                    [this] { return toQColor(ThemeContextX::scheme(this).primary); }),
                          0, Qt::AlignHCenter);
  auto* signInText = new QLabel(signInNeeded_);
  signInText->setObjectName(QStringLiteral("search_sign_in_needed_text"));
  signInText->setAlignment(Qt::AlignCenter);
  signInText->setWordWrap(true);
  signInColumn->addWidget(signInText);
  auto* signIn = new QPushButton(signInNeeded_);
  signIn->setObjectName(QStringLiteral("search_sign_in"));
  signIn->setProperty("variant", QStringLiteral("filled"));
  connect(signIn, &QPushButton::clicked, this, [this] {
    // The shell is looked up at click time by walking up the parents, as the page may be placed
    // into it after construction. The nearest shell that has a router is used; if there is none,
    // the click has no effect.
    for (QWidget* at = parentWidget(); at != nullptr; at = at->parentWidget()) {
      if (auto* shell = qobject_cast<core::router::NavigationShell*>(at); shell != nullptr && shell->router() != nullptr) {
        shell->router()->go(signInLocation());
        return;
      }
    }
  });
  signInColumn->addWidget(signIn, 0, Qt::AlignHCenter);
  signInColumn->addStretch(1);
  results_->addWidget(signInNeeded_);

  welcome_ = new QWidget;
  welcome_->setObjectName(QStringLiteral("search_welcome"));
  auto* welcomeColumn = new QVBoxLayout(welcome_);
  welcomeColumn->addStretch(1);
  welcomeColumn->addWidget(iconLabel(welcome_, QStringLiteral("search"), 64,
                                     [this] { return toQColor(ThemeContextX::scheme(this).primary); }),
                           0, Qt::AlignHCenter);
  auto* welcomeTitle = new QLabel(welcome_);
  core::theme::setTextRole(welcomeTitle, TextRole::titleLarge);
  welcomeTitle->setAlignment(Qt::AlignCenter);
  welcomeColumn->addWidget(welcomeTitle);
  auto* welcomeText = new QLabel(welcome_);
  core::theme::setVariant(welcomeText, "tone", "muted");
  welcomeText->setAlignment(Qt::AlignCenter);
  welcomeColumn->addWidget(welcomeText);
  auto* tips = new QWidget(welcome_);
  auto* tipsRow = new QHBoxLayout(tips);
  tipsRow->setSpacing(Spacing::lg);
  tipsRow->setContentsMargins(Spacing::none, Spacing::lg, Spacing::none, Spacing::none);
  // The tips are created without texts and get them from the callback at the end of the
  // constructor.
  auto* fullText = new QuickTip(QStringLiteral("text_fields"), QString(), QString(), tips);
  auto* hybrid = new QuickTip(QStringLiteral("merge"), QString(), QString(), tips);
  auto* semantic = new QuickTip(QStringLiteral("psychology"), QString(), QString(), tips);
  tipsRow->addStretch(1);
  for (auto* tip : {fullText, hybrid, semantic}) tipsRow->addWidget(tip);
  tipsRow->addStretch(1);
  welcomeColumn->addWidget(tips);
  // The stretch below is twice the one above, so a third of the free height lies over the content
  // and two thirds under it, which places the welcome text above the middle.
  welcomeColumn->addStretch(2);
  results_->addWidget(welcome_);

  // SearchPage::updateView() hands this list its state before it is shown.
  list_ = new SearchResultList;
  results_->addWidget(list_);
  column->addWidget(results_, 1);

  // Registered on welcome_, but it also writes the labels of the failure and sign-in pages. The
  // three are children of the same stack, so the captured pointers are meant to live equally long;
  // moving one page elsewhere would need a callback of its own.
  core::i18n::followTexts(welcome_, [=](const auto& texts) {
    const auto tr = [&](const char* key, const char* fallback) {
      return core::i18n::tr(texts, QString::fromLatin1(key), QString::fromUtf8(fallback));
    };
    failedText->setText(tr("search.failed", "Search failed"));
    retry->setText(tr("common.retry", "重试"));
    signInText->setText(tr("search.sign_in_needed", "登录后才能搜索你的知识库。"));
    signIn->setText(tr("search.sign_in", "登录"));
    welcomeTitle->setText(tr("search.welcome", "Search knowledge base"));
    welcomeText->setText(tr("search.welcome.desc", "Enter keywords to find related content"));
    fullText->setTexts(tr("search.fulltext", "Full-text Search"), tr("search.fulltext.desc", "BM25 algorithm"));
    hybrid->setTexts(tr("search.hybrid", "Hybrid Search"), tr("search.hybrid.desc", "Tokenization + vectors"));
    semantic->setTexts(tr("search.semantic", "Semantic Search"), tr("search.semantic.desc", "Natural language understanding"));
  });
}

void SearchPage::resizeEvent(QResizeEvent* event) {
  ConsumerWidget::resizeEvent(event);
  // Below the compact width the title, the field and the button stand under one another, which
  // leaves the field the full width.
  bar_->setDirection(core::layout::AppBoxConstraintsX::isCompact(width()) ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
}

void SearchPage::showScopeLine(SearchScope scope) {
  // updateView() also runs for a new query or new results. Without this check each such run would
  // rebuild the line and replace the chips or the target box the user may be working with.
  if (shownScope_ == scope) return;
  shownScope_ = scope;
  // Which controls exist follows the scope: the chips for this device, the target for the LAN.
  core::widgets::rebuildKeepingPlace(scopeLine_, [this, scope] { buildScopeLine(scope); });
}

void SearchPage::buildScopeLine(SearchScope scope) {
  // Cleared first because the knowledge network has no control of its own; the pointer would
  // otherwise still name the widget of the former scope, and that would be added again below.
  scopeWidget_ = nullptr;
  if (scope == SearchScope::local) scopeWidget_ = new KnowledgeBaseFilterChips(this);
  if (scope == SearchScope::lan) scopeWidget_ = new LanTargetPicker(this);
  if (scopeWidget_) scopeLine_->addWidget(scopeWidget_);
  // Each case sets hint_, which is added after the switch, so a new scope needs a case here. The
  // three hints share one object name; the LAN hint is plain text, the others are framed boxes.
  switch (scope) {
    case SearchScope::lan:
      hint_ = liveText(this, QStringLiteral("search_scope_hint"), t(this, "search.lan.hint", "选择一个局域网知识库后搜索；结果来自对方设备。"));
      break;
    case SearchScope::local:
      hint_ = hintBox(this, QStringLiteral("search_scope_hint"), QStringLiteral("lock"),
                      t(this, "search.scope.local_only_hint",
                        "当前入口仅搜索本机资料；局域网与沃岚共享网络搜索将在权限和计费规则就绪后开放。"),
                      false);
      break;
    case SearchScope::knowledgeNetwork:
      hint_ = hintBox(this, QStringLiteral("search_scope_hint"), QStringLiteral("info"),
                      t(this, "search.scope.remote_unavailable", "远端搜索尚未在此入口开放，请先使用本地知识库搜索。"), true);
      break;
  }
  scopeLine_->addWidget(hint_);
}

void SearchPage::updateView() {
  showScopeLine(watch(searchScopeProvider));
  const bool searching = watch(isSearchingProvider);
  // Enter in the field still starts a new search, which cancels the running one.
  submit_->setEnabled(!searching);
  submit_->setBusy(searching);
  // This is the submitted query, not the text in the field, so typing alone does not change what
  // the page shows. The watches stand before the branches, so the view keeps following the
  // providers whichever page is chosen.
  const auto query = watch(searchQueryProvider);
  const auto results = watch(searchResultsProvider);
  const bool signedIn = watch(features::auth::isLoggedInProvider);
  // The order of the checks matters. A signed-out search for "vpn" ends with an empty but valid
  // state, which the last branch would show as a list without results; this check turns it into
  // the sign-in page. It also goes before the error check, while an empty query falls through to
  // the welcome page.
  if (!signedIn && !query.isEmpty() && !results.isLoading()) {
    results_->setCurrentWidget(signInNeeded_);
  } else if (results.isLoading()) {
    results_->setCurrentWidget(loading_);
  } else if (results.hasError()) {
    results_->setCurrentWidget(failed_);
  } else if (query.isEmpty() || !results.hasValue()) {
    results_->setCurrentWidget(welcome_);
  } else {
    // The list gets its state before it becomes the current page, so it does not appear with the
    // results of an earlier search.
    list_->setState(results.requireValue());
    results_->setCurrentWidget(list_);
  }
}

// Built at click time, so the feature name is in the language in use then. The second parameter is
// the route to return to after signing in.
QString SearchPage::signInLocation() const {
  const QString feature = core::i18n::tr(this, QStringLiteral("nav.search"), QString::fromUtf8("搜索"));
  return core::router::buildLocation(QStringLiteral("/auth/required"), {{QStringLiteral("featureName"), feature},
                                                                        {QStringLiteral("returnTo"), QStringLiteral("/file-index")}});
}

void SearchPage::onSearch() {
  // Blanks around the query are cut, so " vpn " is stored as "vpn". A blank field returns before
  // anything is written, and the former results stay on the page.
  const auto query = field_->text().trimmed();
  if (query.isEmpty()) return;
  auto* s = core::state::findScope(this);
  if (!s) return;
  // Has to come before search(): a changed input empties the results and makes running searches
  // stale. If the rebuild came after the start, the answer to this very search would be dropped,
  // which is why the provider is read once in between.
  s->read(searchQueryProvider.notifier()).setState(query);
  // The query change rebuilds the notifier first, then the search runs on the fresh state.
  (void)s->read(searchResultsProvider).isLoading();
  (void)s->read(searchResultsProvider.notifier()).search();
}

// Empties the field, the stored query and the results together, which brings back the welcome
// page.
void SearchPage::onClear() {
  field_->clear();
  if (auto* s = core::state::findScope(this)) {
    s->read(searchQueryProvider.notifier()).setState(QString());
    // Resetting the query is not enough by itself: if it was already empty, there is no change to
    // react to. clear() also makes the answer to a search still in flight stale.
    s->read(searchResultsProvider.notifier()).clear();
  }
  // The click may have taken the focus from the field; returning it lets the user type the next
  // query at once.
  field_->setFocus();
}

}  // namespace features::search
