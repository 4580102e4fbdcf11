// The option controls of the hub's inline tools: what each reports for what the user types or taps.

#include "features/tools/video/presentation/pages/inline_tools/video_option_controls.h"
#include "testing/render_gallery.h"

#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QTest>

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace features::video_tools {
namespace {

// Matches the whole label and gives null when no button bears it. The tests click the result
// directly, so the label they pass must exist on the control.
QPushButton* chip(QWidget* control, const QString& text) {
  for (auto* button : control->findChildren<QPushButton*>()) {
    if (button->text() == text) return button;
  }
  return nullptr;
}

// Keys arrive one at a time, so a control may report partial values: "2.5" passes through "2" and
// "2.". That is why the tests mostly look at the last report.
void typeInto(QLineEdit* field, const QString& text) {
  field->clear();
  QTest::keyClicks(field, text);
}

TEST(VideoOptionControls, TextFieldsReportOnlyWhatPassesTheirCheck) {
  std::vector<double> times;
  TimePointOptions time(0.0, [&](double v) { times.push_back(v); });
  EXPECT_EQ(time.field()->text(), QStringLiteral("0.0"));
  typeInto(time.field(), QStringLiteral("ab"));
  typeInto(time.field(), QStringLiteral("-1"));
  // Both outcomes are allowed: no report at all, or one from "1" if the field refuses the minus
  // sign. A negative time must not get through.
  EXPECT_TRUE(times.empty() || times.back() >= 0);
  times.clear();
  typeInto(time.field(), QStringLiteral("2.5"));
  ASSERT_FALSE(times.empty());
  EXPECT_DOUBLE_EQ(times.back(), 2.5);
  chip(&time, QStringLiteral("5s"))->click();
  // The chip writes its value as "5", unlike the starting text "0.0", and reports it as well.
  EXPECT_EQ(time.field()->text(), QStringLiteral("5"));
  EXPECT_DOUBLE_EQ(times.back(), 5.0);

  std::vector<int> widths;
  ThumbnailOptions thumb(0.0, 320, 240, [](double) {}, [&](int w) { widths.push_back(w); }, [](int) {});
  typeInto(thumb.widthField(), QStringLiteral("0"));
  EXPECT_TRUE(widths.empty());
  typeInto(thumb.widthField(), QStringLiteral("1"));
  // Exactly one report means that emptying the field before typing was not reported as a width.
  EXPECT_EQ(widths, std::vector<int>{1});

  std::vector<std::pair<std::optional<int>, std::optional<int>>> sizes;
  ResolutionOptions resolution(1280, 720, [&](std::optional<int> w, std::optional<int> h) { sizes.push_back({w, h}); });
  resolution.widthField()->clear();
  QTest::keyClick(resolution.widthField(), Qt::Key_Backspace);  // an edit of an empty field
  typeInto(resolution.widthField(), QStringLiteral("x"));
  ASSERT_FALSE(sizes.empty());
  // A report carries both sides: the emptied width comes as nullopt while the untouched height
  // keeps 720.
  EXPECT_EQ(sizes.back(), (std::pair<std::optional<int>, std::optional<int>>{std::nullopt, 720}));
  chip(&resolution, QStringLiteral("720p"))->click();
  EXPECT_EQ(sizes.back(), (std::pair<std::optional<int>, std::optional<int>>{1280, 720}));
}

TEST(VideoOptionControls, PresetsAndSlidersReportAtOnce) {
  std::vector<int> video;
  std::vector<int> audio;
  BitrateOptions bitrate([&](int v) { video.push_back(v); }, [&](int a) { audio.push_back(a); });
  EXPECT_EQ(bitrate.videoField()->text(), QStringLiteral("2000"));
  EXPECT_EQ(bitrate.audioField()->text(), QStringLiteral("128"));
  // The last button found depends on the order in which the control adds its children, so a button
  // added after the video presets would change what is clicked below.
  const auto lossless = bitrate.findChildren<QPushButton*>();
  ASSERT_FALSE(lossless.isEmpty());
  lossless.back()->click();  // the last video preset: 25000
  EXPECT_EQ(video, std::vector<int>{25000});
  EXPECT_TRUE(audio.empty());
  EXPECT_EQ(bitrate.audioField()->text(), QStringLiteral("128"));

  std::vector<double> volumes;
  VolumeOptions volume(1.0, [&](double v) { volumes.push_back(v); });
  EXPECT_EQ(volume.badgeText(), QStringLiteral("1.0x (100%)"));
  // Setting the slider from code reports just as dragging would; its maximum maps to 3.0, shown as
  // 300%.
  volume.slider()->setValue(volume.slider()->maximum());
  ASSERT_FALSE(volumes.empty());
  EXPECT_DOUBLE_EQ(volumes.back(), 3.0);
  EXPECT_EQ(volume.badgeText(), QStringLiteral("3.0x (300%)"));

  std::vector<QString> formats;
  ExtractFramesOptions frames(1, QStringLiteral("png"), [](int) {}, [&](const QString& f) { formats.push_back(f); });
  frames.formatButton(QStringLiteral("jpg"))->click();
  frames.formatButton(QStringLiteral("jpg"))->click();
  // The second click on the chosen format reports nothing and must not uncheck it.
  EXPECT_EQ(formats, std::vector<QString>{QStringLiteral("jpg")});
  EXPECT_TRUE(frames.formatButton(QStringLiteral("jpg"))->isChecked());

  std::vector<int> rates;
  // A rate of 25 matches none of the segments, and none is checked in its place, not even the
  // nearby 24.
  FrameRateOptions none(25, [&](int fps) { rates.push_back(fps); });
  EXPECT_FALSE(none.segment(24)->isChecked() || none.segment(30)->isChecked() || none.segment(60)->isChecked());
  none.segment(60)->click();
  EXPECT_EQ(rates, std::vector<int>{60});
}

}  // namespace
}  // namespace features::video_tools
