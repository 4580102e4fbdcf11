/*
 * Builds the centred placeholder views and the scrolling list of rows used by the support tabs. A
 * row decides at construction whether it can be tapped, and mouse, keyboard and assistive presses
 * then all run through activate(). The list is filled either by addRow(), which appends, or by
 * syncRows(), which matches rows to keys and refreshes their content. Both ways keep rows_ in
 * display order, and F5 inside the list calls the refresh callback.
 */
#include "features/support/presentation/support_list.h"

#include "core/theme/spacing.h"
#include "core/widgets/accessible_role.h"
#include "core/widgets/elided_text.h"
#include "core/theme/app_style.h"
#include "core/theme/material_icons.h"
#include "core/theme/theme_context.h"
#include "core/widgets/keyed_rows.h"
#include "core/widgets/plain_text.h"
#include "core/widgets/progress_ring.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

using core::theme::Insets;
using core::theme::Spacing;

namespace features::support {

namespace {

using core::theme::ThemeContextX;
using core::theme::cssColor;
using core::theme::toQColor;

// The equal stretches above and below keep the items in the middle at any height. The gap goes
// between items, not before the first. Items may come without a parent, since adding them to the
// layout makes them children of the view.
QWidget* centred(QWidget* parent, const QList<QWidget*>& items, int gap) {
  auto* view = new QWidget(parent);
  auto* column = new QVBoxLayout(view);
  column->addStretch(1);
  for (int i = 0; i < items.size(); ++i) {
    if (i > 0) {
      column->addSpacing(gap);
    }
    column->addWidget(items[i], 0, Qt::AlignHCenter);
  }
  column->addStretch(1);
  return view;
}

QLabel* message(const QString& text) {
  auto* label = new QLabel();
  // Plain text is forced because QLabel would otherwise detect markup in the message and render
  // it.
  label->setTextFormat(Qt::PlainText);
  label->setText(text);
  label->setWordWrap(true);
  label->setAlignment(Qt::AlignCenter);
  core::theme::setTextRole(label, core::theme::TextRole::bodyMedium);
  return label;
}

}  // namespace

QWidget* supportLoadingView(QWidget* parent) {
  auto* ring = new core::widgets::ProgressRing(32);
  return centred(parent, {ring}, 0);
}

QWidget* supportMessageView(QWidget* parent, const QString& text) { return centred(parent, {message(text)}, 0); }

QWidget* supportErrorView(QWidget* parent, const QString& text, const QString& retryLabel, std::function<void()> onRetry) {
  // QPushButton reads an ampersand as a shortcut marker, so the label is escaped first.
  auto* retry = new QPushButton(core::widgets::escapeMnemonics(retryLabel));
  retry->setObjectName(QStringLiteral("support_retry"));
  retry->setProperty("variant", QStringLiteral("outlined"));
  retry->setCursor(Qt::PointingHandCursor);
  // The button is also the connection's context, so the callback is released with it. onRetry must
  // hold a function, because it is called without a check.
  QObject::connect(retry, &QPushButton::clicked, retry, [onRetry = std::move(onRetry)] { onRetry(); });
  return centred(parent, {message(text), retry}, 12);
}

// Whether onTap holds a function here settles the row's kind for good: focus, pointer shape,
// chevron and accessible role are set up once and not revisited by setOnTap(). A trailing widget,
// if given, becomes a child of the row.
SupportListRow::SupportListRow(const QString& icon, const QString& title, const QString& subtitle, QWidget* trailing,
                               std::function<void()> onTap, QWidget* parent)
    : QFrame(parent), iconName_(icon), onTap_(std::move(onTap)) {
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(Insets::symmetric(Spacing::lg, Spacing::mdPlus));
  row->setSpacing(Spacing::xl);
  icon_ = new QLabel(this);
  icon_->setFixedSize(24, 24);
  row->addWidget(icon_, 0, Qt::AlignVCenter);
  auto* texts = new QVBoxLayout();
  texts->setSpacing(Spacing::xxs);
  // Titles and previews come from the node agent and other users: plain text, the title on one line
  // and the preview on two, each cut with an ellipsis, so that a long subject never widens the row.
  title_ = new core::widgets::ElidedText(title, this);
  title_->setMaxLines(1);
  title_->setTextRole(core::theme::TextRole::bodyLarge);
  title_->setColorOf([](const QWidget* w) { return toQColor(ThemeContextX::scheme(w).onSurface); });
  subtitle_ = new core::widgets::ElidedText(subtitle, this);
  subtitle_->setMaxLines(2);
  subtitle_->setTextRole(core::theme::TextRole::bodyMedium);
  subtitle_->setColorOf([](const QWidget* w) { return toQColor(ThemeContextX::scheme(w).onSurfaceVariant); });
  // Their width is what the row leaves them, never what the text would take.
  QSizePolicy narrow(QSizePolicy::Ignored, QSizePolicy::Preferred);
  // A wrapped two-line preview needs more height when the row is narrow, so the layout must ask
  // for height by width.
  narrow.setHeightForWidth(true);
  title_->setSizePolicy(narrow);
  subtitle_->setSizePolicy(narrow);
  texts->addWidget(title_);
  texts->addWidget(subtitle_);
  row->addLayout(texts, 1);
  if (trailing != nullptr) {
    trailing->setParent(this);
    row->addWidget(trailing, 0, Qt::AlignVCenter);
  }
  QLabel* chevron = nullptr;
  if (onTap_) {
    chevron = new QLabel(this);
    chevron->setFixedSize(20, 20);
    row->addWidget(chevron, 0, Qt::AlignVCenter);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    core::widgets::setAccessiblePress(this, [this] { activate(); });
  } else {
    core::widgets::setAccessibleRole(this, QAccessible::ListItem);
  }
  // Title "Crash" with subtitle "Closed" reads as "Crash, Closed"; an empty subtitle leaves just
  // "Crash", with no dangling comma.
  setAccessibleName(subtitle.isEmpty() ? title : title + QStringLiteral(", ") + subtitle);
  // Clicks on the icon and texts land on the row itself, whose mouseReleaseEvent() handles them.
  // The trailing widget is left out, so it keeps its own mouse input.
  for (QWidget* part : std::initializer_list<QWidget*>{icon_, title_, subtitle_}) {
    part->setAttribute(Qt::WA_TransparentForMouseEvents);
  }
  // iconName_ is read when the handler runs, not copied into it, so an icon changed by
  // setContent() survives a theme change. The chevron is captured as null for a row that cannot be
  // tapped.
  core::theme::onThemeChange(this, [this, chevron] {
    const auto& scheme = ThemeContextX::scheme(this);
    core::theme::MaterialIcons::setOn(icon_, iconName_, 24, toQColor(scheme.onSurfaceVariant));
    if (chevron != nullptr) {
      core::theme::MaterialIcons::setOn(chevron, QStringLiteral("chevron_right"), 20, toQColor(scheme.onSurfaceVariant));
    }
  });
}

QString SupportListRow::title() const { return title_->text(); }
QString SupportListRow::subtitle() const { return subtitle_->text(); }

// Each part is written only when it differs, since syncRows() may bring the same content again and
// again. An unchanged accessible name thus raises no change event for a screen reader.
void SupportListRow::setContent(const QString& icon, const QString& title, const QString& subtitle) {
  if (icon != iconName_) {
    iconName_ = icon;
    core::theme::MaterialIcons::setOn(icon_, iconName_, 24, toQColor(ThemeContextX::scheme(this).onSurfaceVariant));
  }
  if (title_->text() != title) title_->setText(title);
  if (subtitle_->text() != subtitle) subtitle_->setText(subtitle);
  const QString name = subtitle.isEmpty() ? title : title + QStringLiteral(", ") + subtitle;
  if (accessibleName() != name) setAccessibleName(name);
}

void SupportListRow::setOnTap(std::function<void()> onTap) {
  // A row built without a callback ignores this, as it has neither focus nor the button role.
  // Passing an empty function clears the callback, and later calls are then ignored too.
  if (onTap_) onTap_ = std::move(onTap);
}

void SupportListRow::activate() {
  if (onTap_) {
    onTap_();
  }
}

void SupportListRow::mouseReleaseEvent(QMouseEvent* event) {
  // Releasing outside the row cancels the tap, as with a normal button. rect() and the event
  // position are both in the row's own coordinates.
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
    activate();
  }
  QFrame::mouseReleaseEvent(event);
}

void SupportListRow::keyPressEvent(QKeyEvent* event) {
  // Keys other than these go to the base class, which lets them travel up to the scroll area. A
  // row without a callback lets Enter and Space through as well.
  if (onTap_ && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space)) {
    activate();
    return;
  }
  QFrame::keyPressEvent(event);
}

SupportListView::SupportListView(std::function<void()> onRefresh, QWidget* parent) : QScrollArea(parent) {
  setWidgetResizable(true);
  setFrameShape(QFrame::NoFrame);
  auto* body = new QWidget(this);
  column_ = new QVBoxLayout(body);
  column_->setContentsMargins(Insets::all(Spacing::xl));
  column_->setSpacing(Spacing::none);
  // This stretch must stay the last item: it pushes short lists to the top, and addRow() inserts
  // just before it.
  column_->addStretch(1);
  setWidget(body);
  auto* refresh = new QShortcut(QKeySequence::Refresh, this);
  // F5 works while focus is on the list or anything inside it, and does not fire for focus
  // elsewhere in the window.
  refresh->setContext(Qt::WidgetWithChildrenShortcut);
  connect(refresh, &QShortcut::activated, this, [onRefresh = std::move(onRefresh)] {
    if (onRefresh) {
      onRefresh();
    }
  });
}

// The second row shows the arithmetic: the column holds row and stretch, count 2, so the divider
// goes in at 1. The count is then 3, so the row goes in at 2, still ahead of the stretch. That is
// why count() is read again after the divider.
void SupportListView::addRow(SupportListRow* row) {
  const int at = column_->count() - 1;
  if (!rows_.isEmpty()) {
    column_->insertWidget(at, makeDivider(widget()));
  }
  row->setParent(widget());
  column_->insertWidget(column_->count() - 1, row);
  rows_.append(row);
}

// Defined here because the header only forward-declares KeyedRows, and unique_ptr needs the
// complete type to delete it.
SupportListView::~SupportListView() = default;

QFrame* SupportListView::makeDivider(QWidget* parent) const {
  auto* divider = new QFrame(parent);
  divider->setFixedHeight(1);
  divider->setObjectName(QStringLiteral("support_list_divider"));
  core::theme::onThemeChange(divider, [divider] {
    divider->setStyleSheet(QStringLiteral("background: %1;").arg(cssColor(ThemeContextX::scheme(divider).outlineVariant)));
  });
  return divider;
}

void SupportListView::syncRows(const QStringList& keys, const std::function<SupportListRow*(qsizetype)>& make,
                               const std::function<void(SupportListRow&, qsizetype)>& show) {
  if (!keyed_) keyed_ = std::make_unique<core::widgets::KeyedRows>(column_, 0);
  // Each row sits under its divider (hidden on the first), as addRow() lays them out.
  keyed_->setKeys(keys, [&](qsizetype index) -> QWidget* {
    // One key maps to one widget, so divider and row share a holder and are moved or removed
    // together.
    auto* holder = new QWidget(widget());
    auto* column = new QVBoxLayout(holder);
    column->setContentsMargins(Insets::none);
    column->setSpacing(Spacing::none);
    column->addWidget(makeDivider(holder));
    auto* row = make(index);
    row->setParent(holder);
    column->addWidget(row);
    return holder;
  });
  // rows_ is rebuilt from the holders on each sync, so it follows the new key order and keeps no
  // pointer to a removed row.
  rows_.clear();
  for (qsizetype i = 0; i < keyed_->count(); ++i) {
    QWidget* holder = keyed_->at(i);
    // The search goes by type among the holder's direct children. The null name matches any object
    // name, so callers are free to name their rows.
    auto* row = holder != nullptr ? holder->findChild<SupportListRow*>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
    if (row == nullptr) continue;
    // Item 0 is the divider, added before the row. Its visibility is set on each sync because a
    // kept row may move into or out of first place.
    holder->layout()->itemAt(0)->widget()->setVisible(i > 0);
    rows_.append(row);
    show(*row, i);
  }
}

}  // namespace features::support
