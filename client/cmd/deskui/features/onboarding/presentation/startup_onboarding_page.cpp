/*
 * Shows the start-up onboarding as a pager of three pages, two explaining steps built from
 * constant tables and a storage set-up page supplied by the caller, above a bar with back,
 * progress and next. A button press moves the pager, the pager's change signal updates the current
 * step and saves it through the onboarding controller, and applyStep then brings the bar in line
 * with that step. Texts arrive through updateView and are passed down to the pages and cards.
 * Pager positions and the step enum's values must agree, because the code converts between them by
 * number.
 */
#include "features/onboarding/presentation/startup_onboarding_page.h"

#include "core/debug/mcp_debug_keys.h"
#include "core/i18n/i18n_providers.h"
#include "core/layout/app_layout_constraints.h"
#include "core/log/log.h"
#include "core/theme/app_style.h"
#include "core/theme/material_icons.h"
#include "core/theme/spacing.h"
#include "core/theme/theme_context.h"
#include "core/widgets/accessible_role.h"
#include "core/widgets/plain_text.h"
#include "features/onboarding/domain/onboarding_providers.h"

#include <QBoxLayout>
#include <QGridLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QStackedWidget>

using core::theme::Insets;
using core::theme::Spacing;

namespace features::onboarding {

using core::theme::MaterialIcons;
using core::theme::TextRole;
using core::theme::ThemeContextX;
using core::theme::toQColor;

namespace {

// Holds bare pointers to string literals, so copying it is cheap and the text outlives any card.
// Each text is a pair: the translation key and the Chinese fallback.
struct Highlight {
  const char* slug;  // automation key slug; none for the storage highlights
  const char* icon;
  const char* titleKey;
  const char* title;
  const char* textKey;
  const char* text;
};

// The content of one explaining step. The optional leading card takes a full row above the grid
// that holds the highlights.
struct StepPage {
  const char* slug;
  const char* icon;
  const char* titleKey;
  const char* title;
  const char* descriptionKey;
  const char* description;
  std::optional<Highlight> leading;
  std::vector<Highlight> highlights;
};

// Has four highlights, and that number matters: the grid picks two columns for exactly four cards
// and three otherwise, so adding or removing one changes the layout.
const StepPage kWelcome{
    "welcome", "waving_hand", "onboarding.welcome.title", "四步获得第一次结果", "onboarding.welcome.description",
    "完成本机准备后，首页会继续引导你导入资料、搜索、基于资料提问并保存结果。",
    Highlight{"prepare", "folder", "onboarding.welcome.local_title", "开始前：准备本机空间",
              "onboarding.welcome.local_description",
              "请选择一个长期可用的保存位置。你的资料和搜索辅助文件默认只保存在本机。"},
    {{"import", "file_upload", "onboarding.welcome.import_title", "1. 导入资料", "onboarding.welcome.import_description",
      "创建资料库，然后选择文件或文件夹导入。"},
     {"search", "manage_search", "onboarding.welcome.search_title", "2. 搜索资料",
      "onboarding.welcome.search_description", "用关键词或自然语言搜索，确认能找到需要的原文。"},
     {"ask", "auto_awesome", "onboarding.welcome.ai_title", "3. 向 AI 提问", "onboarding.welcome.ai_description",
      "在 AI 工作台基于资料获得一条完整且带来源的回答。"},
     {"save", "save", "onboarding.welcome.save_title", "4. 保存结果", "onboarding.welcome.save_description",
      "把用户可见对话保存为可再次打开的文档，保存成功后才完成首次任务。"}}};

// No leading card, and null slugs, so these cards get no object name. Three highlights fill a
// single row of three on a wide window.
const StepPage kStorageExplanation{
    "storage_explanation", "verified_user", "onboarding.privacy.title", "数据位置由你决定",
    "onboarding.privacy.description", "下一步只需要选择一个空间充足、长期可用的目录。稍后仍可在设置中查看存储占用。",
    std::nullopt,
    {{nullptr, "storage", "onboarding.privacy.content_title", "保存哪些内容", "onboarding.privacy.content_description",
      "你导入的资料、用于加快搜索和 AI 处理的本地文件，以及账号和应用设置。"},
     {nullptr, "lock", "onboarding.privacy.control_title", "保持可控", "onboarding.privacy.control_description",
      "即使未开启沃岚共享网络或远端服务，本地功能仍可正常使用。"},
     {nullptr, "tips_and_updates", "onboarding.privacy.tip_title", "选择建议", "onboarding.privacy.tip_description",
      "优先选择本机磁盘目录，不建议使用临时目录或可随时断开的移动磁盘。"}}};

// The fallback is decoded as UTF-8 because it holds Chinese; the keys are plain ASCII, for which
// Latin-1 is enough.
QString text(const std::optional<core::i18n::I18nService>& texts, const char* key, const char* fallback,
             const core::i18n::I18nArgs& args = {}) {
  return core::i18n::tr(texts, QString::fromLatin1(key), QString::fromUtf8(fallback), args);
}

// An outlined card: the icon in the primary colour, a title and a text.
class HighlightCard final : public QWidget {
 public:
  // Builds the widgets once; texts and theme-dependent looks are applied separately, so that
  // either can change later without rebuilding the card.
  HighlightCard(const Highlight& h, QWidget* parent) : QWidget(parent), highlight_(h) {
    if (h.slug != nullptr) {
      setObjectName(core::debug::MCPDebugKeys::onboardingWelcomeTask(QString::fromLatin1(h.slug)));
    }
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(Insets::all(Spacing::xl));
    row->setSpacing(Spacing::lgPlus);
    icon_ = new QLabel(this);
    row->addWidget(icon_, 0, Qt::AlignTop);
    auto* column = new QVBoxLayout;
    column->setSpacing(Spacing::xs);
    title_ = new QLabel(this);
    title_->setWordWrap(true);
    body_ = new QLabel(this);
    body_->setWordWrap(true);
    body_->setProperty("tone", QStringLiteral("secondary"));
    core::theme::setTextRole(body_, TextRole::bodyMedium);
    column->addWidget(title_);
    column->addWidget(body_);
    // Takes up spare height, so that title and body stay at the top when a taller neighbour
    // stretches the grid row.
    column->addStretch(1);
    row->addLayout(column, 1);
    // The icon is a picture tinted with the primary colour and the title font is worked out from
    // the theme and text scale, so both have to be made again when the theme changes.
    core::theme::onThemeChange(this, [this] {
      MaterialIcons::setOn(icon_, QString::fromLatin1(highlight_.icon), 26, toQColor(ThemeContextX::scheme(this).primary));
      auto style = core::theme::textStyleOf(ThemeContextX::theme(this).typography, TextRole::titleMedium);
      style.weight = 600;
      title_->setFont(core::theme::fontFor(ThemeContextX::theme(this), style, ThemeContextX::textScale(this)));
    });
    // No translations are at hand yet; the page's updateView passes them in later.
    setTexts({});
  }
  void setTexts(const std::optional<core::i18n::I18nService>& texts) {
    core::widgets::setPlainText(title_, text(texts, highlight_.titleKey, highlight_.title));
    core::widgets::setPlainText(body_, text(texts, highlight_.textKey, highlight_.text));
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const auto& s = ThemeContextX::scheme(this);
    p.setPen(QPen(toQColor(s.outlineVariant), 1));
    p.setBrush(toQColor(ThemeContextX::theme(this).controls.card.fill));
    // The half-pixel inset centres the 1-wide pen on whole pixels: the outline is sharp and its
    // outer edge is not cut off by the widget's border.
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 14, 14);
  }

 private:
  Highlight highlight_;
  QLabel* icon_ = nullptr;
  QLabel* title_ = nullptr;
  QLabel* body_ = nullptr;
};

// One explaining step: a centred column of at most 1040 with the set-up page margins.
class StepPageView final : public QScrollArea {
 public:
  // Builds a scrolling page whose width-dependent parts (outer margins, description margins, grid
  // positions) are left to resizeEvent, as the width is not known yet.
  StepPageView(const StepPage& page, QWidget* parent) : QScrollArea(parent), page_(page) {
    setObjectName(core::debug::MCPDebugKeys::onboardingStep(QString::fromLatin1(page.slug)));
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Viewport and content stay unfilled, so the page's surface colour shows through.
    viewport()->setAutoFillBackground(false);
    auto* content = new QWidget;
    content->setAttribute(Qt::WA_TranslucentBackground);
    outer_ = new QHBoxLayout(content);
    auto* column = new QWidget(content);
    column->setMaximumWidth(1040);
    column_ = new QVBoxLayout(column);
    column_->setContentsMargins(Insets::none);
    column_->setSpacing(Spacing::xl);
    outer_->addStretch(1);
    // The 1:100:1 stretch gives the column nearly the full width until it reaches its maximum of
    // 1040; beyond that the two outer stretches share the rest equally and keep it centred.
    outer_->addWidget(column, 100);
    outer_->addStretch(1);
    tile_ = new QLabel(column);
    tile_->setAlignment(Qt::AlignCenter);
    column_->addWidget(tile_, 0, Qt::AlignHCenter);
    title_ = new QLabel(column);
    title_->setAlignment(Qt::AlignCenter);
    title_->setWordWrap(true);
    column_->addWidget(title_);
    description_ = new QLabel(column);
    description_->setAlignment(Qt::AlignCenter);
    description_->setWordWrap(true);
    description_->setProperty("tone", QStringLiteral("secondary"));
    core::theme::setTextRole(description_, TextRole::bodyLarge);
    column_->addWidget(description_);
    column_->addSpacing(8);
    if (page.leading) {
      leading_ = new HighlightCard(*page.leading, column);
      column_->addWidget(leading_);
    }
    grid_ = new QGridLayout;
    grid_->setSpacing(Spacing::xl);
    for (const auto& h : page.highlights) {
      // The cards are created here but enter the grid only on the first resize, which decides the
      // number of columns.
      cards_.append(new HighlightCard(h, column));
    }
    column_->addLayout(grid_);
    column_->addStretch(1);
    setWidget(content);
    core::theme::onThemeChange(this, [this] { applyStyle(); });
    setTexts({});
  }

  void setTexts(const std::optional<core::i18n::I18nService>& texts) {
    core::widgets::setPlainText(title_, text(texts, page_.titleKey, page_.title));
    core::widgets::setPlainText(description_, text(texts, page_.descriptionKey, page_.description));
    if (leading_) leading_->setTexts(texts);
    for (auto* card : cards_) card->setTexts(texts);
  }

 protected:
  // Works in a fixed order: the viewport width gives the compact flag and the page margins, these
  // give the width left for content, and that gives the description margins and the number of
  // columns. The viewport is measured, not the widget, so a vertical scroll bar is already taken
  // off.
  void resizeEvent(QResizeEvent* event) override {
    QScrollArea::resizeEvent(event);
    const int width = viewport()->width();
    compact_ = core::layout::AppBoxConstraintsX::isCompact(width);
    outer_->setContentsMargins(core::layout::AppLayoutConstraints::setupPagePadding(width));
    const QMargins m = outer_->contentsMargins();
    const double available = std::min(1040, width - m.left() - m.right());
    // The description is at most 680 wide, centred: the rest of the row is its margin.
    const int side = std::max(0, static_cast<int>(available - 680) / 2);
    // With 1040 available each side gets (1040 - 680) / 2 = 180, leaving 680 for the text. Below
    // 680 the difference is negative and the margin stays 0.
    description_->setContentsMargins(side, 0, side, 0);
    // With 1040 available, four cards form two rows of two and three cards a single row; below 900
    // they are stacked.
    const int columns = available < 900 ? 1 : (cards_.size() == 4 ? 2 : 3);
    // The grid is rearranged only when the number of columns changes. columns_ starts at 0, which
    // no width yields, so the first resize always places the cards.
    if (columns != columns_) {
      columns_ = columns;
      for (int i = 0; i < cards_.size(); ++i) {
        grid_->removeWidget(cards_[i]);
        // Fills row by row: with two columns, the card at index 3 goes to row 1, column 1.
        grid_->addWidget(cards_[i], i / columns, i % columns);
      }
    }
    // The compact flag may have changed, and the tile and icon sizes depend on it.
    applyStyle();
  }

 private:
  // Runs on theme changes and on resizes, so it sets everything from scratch. The corner radius
  // follows the tile size: 56 gives 14, 72 gives 18.
  void applyStyle() {
    const auto& s = ThemeContextX::scheme(this);
    const int tile = compact_ ? 56 : 72;
    tile_->setFixedSize(tile, tile);
    tile_->setStyleSheet(QStringLiteral("background:%1;border-radius:%2px;")
                             .arg(core::theme::cssColor(s.primaryContainer))
                             .arg(tile / 4));
    // Rendered for the screen's pixel ratio, so that the icon stays sharp on high-density
    // displays.
    tile_->setPixmap(MaterialIcons::pixmap(QString::fromLatin1(page_.icon), compact_ ? 28 : 36,
                                           toQColor(s.onPrimaryContainer), tile_->devicePixelRatioF()));
    auto style = core::theme::textStyleOf(ThemeContextX::theme(this).typography, TextRole::headlineSmall);
    style.weight = 700;
    title_->setFont(core::theme::fontFor(ThemeContextX::theme(this), style, ThemeContextX::textScale(this)));
  }

  // A reference, not a copy: the page data must outlive the view, as the constants at the top of
  // this file do.
  const StepPage& page_;
  QHBoxLayout* outer_ = nullptr;
  QVBoxLayout* column_ = nullptr;
  QGridLayout* grid_ = nullptr;
  QLabel* tile_ = nullptr;
  QLabel* title_ = nullptr;
  QLabel* description_ = nullptr;
  // Stays null for a step without a leading card, hence the check in setTexts.
  HighlightCard* leading_ = nullptr;
  QList<HighlightCard*> cards_;
  int columns_ = 0;
  bool compact_ = false;
};

// The strip under the pager: a line on top, the theme's surface below.
class ControlsBar final : public QWidget {
 public:
  explicit ControlsBar(QWidget* parent) : QWidget(parent) { setObjectName(QStringLiteral("onboarding_controls")); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.fillRect(rect(), toQColor(ThemeContextX::scheme(this).surface));
    // Painted after the surface, which would otherwise cover the line.
    p.fillRect(QRect(0, 0, width(), 1), toQColor(ThemeContextX::scheme(this).outlineVariant));
  }
};

}  // namespace

// The card width that matches the grid: one gap of 16 is taken off for two columns, two gaps for
// three. With 1040 available, four cards are (1040 - 16) / 2 = 512 wide and three are (1040 - 32)
// / 3 = 336. The limit of 900 and the special case of four repeat the rule in
// StepPageView::resizeEvent, so change them together.
double onboardingHighlightWidth(double available, int highlightCount) {
  if (available < 900) {
    return available;
  }
  return highlightCount == 4 ? (available - 16) / 2 : (available - 32) / 3;
}

// The order matters: the layout must exist before the two setup calls add to it, the pager goes in
// first so that the bar lies below it, and applyStep uses the buttons, bars and label, so it can
// run only after setupControls.
StartupOnboardingPage::StartupOnboardingPage(OnboardingStep initialStep, StorageSetupStepFactory storageSetup,
                                             QWidget* parent)
    : ConsumerWidget(parent), step_(initialStep) {
  setObjectName(QStringLiteral("onboarding_root"));
  setAutoFillBackground(true);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(Insets::none);
  column->setSpacing(Spacing::none);
  setupPager(std::move(storageSetup));
  setupControls();
  core::theme::onThemeChange(this, [this] {
    QPalette pal = palette();
    pal.setColor(QPalette::Window, toQColor(ThemeContextX::scheme(this).surface));
    setPalette(pal);
    applyStep();
  });
  // For a later initial step this fires the change signal. step_ already has the same value, so
  // the handler does not apply the step again, but it does save it if a scope is already there.
  pager_->setCurrentIndex(static_cast<int>(step_));
  applyStep();
}

void StartupOnboardingPage::setupPager(StorageSetupStepFactory storageSetup) {
  pager_ = new QStackedWidget(this);
  pager_->setObjectName(QStringLiteral("onboarding_pager"));
  // Pages must be added in the order of the enum's values, as a step is cast straight to a pager
  // index.
  pager_->addWidget(new StepPageView(kWelcome, pager_));
  pager_->addWidget(new StepPageView(kStorageExplanation, pager_));
  // Handed to the set-up step, which reports its success through it; calling it is what marks the
  // onboarding as complete. It captures this page, so it must not be called once the page is gone.
  auto onInitialized = [this]() { return completeOnboarding(); };
  QWidget* setup = storageSetup ? storageSetup(pager_, onInitialized) : new QWidget;
  setup->setParent(pager_);
  // The wrapper carries the automation name, so the supplied widget keeps its own object name.
  auto* setupHolder = new QWidget(pager_);
  setupHolder->setObjectName(core::debug::MCPDebugKeys::onboardingStep(QStringLiteral("storage_setup")));
  auto* holderLayout = new QVBoxLayout(setupHolder);
  holderLayout->setContentsMargins(Insets::none);
  holderLayout->addWidget(setup);
  pager_->addWidget(setupHolder);
  // Connected only after the pages are in: a stacked widget makes its first page current and
  // signals that, which would reset step_ to welcome and lose the initial step.
  connect(pager_, &QStackedWidget::currentChanged, this, &StartupOnboardingPage::handlePageChanged);
  layout()->addWidget(pager_);
}

void StartupOnboardingPage::setupControls() {
  auto* bar = new ControlsBar(this);
  auto* row = new QHBoxLayout(bar);
  row->setContentsMargins(Insets::symmetric(Spacing::xxl, Spacing::lgPlus));
  // The button sits in a container that stays in the row when the button is hidden. With three
  // equal stretches below, the progress display keeps its place whichever buttons are shown.
  auto* left = new QWidget(bar);
  auto* leftRow = new QHBoxLayout(left);
  leftRow->setContentsMargins(Insets::none);
  back_ = new QPushButton(left);
  back_->setObjectName(QStringLiteral("onboarding_back"));
  back_->setProperty("variant", QStringLiteral("text"));
  connect(back_, &QPushButton::clicked, this, &StartupOnboardingPage::goBack);
  leftRow->addWidget(back_);
  leftRow->addStretch(1);

  progressNode_ = new QWidget(bar);
  progressNode_->setObjectName(QStringLiteral("onboarding_progress"));
  // Assistive tools see the bars and label as one progress bar, whose name applyStep keeps up to
  // date.
  core::widgets::setAccessibleRole(progressNode_, QAccessible::ProgressBar);
  auto* progressColumn = new QVBoxLayout(progressNode_);
  progressColumn->setContentsMargins(Insets::none);
  progressColumn->setSpacing(Spacing::sm);
  auto* bars = new QHBoxLayout;
  bars->setSpacing(Spacing::sm);
  bars->addStretch(1);
  for (auto& b : bars_) {
    b = new QWidget(progressNode_);
    b->setFixedHeight(8);
    b->setAttribute(Qt::WA_StyledBackground);
    bars->addWidget(b);
  }
  bars->addStretch(1);
  progressColumn->addLayout(bars);
  progress_ = new QLabel(progressNode_);
  progress_->setAlignment(Qt::AlignCenter);
  core::theme::setTextRole(progress_, TextRole::labelSmall);
  progress_->setProperty("tone", QStringLiteral("secondary"));
  progressColumn->addWidget(progress_);

  auto* right = new QWidget(bar);
  auto* rightRow = new QHBoxLayout(right);
  rightRow->setContentsMargins(Insets::none);
  rightRow->addStretch(1);
  next_ = new QPushButton(right);
  next_->setObjectName(QStringLiteral("onboarding_next"));
  next_->setProperty("variant", QStringLiteral("filled"));
  next_->setLayoutDirection(Qt::RightToLeft);  // the arrow after the label
  connect(next_, &QPushButton::clicked, this, &StartupOnboardingPage::goNext);
  rightRow->addWidget(next_);

  row->addWidget(left, 1);
  row->addWidget(progressNode_, 1);
  row->addWidget(right, 1);
  layout()->addWidget(bar);
}

// There is no way forward from the storage set-up: that step ends through the callback given to
// its factory.
void StartupOnboardingPage::goNext() {
  if (step_ == OnboardingStep::welcome) {
    animateTo(OnboardingStep::storageExplanation);
  } else if (step_ == OnboardingStep::storageExplanation) {
    animateTo(OnboardingStep::storageSetup);
  }
}

void StartupOnboardingPage::goBack() {
  if (step_ == OnboardingStep::storageSetup) {
    animateTo(OnboardingStep::storageExplanation);
  } else if (step_ == OnboardingStep::storageExplanation) {
    animateTo(OnboardingStep::welcome);
  }
}

// step_ is not set here: the pager switches at once, and its signal leads to handlePageChanged,
// which updates and saves the step. The timer only keeps the buttons disabled until kStepAnimation
// has passed.
void StartupOnboardingPage::animateTo(OnboardingStep step) {
  if (animating_ || step == step_) {
    return;
  }
  // The buttons stay disabled for the length of the move, so a second press is ignored.
  animating_ = true;
  applyStep();
  pager_->setCurrentIndex(static_cast<int>(step));
  animation_ = core::async::singleShot(kStepAnimation, [this] {
    animating_ = false;
    applyStep();
  });
}

// The reverse of the cast used for setCurrentIndex. Positions other than 1 and 2 count as welcome,
// including the -1 a stacked widget reports when it has no page.
void StartupOnboardingPage::handlePageChanged(int position) {
  const OnboardingStep step = position == 1   ? OnboardingStep::storageExplanation
                              : position == 2 ? OnboardingStep::storageSetup
                                              : OnboardingStep::welcome;
  if (step != step_) {
    step_ = step;
    applyStep();
  }
  // The save is not awaited, so moving on does not wait for storage; the controller's queue keeps
  // quick moves in order. Without a scope nothing is saved.
  if (auto* container = scope()) {
    container->read(onboardingControllerProvider.notifier()).saveStep(step);
  }
}

// The awaited task ends whether or not the write succeeded, because the controller logs failures
// instead of passing them on. Without a scope it returns at once and nothing is recorded.
QCoro::Task<> StartupOnboardingPage::completeOnboarding() {
  auto* container = scope();
  if (container == nullptr) {
    co_return;
  }
  co_await container->read(onboardingControllerProvider.notifier()).complete();
}

QString StartupOnboardingPage::progressText() const { return progress_->text(); }
// isHidden reports whether the label itself was hidden, so the answer is right even while the page
// is not on screen; isVisible would be false then.
bool StartupOnboardingPage::showsProgressText() const { return !progress_->isHidden(); }

// Derives the whole bar from step_, animating_, the texts, the theme and the width. It keeps
// nothing between calls, so it can be called after a change to any of them.
void StartupOnboardingPage::applyStep() {
  back_->setText(text(texts_, "onboarding.back", "返回"));
  next_->setText(text(texts_, "onboarding.next", "下一步"));
  const auto& s = ThemeContextX::scheme(this);
  back_->setIcon(MaterialIcons::icon(QStringLiteral("arrow_back"), toQColor(s.primary), 18));
  next_->setIcon(MaterialIcons::icon(QStringLiteral("arrow_forward"), toQColor(s.onPrimary), 18));
  back_->setVisible(step_ != OnboardingStep::welcome);
  next_->setVisible(step_ != OnboardingStep::storageSetup);
  back_->setEnabled(!animating_);
  next_->setEnabled(!animating_);
  const int current = static_cast<int>(step_);
  for (int i = 0; i < 3; ++i) {
    // With a height of 8 and a radius of 4, the other steps show as round dots and the current one
    // as a pill three times as wide.
    bars_[i]->setFixedWidth(i == current ? 24 : 8);
    bars_[i]->setStyleSheet(QStringLiteral("background:%1;border-radius:4px;")
                                .arg(core::theme::cssColor(i == current ? s.primary : s.outline)));
  }
  const QString label = text(texts_, "onboarding.progress", "第 {current} 步，共 {total} 步",
                             {{QStringLiteral("current"), current + 1}, {QStringLiteral("total"), 3}});
  progress_->setText(label);
  // Set even when the visible label is hidden on a compact window, so the progress can still be
  // read out.
  progressNode_->setAccessibleName(label);
  progress_->setVisible(!core::layout::AppBoxConstraintsX::isCompact(width()));
}

void StartupOnboardingPage::updateView() {
  // Watching, not just reading, makes a language change run this method again.
  texts_ = watch(core::i18n::effectiveI18nProvider);
  for (int i = 0; i < 2; ++i) {
    // The cast holds for the first two pages only; the third is a plain holder around the supplied
    // widget, so the loop must stop at 2.
    static_cast<StepPageView*>(pager_->widget(i))->setTexts(texts_);
  }
  applyStep();
}

void StartupOnboardingPage::resizeEvent(QResizeEvent* event) {
  ConsumerWidget::resizeEvent(event);
  // Repeats the compact rule from applyStep, since a resize alone does not run that method.
  progress_->setVisible(!core::layout::AppBoxConstraintsX::isCompact(event->size().width()));
}

}  // namespace features::onboarding
