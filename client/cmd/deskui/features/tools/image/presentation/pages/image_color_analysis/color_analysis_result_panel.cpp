/*
 * Builds the widget tree of a colour analysis result once, in the panel's constructor, and then
 * refills the same widgets each time setResult is called. Data flows one way, from setResult into
 * labels, bars and chips, while clicks and the count choice go back to the page through page_. A
 * chip's colour lives in its "chipColor" property, which the swatch drawing, the theme redraw and
 * the copy action read. The statistic and distribution labels are found by position, so the order
 * in which the constructor appends them must match the value arrays in setResult.
 */
#include "features/tools/image/presentation/pages/image_color_analysis/color_analysis_result_panel.h"

#include "core/theme/material_icons.h"
#include "core/theme/spacing.h"
#include "core/theme/theme_context.h"
#include "core/theme/visual_tokens.h"
#include "core/widgets/accessible_role.h"
#include "core/widgets/keyed_rows.h"
#include "core/widgets/plain_text.h"
#include "core/widgets/wrap_layout.h"
#include "features/tools/image/presentation/pages/image_color_analysis_page.h"
#include "features/tools/image/presentation/pages/image_page_support/image_page_support.h"

#include <QComboBox>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

using core::theme::Insets;
using core::theme::Spacing;

namespace features::image_tools {

namespace {

using core::theme::ThemeContextX;
using core::theme::ThemeDataVisualX;
using core::theme::toQColor;

// Each number is also stored as the item's data in the count box, so setResult can preselect only
// a count that is listed here.
constexpr int kColorCountChoices[] = {4, 6, 8, 10, 12, 16};

// A chip's picture: the swatch with a border, the hex code, the share and a small copy icon.
QPixmap colorChipSwatch(const QColor& color, const QColor& border, qreal ratio) {
  // The pixmap is sized in device pixels but painted in logical ones: at a ratio of 1.5 it holds
  // 48 x 48 pixels and the painter still works on a 32 x 32 area. The ratio must be set before the
  // painter is opened for that to hold.
  QPixmap out(QSize(32, 32) * ratio);
  out.setDevicePixelRatio(ratio);
  // A new pixmap has undefined content, so without this fill the corners outside the rounded
  // square could show garbage.
  out.fill(Qt::transparent);
  QPainter painter(&out);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QPen(border, 1));
  painter.setBrush(color);
  // The half-pixel inset centres the 1 px pen inside the picture: the outline covers 0 to 1 and 31
  // to 32 instead of being cut off at the edge.
  painter.drawRoundedRect(QRectF(0.5, 0.5, 31, 31), 6, 6);
  return out;
}

// Takes the colour from the chip itself, so it can run from showColorChip as well as from a theme
// change, with no ColorInfo at hand. A chip whose property is not set yet yields an invalid colour
// and keeps its icon as it is.
void drawChipSwatch(QPushButton& chip) {
  const QColor color = chip.property("chipColor").value<QColor>();
  if (color.isValid()) {
    const QColor border = toQColor(ThemeDataVisualX::semanticColors(ThemeContextX::theme(&chip)).border);
    chip.setIcon(QIcon(colorChipSwatch(color, border, chip.devicePixelRatioF())));
  }
}

// A chip shows its colour as a swatch with the theme's border, the hex code and the share; it
// draws its swatch again only when the colour or the theme changes.
void showColorChip(QPushButton& chip, const ColorInfo& info) {
  const QString hex = colorAnalysisHex(info.color);
  const QString label = hex.toUpper() + QStringLiteral("\n") + colorAnalysisPercent(info.ratio);  // visible-text-ok: hex code and share
  // Button text treats an ampersand as a shortcut mark, hence the escaping. The comparison below
  // uses the escaped form because that is what text() gives back.
  const QString shown = core::widgets::escapeMnemonics(label);
  if (chip.text() != shown) {
    chip.setText(shown);
    // The accessible name is built from the same hex code and share as the label, so one check
    // covers both; a space replaces the line break.
    chip.setAccessibleName(hex.toUpper() + QStringLiteral(" ") + colorAnalysisPercent(info.ratio));
  }
  // An unset property reads as an invalid colour, which differs from a valid one, so a new chip
  // gets its first swatch here. The property has to be written before drawChipSwatch, which reads
  // it.
  if (chip.property("chipColor").value<QColor>() != info.color) {
    chip.setProperty("chipColor", info.color);
    drawChipSwatch(chip);
  }
}

}  // namespace

ColorShareBar::ColorShareBar(QWidget* parent) : QWidget(parent) {
  setFixedHeight(48);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void ColorShareBar::setColors(const QList<ColorInfo>& colors) {
  colors_ = colors;
  update();
}

// Weights are summed first and each segment then gets its part of the width. With weights 3 and 1
// on a bar 400 wide, the segments are 300 and 100 wide and start at 0 and 300.
void ColorShareBar::paintEvent(QPaintEvent* /*event*/) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  int total = 0;
  for (const auto& c : colors_) total += colorAnalysisWeight(c.ratio);
  // Leaves the bar blank for an empty list or all-zero weights, and keeps the total from being a
  // zero divisor below.
  if (total <= 0) return;
  QPainterPath clip;
  clip.addRoundedRect(QRectF(rect()), 12, 12);
  painter.setClipPath(clip);
  double x = 0;
  for (const auto& c : colors_) {
    const double w = width() * colorAnalysisWeight(c.ratio) / static_cast<double>(total);
    // The extra half pixel overlaps the next segment so that no thin gap shows where two smoothed
    // edges meet. x still advances by w alone, so the overlap does not add up, and the last
    // segment's excess falls outside the clip.
    painter.fillRect(QRectF(x, 0, w + 0.5, height()), c.color);
    x += w;
  }
}

ColorDistributionTrack::ColorDistributionTrack(QWidget* parent) : QWidget(parent) {
  setFixedHeight(24);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

// Stores the ratio as given, and share() returns it that way; limiting it to 0 to 1 happens only
// while painting.
void ColorDistributionTrack::setShare(double ratio, const QColor& color) {
  ratio_ = ratio;
  color_ = color;
  update();
}

void ColorDistributionTrack::paintEvent(QPaintEvent* /*event*/) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(toQColor(ThemeContextX::scheme(this).surfaceContainerHighest));
  painter.drawRoundedRect(QRectF(rect()), 4, 4);
  QColor fill = color_;
  fill.setAlphaF(0.7);
  painter.setBrush(fill);
  // On a track 240 wide a ratio of 0.25 fills 60, and a ratio of 1.2 is held at the full 240
  // rather than running past the end.
  painter.drawRoundedRect(QRectF(0, 0, width() * std::clamp(ratio_, 0.0, 1.0), height()), 4, 4);
}

// Creates all fixed widgets and looks up their texts once; only the chips come and go later. The
// panel keeps a reference to the page and calls it from its handlers, so the page must outlive any
// use of the panel.
ColorAnalysisResultPanel::ColorAnalysisResultPanel(ImageColorAnalysisPage& page, QWidget* parent)
    : QWidget(parent), page_(page) {
  setObjectName(QStringLiteral("color_analysis_result"));
  // Left: the image card and the colour count.
  auto* left = new QWidget;
  auto* leftColumn = new QVBoxLayout(left);
  leftColumn->setContentsMargins(Insets::all(Spacing::xxl));
  leftColumn->setSpacing(Spacing::xl);
  auto* imageCard = new QFrame(left);
  imageCard->setObjectName(QStringLiteral("color_analysis_image_card"));
  stylePageCard(imageCard);
  auto* cardColumn = new QVBoxLayout(imageCard);
  cardColumn->setContentsMargins(Spacing::none, Spacing::none, Spacing::none, Spacing::md);
  image_ = new FittedImageView(imageCard);
  image_->setCheckerboard(FittedImageView::Checkerboard{12, QColor(0xD6, 0xD6, 0xD6), QColor(0xF2, 0xF2, 0xF2)});
  cardColumn->addWidget(image_, 1);
  auto* footer = new QHBoxLayout();
  footer->setContentsMargins(Spacing::lg, Spacing::none, Spacing::md, Spacing::none);
  footer->addWidget(pageIcon(imageCard, QStringLiteral("image"), 18,
                             [](const core::theme::ThemeData& t) { return toQColor(t.scheme.primary); }));
  name_ = pageText(imageCard, core::theme::TextRole::bodyMedium);
  // Ignoring the label's own width hint keeps a long file name from forcing the card wider; the
  // name gets whatever the icon and button leave.
  name_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  footer->addWidget(name_, 1);
  auto* change = pageButton(imageCard, QStringLiteral("color_analysis_change_image"), "text", QStringLiteral("swap_horiz"));
  change->setText(page.t("image_tools.color_analysis.change_image", QString::fromUtf8("更换")));
  connect(change, &QPushButton::clicked, this, [this] { page_.selectFile(); });
  footer->addWidget(change);
  cardColumn->addLayout(footer);
  leftColumn->addWidget(imageCard, 1);
  auto* countCard = new QFrame(left);
  countCard->setObjectName(QStringLiteral("color_analysis_count_card"));
  stylePageCard(countCard, 12);
  auto* countRow = new QHBoxLayout(countCard);
  countRow->setContentsMargins(Insets::symmetric(Spacing::xl, Spacing::mdPlus));
  countRow->addWidget(pageIcon(countCard, QStringLiteral("tune"), 18,
                               [](const core::theme::ThemeData& t) { return toQColor(t.scheme.primary); }));
  auto* countLabel = pageText(countCard, core::theme::TextRole::bodyMedium);
  core::widgets::setPlainText(countLabel, page.t("image_tools.color_analysis.color_count_label", QString::fromUtf8("提取颜色数量")));
  countRow->addWidget(countLabel, 1);
  count_ = new QComboBox(countCard);
  count_->setObjectName(QStringLiteral("color_analysis_count"));
  core::widgets::setComboBoxTitle(count_, countLabel->text());
  for (const int n : kColorCountChoices) {
    count_->addItem(page.t("image_tools.color_analysis.color_count_option", QString::fromUtf8("{count} 色"),
                           {{QStringLiteral("count"), n}}),
                    n);
  }
  // activated fires only when the user picks an item, not on setCurrentIndex. That lets setResult
  // select the current count without calling setColorCount again. The number comes from the item
  // data, not from the translated text.
  connect(count_, &QComboBox::activated, this, [this](int index) { page_.setColorCount(count_->itemData(index).toInt()); });
  countRow->addWidget(count_);
  leftColumn->addWidget(countCard);

  // Right: the three sections in a scroll area.
  auto* rightBody = new QWidget;
  auto* rightColumn = new QVBoxLayout(rightBody);
  rightColumn->setContentsMargins(Insets::all(Spacing::xxl));
  rightColumn->setSpacing(Spacing::xxl);
  auto* dominant = new QWidget;
  auto* dominantColumn = new QVBoxLayout(dominant);
  dominantColumn->setContentsMargins(Insets::none);
  dominantColumn->setSpacing(Spacing::xl);
  noColors_ = pageText(dominant, core::theme::TextRole::bodyMedium, "muted");
  core::widgets::setPlainText(noColors_, page.t("image_tools.color_analysis.no_data", QString::fromUtf8("暂无数据")));
  bar_ = new ColorShareBar(dominant);
  chipHost_ = new QWidget(dominant);
  // The list puts its chips into this wrapping layout on chipHost_, which is also the parent given
  // to each new chip in setResult.
  chips_ = std::make_unique<core::widgets::KeyedRowList<QPushButton>>(new core::widgets::WrapLayout(chipHost_, 8, 8));
  dominantColumn->addWidget(noColors_);
  dominantColumn->addWidget(bar_);
  dominantColumn->addWidget(chipHost_);
  rightColumn->addWidget(section(page.t("image_tools.color_analysis.dominant_colors", QString::fromUtf8("主色调")),
                                 QStringLiteral("palette"), dominant));
  auto* statsBody = new QWidget;
  auto* statsColumn = new QVBoxLayout(statsBody);
  statsColumn->setContentsMargins(Insets::none);
  statsColumn->setSpacing(Spacing::mdPlus);
  // The order of these rows fixes the positions in statValues_. setResult loops over that list and
  // indexes its own values array with it, so a row added here needs a value at the same place
  // there.
  const std::pair<const char*, const char*> statLabels[] = {
      {"image_tools.color_analysis.avg_brightness", "平均亮度"},
      {"image_tools.color_analysis.avg_saturation", "平均饱和度"},
      {"image_tools.color_analysis.colorfulness", "色彩丰富度"},
      {"image_tools.color_analysis.dominant_hue", "主色调"},
      {"image_tools.color_analysis.color_tendency", "色调倾向"},
  };
  for (const auto& [key, fallback] : statLabels) {
    auto* row = new QHBoxLayout();
    auto* label = pageText(statsBody, core::theme::TextRole::bodyMedium, "muted");
    core::widgets::setPlainText(label, page.t(key, QString::fromUtf8(fallback)));
    auto* value = pageText(statsBody, core::theme::TextRole::labelLarge);
    value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    value->setWordWrap(true);
    row->addWidget(label, 1);
    row->addWidget(value, 1);
    statsColumn->addLayout(row);
    statValues_.append(value);
  }
  statsSection_ = section(page.t("image_tools.color_analysis.color_stats", QString::fromUtf8("颜色统计")),
                          QStringLiteral("analytics"), statsBody);
  rightColumn->addWidget(statsSection_);
  auto* distBody = new QWidget;
  auto* distColumn = new QVBoxLayout(distBody);
  distColumn->setContentsMargins(Insets::none);
  distColumn->setSpacing(Spacing::lg);
  // Warm, cool, neutral: setResult fills distributionValues_ and tracks_ by these positions, with
  // ratios and colours in the same order and a fixed count of three.
  const std::pair<const char*, const char*> distLabels[] = {
      {"image_tools.color_analysis.warm_color", "暖色"},
      {"image_tools.color_analysis.cool_color", "冷色"},
      {"image_tools.color_analysis.neutral_color", "中性色"},
  };
  for (const auto& [key, fallback] : distLabels) {
    auto* row = new QHBoxLayout();
    row->setSpacing(Spacing::lg);
    auto* label = pageText(distBody, core::theme::TextRole::bodyMedium);
    core::widgets::setPlainText(label, page.t(key, QString::fromUtf8(fallback)));
    auto* track = new ColorDistributionTrack(distBody);
    auto* value = pageText(distBody, core::theme::TextRole::labelLarge);
    value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // A common minimum width keeps the three tracks equally long while their percentages differ in
    // length, such as one digit against two.
    value->setMinimumWidth(52);
    row->addWidget(label, 2);
    row->addWidget(track, 5);
    row->addWidget(value);
    distColumn->addLayout(row);
    distributionValues_.append(value);
    tracks_.append(track);
  }
  distributionSection_ = section(page.t("image_tools.color_analysis.color_distribution", QString::fromUtf8("色彩分布")),
                                 QStringLiteral("donut_small"), distBody);
  rightColumn->addWidget(distributionSection_);
  // Takes up the spare height so the sections stay at the top, also when the two statistics
  // sections are hidden.
  rightColumn->addStretch(1);
  auto* scroller = new QScrollArea;
  // Makes the body follow the viewport's width, so chips wrap and rows stretch with the panel.
  scroller->setWidgetResizable(true);
  scroller->setFrameShape(QFrame::NoFrame);
  scroller->setWidget(rightBody);

  auto* pair = new AdaptivePair(left, scroller, {.rowWidth = 900, .rowGap = 0, .columnGap = 0});
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(Insets::none);
  column->addWidget(pair);
}

// Wraps a body in a titled card and takes it over as a child. The card itself has no parent on
// return; the caller has to add it to a layout, as the constructor does. The icon name becomes
// part of the object name, so sections need different icons to be told apart.
QWidget* ColorAnalysisResultPanel::section(const QString& title, const QString& icon, QWidget* body) {
  auto* card = new QFrame;
  card->setObjectName(QStringLiteral("color_analysis_section_") + icon);
  stylePageCard(card, 14);
  auto* column = new QVBoxLayout(card);
  column->setContentsMargins(Spacing::xl, Spacing::lg, Spacing::xl, Spacing::xl);
  column->setSpacing(Spacing::mdPlus);
  auto* header = new QHBoxLayout();
  header->addWidget(pageIcon(card, icon, 20, [](const core::theme::ThemeData& t) { return toQColor(t.scheme.primary); }));
  auto* heading = pageText(card, core::theme::TextRole::titleSmall);
  core::widgets::setPlainText(heading, title);
  header->addWidget(heading, 1);
  column->addLayout(header);
  column->addWidget(pageDivider(card));
  body->setParent(card);
  column->addWidget(body);
  return card;
}

// Replaces everything shown with a new result and can be called repeatedly. No colours swaps the
// bar for the "no data" text; no stats hides both statistics sections, whose labels then keep
// their former texts.
void ColorAnalysisResultPanel::setResult(const QString& imagePath, const QList<ColorInfo>& colors,
                                         const std::optional<ColorStats>& stats, int colorCount) {
  image_->setPath(imagePath);
  core::widgets::setPlainText(name_, QFileInfo(imagePath).fileName());
  const int index = count_->findData(colorCount);
  // With a count of 8 the item at index 2 is selected; a count that is not offered, such as 7,
  // gives -1 and leaves the selection alone.
  if (index >= 0) count_->setCurrentIndex(index);
  noColors_->setVisible(colors.isEmpty());
  bar_->setVisible(!colors.isEmpty());
  bar_->setColors(colors);
  // The three callbacks give a colour's key, make a chip for a new key and refresh a chip's
  // content. The maker sets neither text nor colour; both are left to showColorChip, which also
  // updates the share on a chip that stays.
  chips_->sync(
      colors, [](const ColorInfo& info) { return colorAnalysisHex(info.color); },
      [this](const ColorInfo& info) {
        auto* chip = pageButton(chipHost_, QStringLiteral("color_analysis_chip_") + colorAnalysisHex(info.color).mid(1),
                                "outlined");
        // Matches the swatch's logical size; a smaller icon size would scale the picture down and
        // blur its border.
        chip->setIconSize(QSize(32, 32));
        chip->setMinimumHeight(52);
        // The guard turns null when the chip is deleted, so a callback that runs later does
        // nothing instead of touching a dead button.
        QPointer<QPushButton> guard(chip);
        connect(chip, &QPushButton::clicked, this, [this, guard] {
          // The colour is read at click time from the property, so what is copied is what the
          // swatch shows.
          if (guard) page_.copyColor(guard->property("chipColor").value<QColor>());
        });
        // The swatch's border comes from the theme, and showColorChip skips drawing while the
        // colour is unchanged, so a theme change needs its own redraw.
        core::theme::onThemeChange(chip, [guard] {
          if (guard) drawChipSwatch(*guard);
        });
        return chip;
      },
      [](QPushButton& chip, const ColorInfo& info) { showColorChip(chip, info); });
  statsSection_->setVisible(stats.has_value());
  distributionSection_->setVisible(stats.has_value());
  if (stats) {
    // Same order as statLabels in the constructor. Colourfulness is shown as a plain number with
    // one decimal, so 42.37 reads 42.4.
    const QString values[] = {colorAnalysisPercent(stats->avgBrightness), colorAnalysisPercent(stats->avgSaturation),
                              QString::number(stats->colorfulness, 'f', 1), page_.translateHue(stats->dominantHue),
                              page_.translateTone(stats->colorTendency)};
    for (int i = 0; i < statValues_.size(); ++i) core::widgets::setPlainText(statValues_[i], values[i]);
    const auto& status = ThemeContextX::statusVisual(this);
    const double ratios[] = {stats->warmRatio, stats->coolRatio, stats->neutralRatio};
    const QColor colorsOf[] = {toQColor(status.warning), toQColor(status.info), toQColor(status.neutral)};
    for (int i = 0; i < 3; ++i) {
      core::widgets::setPlainText(distributionValues_[i], colorAnalysisPercent(ratios[i]));
      tracks_[i]->setShare(ratios[i], colorsOf[i]);
    }
  }
}

// Defined here because the header only declares KeyedRowList; deleting chips_ needs the complete
// type, which this file includes.
ColorAnalysisResultPanel::~ColorAnalysisResultPanel() = default;

// Returns the chips in list order. They still belong to the panel, and a later setResult may drop
// some, so fetch the list anew after each result.
QList<QPushButton*> ColorAnalysisResultPanel::colorChips() const {
  QList<QPushButton*> out;
  for (qsizetype i = 0; i < chips_->count(); ++i) out.append(chips_->at(i));
  return out;
}

// Reads the texts back from the labels, top to bottom, so it reports what was last set even while
// the section is hidden.
QStringList ColorAnalysisResultPanel::statValues() const {
  QStringList out;
  for (auto* v : statValues_) out.append(v->text());
  return out;
}

// Gives the formatted percentages in the order warm, cool, neutral; the raw ratios are available
// from the tracks' share().
QStringList ColorAnalysisResultPanel::distributionValues() const {
  QStringList out;
  for (auto* v : distributionValues_) out.append(v->text());
  return out;
}

}  // namespace features::image_tools
