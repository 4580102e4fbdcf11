/*
 * Shows the four-step first task as a header with a progress chip above a row or column of
 * clickable step cards. FirstTaskPathCard creates the cards once and connects each click to its
 * action. Its setProgress derives the header texts, the chip and the status of each step from one
 * progress value. A step card turns its status into texts in setState and into colours in
 * applyColors, which also runs on theme changes. Hover, press and focus affect only the step
 * card's own painting.
 */
#include "features/home/presentation/first_task_path_card.h"

#include "core/debug/mcp_debug_keys.h"
#include "core/i18n/i18n_providers.h"
#include "core/layout/app_layout_constraints.h"
#include "core/theme/material_icons.h"
#include "core/theme/spacing.h"
#include "core/theme/theme_context.h"
#include "core/widgets/accessible_role.h"
#include "core/widgets/plain_text.h"
#include "features/home/presentation/home_style.h"
#include "features/home/presentation/tile_grid_layout.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPainter>

using core::theme::Spacing;

namespace features::home {

using core::theme::MaterialIcons;
using core::theme::TextRole;
using core::theme::ThemeContextX;
using core::theme::toQColor;
using first_task::FirstTaskProgress;

namespace {

// Margin of the path card, subtracted again in stepsSideBySide() to get the width the steps have.
constexpr int kPadding = 20;

// Keys are plain ASCII, while the fallbacks hold Chinese literals and therefore must be decoded as
// UTF-8.
QString homeText(const std::optional<core::i18n::I18nService>& texts, const char* key, const char* fallback,
             const core::i18n::I18nArgs& args = {}) {
  return core::i18n::tr(texts, QString::fromLatin1(key), QString::fromUtf8(fallback), args);
}

// Current and pending steps share the primary accent. They are told apart by the pill text and by
// the border drawn in paintEvent.
QColor stepAccent(const QWidget* w, FirstTaskStepStatus status) {
  return homeAccentColor(w, status == FirstTaskStepStatus::completed ? HomeAccent::tertiary : HomeAccent::primary);
}

}  // namespace

// The round mark of a step: its number, or a check once done.
class StepBadge final : public QWidget {
 public:
  // The number is fixed for the badge's lifetime; only the done flag and the accent change,
  // through set().
  explicit StepBadge(int number, QWidget* parent) : QWidget(parent), number_(number) {
    setFixedSize(28, 28);
    setAttribute(Qt::WA_TransparentForMouseEvents);
  }
  // The accent starts as an invalid colour, so the owning card has to call this before the badge
  // is painted; it does so from applyColors() during construction.
  void set(bool done, QColor accent) {
    done_ = done;
    accent_ = accent;
    update();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(accent_);
    p.drawEllipse(rect());
    // The mark uses the surface colour on the accent disc, so it looks cut out of the badge.
    const QColor on = toQColor(ThemeContextX::scheme(this).surface);
    if (done_) {
      // An 18 by 18 check is centred in the 28 by 28 badge by an offset of (28 - 18) / 2 = 5.
      // Returning here keeps the number from being drawn over it.
      MaterialIcons::paint(p, QRectF(5, 5, 18, 18), QStringLiteral("check"), on);
      return;
    }
    p.setPen(on);
    p.setFont(homeFont(this, TextRole::labelLarge, 700));
    p.drawText(rect(), Qt::AlignCenter, QString::number(number_));
  }

 private:
  int number_;
  bool done_ = false;
  QColor accent_;
};

// The whole card is one button, with labels as its contents. The child widgets must all exist
// before setState at the end, since that fills the texts and calls applyColors().
FirstTaskStepCard::FirstTaskStepCard(const FirstTaskStep& step, QWidget* parent) : QAbstractButton(parent), step_(step) {
  setObjectName(QString::fromLatin1(step.cardKey));
  // Cards of one row share its height.
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::StrongFocus);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(Spacing::xl, Spacing::xl, Spacing::xl, Spacing::lgPlus);
  column->setSpacing(Spacing::md);
  auto* top = new QHBoxLayout;
  top->setSpacing(Spacing::mdPlus);
  badge_ = new StepBadge(step.number, this);
  top->addWidget(badge_);
  icon_ = new QLabel(this);
  top->addWidget(icon_);
  top->addStretch(1);
  pill_ = new QLabel(this);
  pill_->setObjectName(core::debug::MCPDebugKeys::homeCoreStepStatus(QString::fromLatin1(step.statusKey)));
  pill_->setAlignment(Qt::AlignCenter);
  top->addWidget(pill_, 0, Qt::AlignVCenter);
  column->addLayout(top);
  title_ = new QLabel(this);
  title_->setWordWrap(true);
  column->addWidget(title_);
  description_ = new QLabel(this);
  description_->setWordWrap(true);
  description_->setProperty("tone", QStringLiteral("secondary"));
  core::theme::setTextRole(description_, TextRole::bodySmall);
  column->addWidget(description_);
  // Takes up the spare height when the card is stretched to match its row, which keeps the action
  // line at the bottom edge of each card.
  column->addStretch(1);
  auto* bottom = new QHBoxLayout;
  bottom->setSpacing(Spacing::xs);
  bottom->addStretch(1);
  action_ = new QLabel(this);
  bottom->addWidget(action_);
  arrow_ = new QLabel(this);
  bottom->addWidget(arrow_);
  column->addLayout(bottom);
  // Mouse events pass through the children to the card, so a click on a label or the badge still
  // counts as a click on the button. The casts give the braced list a single element type.
  for (QWidget* child : {static_cast<QWidget*>(badge_), static_cast<QWidget*>(icon_), static_cast<QWidget*>(pill_),
                         static_cast<QWidget*>(title_), static_cast<QWidget*>(description_),
                         static_cast<QWidget*>(action_), static_cast<QWidget*>(arrow_)}) {
    child->setAttribute(Qt::WA_TransparentForMouseEvents);
  }
  core::theme::onThemeChange(this, [this] { applyColors(); });
  // Gives the card valid texts and colours straight away; the path card replaces this state
  // through setProgress.
  setState(FirstTaskStepStatus::pending, std::nullopt);
}

// The labels wrap, so the height depends on the width. The hint fixes a width of 240 and asks the
// layout for the matching height.
QSize FirstTaskStepCard::sizeHint() const { return {240, heightForWidth(240)}; }

QString FirstTaskStepCard::statusText() const { return pill_->text(); }

// The status is stored before applyColors() runs because the accent is derived from it. Without
// texts, the fallbacks of the step are shown.
void FirstTaskStepCard::setState(FirstTaskStepStatus status, const std::optional<core::i18n::I18nService>& texts) {
  status_ = status;
  const QString title = homeText(texts, step_.titleKey, step_.titleFallback);
  core::widgets::setPlainText(title_, title);
  core::widgets::setPlainText(description_, homeText(texts, step_.descriptionKey, step_.descriptionFallback));
  core::widgets::setPlainText(action_, homeText(texts, step_.actionKey, step_.actionFallback));
  switch (status) {
    case FirstTaskStepStatus::completed: pill_->setText(homeText(texts, "home.core.status.completed", "已完成")); break;
    case FirstTaskStepStatus::current: pill_->setText(homeText(texts, "home.core.status.current", "当前步骤")); break;
    case FirstTaskStepStatus::pending: pill_->setText(homeText(texts, "home.core.status.pending", "待完成")); break;
  }
  // Must come after the switch, since it reads the status back from the pill. Screen readers get
  // the title and the status as one name for the button.
  setAccessibleName(title + QStringLiteral(" · ") + pill_->text());
  applyColors();
}

// Reads only the stored status and the current theme, so it can run again on a theme change
// without new progress data. The style sheets hold literal colours and would otherwise keep those
// of the old theme.
void FirstTaskStepCard::applyColors() {
  const QColor accent = stepAccent(this, status_);
  badge_->set(status_ == FirstTaskStepStatus::completed, accent);
  MaterialIcons::setOn(icon_, QString::fromLatin1(step_.icon), 22, accent);
  MaterialIcons::setOn(arrow_, QStringLiteral("arrow_forward"), 16, accent);
  // The pill's background is its text colour at 12 percent opacity. Both are written as HexArgb
  // because the default colour name drops the alpha, which would make the fill solid and hide the
  // text.
  QColor pillFill = accent;
  pillFill.setAlphaF(0.12);
  pill_->setStyleSheet(QStringLiteral("QLabel{color:%1;background:%2;border-radius:10px;padding:2px 10px;}")
                           .arg(accent.name(QColor::HexArgb), pillFill.name(QColor::HexArgb)));
  pill_->setFont(homeFont(this, TextRole::labelSmall, 600));
  title_->setFont(homeFont(this, TextRole::titleSmall, 700));
  action_->setFont(homeFont(this, TextRole::labelLarge, 600));
  action_->setStyleSheet(QStringLiteral("QLabel{color:%1;}").arg(accent.name(QColor::HexArgb)));
  update();
}

void FirstTaskStepCard::enterEvent(QEnterEvent* event) {
  // Hover is tracked by hand because paintEvent draws the card itself; the update is needed for
  // the tint to appear or go.
  hovered_ = true;
  update();
  QAbstractButton::enterEvent(event);
}

void FirstTaskStepCard::leaveEvent(QEvent* event) {
  hovered_ = false;
  update();
  QAbstractButton::leaveEvent(event);
}

void FirstTaskStepCard::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const auto& theme = ThemeContextX::theme(this);
  const QColor accent = stepAccent(this, status_);
  QColor border = toQColor(theme.scheme.outlineVariant);
  double width = 1;
  // The current step gets a thicker accent border, a completed one a thin accent border, and a
  // pending one keeps the neutral outline.
  if (status_ == FirstTaskStepStatus::current) {
    border = accent;
    width = 2;
  } else if (status_ == FirstTaskStepStatus::completed) {
    border = accent;
  }
  QColor fill = toQColor(theme.scheme.surface);
  // isDown() is tested as well because the button can be pressed from the keyboard while the
  // pointer is elsewhere.
  if (hovered_ || isDown()) {
    QColor tint = accent;
    tint.setAlphaF(isDown() ? 0.10 : 0.05);
    // Mixes the tint into the surface channel by channel, so the card stays opaque instead of
    // letting the path card's colour through. With a surface channel of 1.0 and an accent of 0.2,
    // hover gives 0.95 + 0.01 = 0.96 and a press gives 0.90 + 0.02 = 0.92.
    fill = QColor::fromRgbF(fill.redF() * (1 - tint.alphaF()) + tint.redF() * tint.alphaF(),
                            fill.greenF() * (1 - tint.alphaF()) + tint.greenF() * tint.alphaF(),
                            fill.blueF() * (1 - tint.alphaF()) + tint.blueF() * tint.alphaF());
  }
  paintHomeCard(p, rect(), fill, border, width, 14);
  // The focus ring is a second outline with a transparent fill, so the card below stays visible.
  // It sits 2 inside the edge, and its radius of 12 follows the outer 14 less that inset. With no
  // desktop interaction theme, no ring is drawn.
  if (hasFocus()) {
    if (const auto* desk = ThemeContextX::desktopInteraction(this)) {
      paintHomeCard(p, QRectF(rect()).adjusted(2, 2, -2, -2), Qt::transparent, toQColor(desk->focusColor),
                    desk->focusWidth, 12);
    }
  }
}

// The header and steps must be built before setProgress, which writes to both. The actions are
// moved on to setupSteps and are not kept in the card.
FirstTaskPathCard::FirstTaskPathCard(FirstTaskActions actions, first_task::FirstTaskProgress progress, QWidget* parent)
    : QWidget(parent) {
  setObjectName(QStringLiteral("home_core_task_path"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(kPadding, kPadding, kPadding, kPadding);
  column->setSpacing(Spacing::md);
  setupHeader();
  setupSteps(std::move(actions));
  core::theme::onThemeChange(this, [this] {
    const auto& s = ThemeContextX::scheme(this);
    title_->setFont(homeFont(this, TextRole::titleLarge, 700));
    chipText_->setFont(homeFont(this, TextRole::labelLarge, 700));
    chipText_->setStyleSheet(QStringLiteral("QLabel{color:%1;}").arg(core::theme::cssColor(s.onSurface)));
    // The id selector limits the background to the chip, so the labels inside it do not get their
    // own copy. It has to match the object name set in setupHeader.
    chip_->setStyleSheet(QStringLiteral("#home_core_progress_chip{background:%1;border-radius:14px;}")
                             .arg(core::theme::cssColor(s.surface)));
    // Uses the stored icon name, so a theme change recolours whichever icon setProgress chose
    // last.
    MaterialIcons::setOn(chipIconLabel_, chipIcon_, 16, toQColor(s.primary));
  });
  setProgress(progress);
}

void FirstTaskPathCard::setupHeader() {
  auto* row = new QHBoxLayout;
  row->setSpacing(Spacing::lg);
  title_ = new QLabel(this);
  title_->setObjectName(QStringLiteral("home_core_task_path_title"));
  title_->setWordWrap(true);
  row->addWidget(title_, 1);
  chip_ = new QWidget(this);
  chip_->setObjectName(QStringLiteral("home_core_progress_chip"));
  // Asks Qt to paint the style sheet's background for this plain QWidget.
  chip_->setAttribute(Qt::WA_StyledBackground);
  // The chip is announced as one piece of text; its wording is set in setProgress, as "2/4" alone
  // says little when read aloud.
  core::widgets::setAccessibleRole(chip_, QAccessible::StaticText);
  auto* chipRow = new QHBoxLayout(chip_);
  chipRow->setContentsMargins(Spacing::mdPlus, Spacing::xs, Spacing::lg, Spacing::xs);
  chipRow->setSpacing(Spacing::sm);
  chipIconLabel_ = new QLabel(chip_);
  chipRow->addWidget(chipIconLabel_);
  chipText_ = new QLabel(chip_);
  chipRow->addWidget(chipText_);
  row->addWidget(chip_, 0, Qt::AlignTop);
  static_cast<QVBoxLayout*>(layout())->addLayout(row);
  description_ = new QLabel(this);
  description_->setObjectName(QStringLiteral("home_core_task_path_description"));
  description_->setWordWrap(true);
  description_->setProperty("tone", QStringLiteral("secondary"));
  core::theme::setTextRole(description_, TextRole::bodyMedium);
  layout()->addWidget(description_);
}

void FirstTaskPathCard::setupSteps(FirstTaskActions actions) {
  static_cast<QVBoxLayout*>(layout())->addSpacing(8);
  auto* host = new QWidget(this);
  // Four columns from the medium width upwards, otherwise one, so the cards do not pass through a
  // two or three column stage.
  stepsLayout_ = new TileGridLayout(
      [](int width) { return core::layout::AppBoxConstraintsX::isMediumOrWider(width) ? 4 : 1; }, 12, 12, host);
  // The order must match firstTaskSteps(), since the index alone pairs an action with its card.
  // Swapping two entries would make a card run another step's action.
  const std::array<std::function<void()>, 4> taps = {std::move(actions.import), std::move(actions.search),
                                                     std::move(actions.ask), std::move(actions.save)};
  for (int i = 0; i < 4; ++i) {
    auto* card = new FirstTaskStepCard(firstTaskSteps().at(i), host);
    // The lambda holds its own copy of the callback, because the array ends with this method. An
    // empty action leaves the card clickable but without effect.
    connect(card, &QAbstractButton::clicked, this, [tap = taps[i]] {
      if (tap) {
        tap();
      }
    });
    stepsLayout_->addWidget(card);
    steps_[i] = card;
  }
  layout()->addWidget(host);
}

// Call this for each change of progress or language, as it rewrites the header, chip and cards
// together. Texts default to nullopt, which brings the fallbacks back.
void FirstTaskPathCard::setProgress(const first_task::FirstTaskProgress& progress,
                                    const std::optional<core::i18n::I18nService>& texts) {
  progress_ = progress;
  texts_ = texts;
  const bool done = progress.completed();
  title_->setText(done ? homeText(texts, "home.core.completed.title", "第一次知识任务已完成")
                       : homeText(texts, "home.core.title", "从这里获得第一次结果"));
  description_->setText(done ? homeText(texts, "home.core.completed.description",
                                    "你已经完成导入、搜索、提问和保存，可以继续添加资料或开始新的任务。")
                             : homeText(texts, "home.core.description",
                                    "按顺序完成导入、搜索、提问和保存；退出后也会从当前步骤继续。"));
  const int count = progress.completedCount();
  chipText_->setText(QStringLiteral("%1/4").arg(count));
  // The spoken form fills in named placeholders, so a translation may order the two numbers
  // freely. With two steps done, the fallback reads "已完成 2 / 4".
  chip_->setAccessibleName(homeText(texts, "home.core.progress.semantic", "已完成 {completed} / {total}",
                                {{QStringLiteral("completed"), count}, {QStringLiteral("total"), 4}}));
  // The name is kept in a member because the theme callback needs it again later.
  chipIcon_ = done ? QStringLiteral("check_circle") : QStringLiteral("route");
  MaterialIcons::setOn(chipIconLabel_, chipIcon_, 16, toQColor(ThemeContextX::scheme(this).primary));
  for (int i = 0; i < 4; ++i) {
    // Each status is worked out from the progress and the step's own definition, so the cards hold
    // no progress of their own that could drift apart.
    steps_[i]->setState(firstTaskStepStatus(progress, firstTaskSteps().at(i)), texts);
  }
}

QString FirstTaskPathCard::titleText() const { return title_->text(); }
QString FirstTaskPathCard::descriptionText() const { return description_->text(); }
QString FirstTaskPathCard::chipText() const { return chipText_->text(); }
QString FirstTaskPathCard::chipAccessibleName() const { return chip_->accessibleName(); }
// Derived from the present width less both margins, not from the positions of the cards: a path
// card 1000 wide is judged at 960.
bool FirstTaskPathCard::stepsSideBySide() const { return stepsLayout_->columnsFor(width() - 2 * kPadding) == 4; }

void FirstTaskPathCard::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const auto& s = ThemeContextX::scheme(this);
  QColor fill = toQColor(s.primaryContainer);
  // The container colour is translucent, with less of it in dark themes, so the background behind
  // the card affects the final shade.
  fill.setAlphaF(ThemeContextX::theme(this).isDark() ? 0.28 : 0.45);
  QColor border = toQColor(s.primary);
  border.setAlphaF(0.18);
  paintHomeCard(p, rect(), fill, border, 1, 18);
}

}  // namespace features::home
