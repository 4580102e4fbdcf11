/*
 * Builds a collapsible card and drives its body open and shut. The body sits in a RevealBox whose
 * fraction from 0 to 1 scales the height it asks for. setExpanded flips the flag, refreshes the
 * toggle and calls revealTo, which jumps or tweens; either way applyReveal sets height, visibility
 * and opacity together. Heights follow from widths down the tree: the box asks the body, whose
 * layout asks StepsArea, which asks each StepView. The text callback fills the two tips that
 * refreshToggle chooses between.
 */
#include "core/widgets/feature_guide_card.h"

#include "core/i18n/i18n_providers.h"
#include "core/theme/app_style.h"
#include "core/theme/material_icons.h"
#include "core/theme/reduced_motion.h"
#include "core/theme/spacing.h"
#include "core/theme/theme_context.h"
#include "core/widgets/elided_text.h"

#include <QBoxLayout>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>

#include <algorithm>
#include <cmath>

using core::theme::Insets;
using core::theme::Spacing;

namespace core::widgets {

namespace {

using core::theme::ThemeContextX;
using core::theme::toQColor;

// One numbered step: the layout holds only the two texts, while the badge is painted straight onto
// the widget in the margin left free for it.
class StepView final : public QWidget {
 public:
  StepView(int number, const FeatureGuideStep& step, QWidget* parent) : QWidget(parent), number_(number) {
    auto* row = new QHBoxLayout(this);
    // 36 is the 28 wide badge plus a gap of 8; a wider badge needs this margin changed with it.
    row->setContentsMargins(36, 0, 0, 0);
    auto* column = new QVBoxLayout();
    column->setSpacing(Spacing::xs);
    auto* title = new ElidedText(step.title, this);
    core::theme::onThemeChange(title, [title] {
      // Starts from the theme's own style and overrides the weight alone, so size and family still
      // follow theme and text scale.
      auto st = core::theme::textStyleOf(ThemeContextX::theme(title).typography, core::theme::TextRole::labelLarge);
      st.weight = 700;
      title->setFont(core::theme::fontFor(ThemeContextX::theme(title), st, ThemeContextX::textScale(title)));
    });
    auto* desc = new ElidedText(step.description, this);
    desc->setTextRole(core::theme::TextRole::bodySmall);
    desc->setColorOf([](const QWidget* w) { return toQColor(ThemeContextX::scheme(w).onSurfaceVariant); });
    column->addWidget(title);
    column->addWidget(desc);
    row->addLayout(column);
    QSizePolicy p(QSizePolicy::Preferred, QSizePolicy::Preferred);
    p.setHeightForWidth(true);
    setSizePolicy(p);
  }
  [[nodiscard]] bool hasHeightForWidth() const override { return true; }
  // At least 28, so that a step with little text does not cut off its badge.
  [[nodiscard]] int heightForWidth(int w) const override { return std::max(28, layout()->totalHeightForWidth(w)); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const auto& s = ThemeContextX::scheme(this);
    // Without a pen the circle stays within its 28 pixels; the pen is set again below because
    // drawText draws with it.
    p.setPen(Qt::NoPen);
    p.setBrush(toQColor(s.primary));
    p.drawEllipse(QRectF(0, 0, 28, 28));
    QFont f = font();
    // A fixed pixel size, unlike the texts beside it, which follow the text scale: the circle does
    // not grow either.
    f.setPixelSize(12);
    f.setWeight(QFont::DemiBold);
    p.setFont(f);
    p.setPen(toQColor(s.onPrimary));
    p.drawText(QRectF(0, 0, 28, 28), Qt::AlignCenter, QString::number(number_));
  }

 private:
  int number_;
};

// Lays steps three per row from 720 wide, one per row below.
class StepsArea final : public QWidget {
 public:
  explicit StepsArea(QWidget* parent) : QWidget(parent) {
    QSizePolicy p(QSizePolicy::Preferred, QSizePolicy::Preferred);
    p.setHeightForWidth(true);
    setSizePolicy(p);
  }
  // Only records the order; the area already owns the step as its parent. Nothing is laid out
  // again here, so steps are added before the area gets its size.
  void add(StepView* step) { steps_.append(step); }
  [[nodiscard]] bool hasHeightForWidth() const override { return true; }
  // Measuring and placing run through the same arrange, so the height promised to the layout is
  // the height the steps then take.
  [[nodiscard]] int heightForWidth(int w) const override { return arrange(w, false); }
  [[nodiscard]] QSize sizeHint() const override { return {720, heightForWidth(720)}; }

 protected:
  void resizeEvent(QResizeEvent*) override { arrange(width(), true); }

 private:
  // Flows the steps from left to right and returns the height used; geometry is set only with
  // apply. At width 720 each step is 232 wide and x goes 0, 244, 488: the third ends at exactly
  // 720 and stays, the fourth would start at 732 and wraps. At width 500 each step is 500 wide, so
  // the second already wraps.
  int arrange(int width, bool apply) const {
    const QList<int> widths = FeatureGuideCard::stepWidthsFor(width, static_cast<int>(steps_.size()));
    int x = 0, y = 0, rowH = 0;
    for (int i = 0; i < steps_.size(); ++i) {
      const int w = widths[i];
      // The first step never wraps, which would put an empty row above it.
      if (i > 0 && x + w > width) {
        x = 0;
        y += rowH + 8;
        rowH = 0;
      }
      const int h = steps_[i]->heightForWidth(w);
      if (apply) {
        steps_[i]->setGeometry(x, y, w, h);
      }
      x += w + 12;
      rowH = std::max(rowH, h);
    }
    // The gap of 8 is added only when a new row begins, so none trails the last row; without steps
    // the height is 0.
    return y + rowH;
  }
  QList<StepView*> steps_;
};

// Shows the top part of its content: the content keeps its full height and is clipped, so
// nothing inside is squeezed while the body grows or shrinks.
class RevealBox final : public QWidget {
 public:
  RevealBox(QWidget* content, QWidget* parent) : QWidget(parent), content_(content) {
    content_->setParent(this);
    QSizePolicy p(QSizePolicy::Preferred, QSizePolicy::Preferred);
    p.setHeightForWidth(true);
    setSizePolicy(p);
  }
  [[nodiscard]] double reveal() const { return reveal_; }
  // updateGeometry makes the parent layout ask for the new height; place sets the content at once,
  // without waiting for a resize.
  void setReveal(double reveal) {
    reveal_ = std::clamp(reveal, 0.0, 1.0);
    updateGeometry();
    place();
  }
  [[nodiscard]] bool hasHeightForWidth() const override { return true; }
  [[nodiscard]] int heightForWidth(int w) const override {
    // Scales the full height and rounds it: content 301 high at 0.5 asks for 151.
    return static_cast<int>(std::lround(reveal_ * contentHeight(w)));
  }
  [[nodiscard]] QSize sizeHint() const override {
    const int w = content_->sizeHint().width();
    return {w, heightForWidth(w)};
  }
  [[nodiscard]] QSize minimumSizeHint() const override { return {0, 0}; }

 protected:
  void resizeEvent(QResizeEvent*) override { place(); }

 private:
  [[nodiscard]] int contentHeight(int w) const {
    // Content whose height does not depend on its width falls back to its size hint.
    return content_->hasHeightForWidth() ? content_->heightForWidth(w) : content_->sizeHint().height();
  }
  void place() { content_->setGeometry(0, 0, width(), contentHeight(width())); }

  QWidget* content_;
  double reveal_ = 1.0;
};

}  // namespace

// The 24 are the two gaps of 12 that arrange puts between three steps. At 900 each step gets 292,
// at 719 the full 719. The division rounds down, so three steps and their gaps never exceed the
// area. stepCount sets only the length of the list: a single step at 900 is 292 wide too.
QList<int> FeatureGuideCard::stepWidthsFor(int areaWidth, int stepCount) {
  const int each = areaWidth >= 720 ? (areaWidth - 24) / 3 : areaWidth;
  return QList<int>(stepCount, each);
}

// options_ is declared before expanded_ and so is initialised first; expanded_ has to read the
// member, since the parameter has been moved from.
FeatureGuideCard::FeatureGuideCard(const QString& title, const QString& description, QList<FeatureGuideStep> steps,
                                   FeatureGuideCardOptions options, QWidget* parent)
    : QWidget(parent), options_(std::move(options)), expanded_(options_.initiallyExpanded) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(Insets::all(Spacing::lg));
  column->setSpacing(Spacing::none);
  auto* header = new QHBoxLayout();
  header->setSpacing(Spacing::md);
  auto* bulb = new QLabel(this);
  core::theme::onThemeChange(bulb, [bulb] {
    core::theme::MaterialIcons::setOn(bulb, QStringLiteral("lightbulb_outline"), 24,
                                      toQColor(ThemeContextX::scheme(bulb).primary));
  });
  header->addWidget(bulb);
  auto* titleText = new ElidedText(title, this);
  titleText->setMaxLines(1);
  core::theme::onThemeChange(titleText, [titleText] {
    auto st = core::theme::textStyleOf(ThemeContextX::theme(titleText).typography, core::theme::TextRole::titleMedium);
    st.weight = 700;
    titleText->setFont(core::theme::fontFor(ThemeContextX::theme(titleText), st, ThemeContextX::textScale(titleText)));
  });
  header->addWidget(titleText, 1);
  toggle_ = new QToolButton(this);
  toggle_->setObjectName(QStringLiteral("feature_guide_toggle"));
  toggle_->setProperty("variant", QStringLiteral("icon"));
  toggle_->setIconSize(QSize(24, 24));
  header->addWidget(toggle_);
  connect(toggle_, &QToolButton::clicked, this, [this] { setExpanded(!expanded_); });
  QToolButton* close = nullptr;
  if (options_.onDismiss) {
    close = new QToolButton(this);
    close->setObjectName(QStringLiteral("feature_guide_dismiss"));
    close->setProperty("variant", QStringLiteral("icon"));
    close->setIconSize(QSize(24, 24));
    core::theme::onThemeChange(close, [close] {
      close->setIcon(core::theme::MaterialIcons::icon(QStringLiteral("close"),
                                                      toQColor(ThemeContextX::scheme(close).onSurfaceVariant)));
    });
    // The card neither hides nor deletes itself here; what a dismissal does is left to the
    // callback.
    connect(close, &QToolButton::clicked, this, [this] { options_.onDismiss(); });
    header->addWidget(close);
  }
  column->addLayout(header);

  body_ = new QWidget(this);
  body_->setObjectName(QStringLiteral("feature_guide_body"));
  auto* bodyLayout = new QVBoxLayout(body_);
  // The gap below the header belongs to the body, not to the column, so it disappears with the
  // body when the card collapses.
  bodyLayout->setContentsMargins(Spacing::none, Spacing::md, Spacing::none, Spacing::none);
  bodyLayout->setSpacing(Spacing::none);
  auto* desc = new ElidedText(description, body_);
  desc->setTextRole(core::theme::TextRole::bodyMedium);
  bodyLayout->addWidget(desc);
  bodyLayout->addSpacing(12);
  auto* area = new StepsArea(body_);
  area->setObjectName(QStringLiteral("feature_guide_steps"));
  for (int i = 0; i < steps.size(); ++i) {
    // Badges count from 1, the list from 0.
    area->add(new StepView(i + 1, steps[i], area));
  }
  bodyLayout->addWidget(area);
  // The layout makes the action a child of body_, so it folds away and is destroyed with the body.
  // Without one, its spacing is left out too.
  if (options_.action) {
    bodyLayout->addSpacing(12);
    bodyLayout->addWidget(options_.action, 0, Qt::AlignRight);
  }
  revealBox_ = new RevealBox(body_, this);
  column->addWidget(revealBox_);
  // The icon is drawn in a theme colour, so a new theme needs a new icon.
  core::theme::onThemeChange(toggle_, [this] { refreshToggle(); });
  // close is captured as a pointer that stays null on a card without onDismiss, hence the check
  // inside.
  core::i18n::followTexts(this, [this, close](const std::optional<core::i18n::I18nService>& table) {
    const auto tip = [&table](const QString& own, const char* key, const char* fallback) {
      return own.isEmpty() ? core::i18n::tr(table, QString::fromLatin1(key), QString::fromUtf8(fallback)) : own;
    };
    // The tips are stored because refreshToggle needs them at each flip, not just when the
    // language changes.
    expandTip_ = tip(options_.expandTooltip, "common.expand", "展开");
    collapseTip_ = tip(options_.collapseTooltip, "common.collapse", "收起");
    if (close != nullptr) {
      close->setToolTip(tip(options_.dismissTooltip, "common.close", "关闭"));
      close->setAccessibleName(close->toolTip());
    }
    refreshToggle();
  });
  // The starting state is set directly, without a tween, and only now that the reveal box and body
  // exist.
  applyReveal(expanded_ ? 1.0 : 0.0);
}

double FeatureGuideCard::bodyReveal() const {
  // The member is a plain QWidget pointer because RevealBox is known only in this file; the
  // constructor stores nothing else in it.
  return static_cast<RevealBox*>(revealBox_)->reveal();
}

// Asking again for the state the card is already in does no harm: at rest revealTo finds nothing
// to cover, and mid-fade it carries on to the same end.
void FeatureGuideCard::setExpanded(bool expanded) {
  expanded_ = expanded;
  refreshToggle();
  revealTo(expanded ? 1.0 : 0.0);
}

void FeatureGuideCard::refreshToggle() {
  // The tip names what a click will do, not the present state. The button shows only an icon, so
  // the same words serve as its accessible name.
  toggle_->setToolTip(expanded_ ? collapseTip_ : expandTip_);
  toggle_->setAccessibleName(toggle_->toolTip());
  toggle_->setIcon(core::theme::MaterialIcons::icon(expanded_ ? QStringLiteral("expand_less") : QStringLiteral("expand_more"),
                                                    toQColor(ThemeContextX::scheme(toggle_).onSurfaceVariant)));
}

void FeatureGuideCard::revealTo(double target) {
  const double from = bodyReveal();
  if (core::theme::reducedMotion() || !isVisible() || from == target) {
    // Stopping matters even when from equals target: a collapse undone before its first step still
    // stands at 1, and its tween would go on closing the body.
    tween_.stop();
    applyReveal(target);
    return;
  }
  // A toggle mid-fade turns back from where the body is, at the same speed.
  const auto ms = static_cast<long>(std::lround(kCrossFade.count() * std::abs(target - from)));
  // Collapsing from 0.4 takes 180 × 0.4 = 72 ms, and at t = 0.5 the body stands at 0.2.
  tween_.start(core::async::Duration(ms), [this, from, target](double t) { applyReveal(from + (target - from) * t); });
}

void FeatureGuideCard::applyReveal(double reveal) {
  auto* box = static_cast<RevealBox*>(revealBox_);
  box->setReveal(reveal);
  // At 0 the box is hidden, not just flat: the layout skips it and the keyboard focus cannot reach
  // the buttons in it.
  box->setVisible(reveal > 0);
  if (reveal > 0 && reveal < 1) {
    // One effect serves the whole fade; setGraphicsEffect hands it to the body.
    if (fade_ == nullptr) {
      fade_ = new QGraphicsOpacityEffect(body_);
      body_->setGraphicsEffect(fade_);
    }
    fade_->setOpacity(reveal);
  } else if (fade_ != nullptr) {
    // Settled: the effect would keep rendering the body off-screen for nothing.
    body_->setGraphicsEffect(nullptr);
    // Removing the effect deleted it, so the pointer must be cleared for the next fade to create a
    // new one.
    fade_ = nullptr;
  }
}

void FeatureGuideCard::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  QPainterPath path;
  path.addRoundedRect(QRectF(rect()), 12, 12);
  p.fillPath(path, toQColor(core::theme::withOpacity(ThemeContextX::scheme(this).primaryContainer, 0.3)));
}

}  // namespace core::widgets
