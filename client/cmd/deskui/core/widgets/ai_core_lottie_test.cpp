#include "core/widgets/ai_core_lottie.h"

#include "core/async/fake_clock.h"
#include "core/theme/app_style.h"
#include "core/theme/theme_manager.h"
#include "core/widgets/ai_core_widget.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QTemporaryFile>

#include <gtest/gtest.h>

namespace core::widgets {
namespace {

using Property = AiCoreKeyPath::Property;

// Every key path of the asset with the kind of its last element: "layer", "group", "fill",
// "stroke" or another shape type.
QHash<QString, QString> keyPathsOf(const QJsonDocument& document) {
  QHash<QString, QString> out;
  std::function<void(const QString&, const QJsonArray&)> walk = [&](const QString& prefix, const QJsonArray& items) {
    for (const QJsonValue& value : items) {
      const QJsonObject item = value.toObject();
      const QString name = item.value("nm").toString();
      if (name.isEmpty()) {
        continue;
      }
      const QString path = prefix + "." + name;
      const QString type = item.value("ty").toString();
      out.insert(path, type == "gr" ? "group" : type == "fl" ? "fill" : type == "st" ? "stroke" : type);
      if (type == "gr") {
        walk(path, item.value("it").toArray());
      }
    }
  };
  for (const QJsonValue& value : document.object().value("layers").toArray()) {
    const QJsonObject layer = value.toObject();
    out.insert(layer.value("nm").toString(), "layer");
    walk(layer.value("nm").toString(), layer.value("shapes").toArray());
  }
  return out;
}

QJsonDocument bundledAsset() {
  QFile file(QString::fromLatin1(kAiCoreAnimationPath));
  EXPECT_TRUE(file.open(QIODevice::ReadOnly));
  return QJsonDocument::fromJson(file.readAll());
}

TEST(AiCoreAnimation, TheAssetCarriesEveryLayerAndKeyPathTheEmblemDrives) {
  const QJsonDocument asset = bundledAsset();
  ASSERT_TRUE(asset.isObject());
  const QJsonObject root = asset.object();
  // 600 frames, so that the segment table's frames mean what it says.
  EXPECT_EQ(root.value("op").toDouble() - root.value("ip").toDouble(), 600);
  const QHash<QString, QString> paths = keyPathsOf(asset);
  // Cloud points 16 × 2, signal points 16, traffic 3, heat 4.
  ASSERT_EQ(aiCoreKeyPaths().size(), 55u);
  for (const AiCoreKeyPath& path : aiCoreKeyPaths()) {
    const QString text = path.names.join('.');
    ASSERT_TRUE(paths.contains(text)) << text.toStdString();
    const QString kind = paths.value(text);
    switch (path.property) {
      case Property::opacity: EXPECT_TRUE(kind == "group" || kind == "layer") << text.toStdString(); break;
      case Property::fillColor: EXPECT_EQ(kind, "fill") << text.toStdString(); break;
      case Property::strokeColor: EXPECT_EQ(kind, "stroke") << text.toStdString(); break;
    }
  }
  // Layer names are what the key paths match on, so none of the driven ones may repeat.
  QSet<QString> seen;
  for (const QJsonValue& layer : root.value("layers").toArray()) {
    const QString name = layer.toObject().value("nm").toString();
    if (name.startsWith("signal") || name.startsWith("cloud") || name.startsWith("chip")) {
      EXPECT_FALSE(seen.contains(name)) << name.toStdString();
      seen.insert(name);
    }
  }
}

TEST(AiCoreAnimation, LayerValuesReachTheDrawing) {
  const auto lottie = AiCoreLottie::bundled();
  ASSERT_NE(lottie, nullptr);
  EXPECT_EQ(lottie->frameCount(), 600u);
  EXPECT_EQ(lottie->duration(), std::chrono::seconds(20));
  const QSize size(512, 512);  // the asset's own canvas: pixels are asset coordinates
  AiCoreLayerValues dark;
  const QImage unlit = lottie->render(0, size, dark);
  // Signal point "signal left 1" sits at (118, 196), "signal bottom 8" at (347, 392).
  AiCoreLayerValues lit = dark;
  lit.left[0] = 100;
  lit.bottom[7] = 72;
  const QImage shown = lottie->render(0, size, lit);
  EXPECT_LT(qAlpha(unlit.pixel(118, 196)), 10);
  EXPECT_GT(qAlpha(shown.pixel(118, 196)), 240);
  // 72 % on the point, over its halo at 28 % of that.
  EXPECT_NEAR(qAlpha(shown.pixel(347, 392)), (1 - (1 - 0.72) * (1 - 0.72 * 0.28)) * 255, 6);
  EXPECT_LT(qAlpha(shown.pixel(118, 236)), 10);  // "signal left 2" stays dark

  // The heat glow's opacity and colour: its edge runs at x = 165 beside the die.
  AiCoreLayerValues cool = dark;
  cool.heatOpacity = 88;
  cool.heatColor = 0xFF625DFF;
  AiCoreLayerValues hot = cool;
  hot.heatColor = 0xFFE77AAB;
  const QRgb coolEdge = lottie->render(0, size, cool).pixel(165, 256);
  const QRgb hotEdge = lottie->render(0, size, hot).pixel(165, 256);
  EXPECT_LT(qAlpha(unlit.pixel(165, 256)), 10);
  EXPECT_GT(qAlpha(coolEdge), 150);
  EXPECT_GT(qBlue(coolEdge), qRed(coolEdge));
  EXPECT_GT(qRed(hotEdge), qBlue(hotEdge));
  EXPECT_TRUE(lottie->render(0.5, QSize(), lit).isNull());
}

TEST(AiCoreAnimation, LayerValuesOfAState) {
  // Intensity 1 while executing: all eight bottom points at 100, heat 88 in the last stop.
  const AiCoreLayerValues busy = aiCoreLayerValuesOf(AiCoreState::executing, 1.0, 0);
  EXPECT_EQ(busy.bottom, (std::array<int, 8>{100, 100, 100, 100, 100, 100, 100, 100}));
  EXPECT_EQ(busy.heatOpacity, 88);
  EXPECT_EQ(busy.heatColor, 0xFFE77AABu);
  // Idle at 0: three bottom points at 72, no heat, the first stop.
  const AiCoreLayerValues idle = aiCoreLayerValuesOf(AiCoreState::idle, 0, 0);
  EXPECT_EQ(idle.bottom, (std::array<int, 8>{72, 72, 72, 0, 0, 0, 0, 0}));
  EXPECT_EQ(idle.left, (std::array<int, 4>{72, 0, 0, 0}));
  EXPECT_EQ(idle.right, (std::array<int, 4>{0, 0, 72, 0}));
  EXPECT_EQ(idle.heatOpacity, 0);
  EXPECT_EQ(idle.heatColor, 0xFF625DFFu);
}

TEST(AiCoreAnimation, MissingOrBrokenAssetsGiveNothing) {
  EXPECT_EQ(AiCoreLottie::load(QStringLiteral(":/assets/animations/none.json")), nullptr);
  QTemporaryFile broken;
  ASSERT_TRUE(broken.open());
  broken.write("{\"v\": \"5.7.0\", \"layers\": [");
  broken.close();
  EXPECT_EQ(AiCoreLottie::load(broken.fileName()), nullptr);
}

class AiCoreWidgetTest : public ::testing::Test {
 protected:
  void TearDown() override {
    manager.setAnimationsDisabled(false);
    manager.setHighContrast(false);
  }
  core::async::FakeClock fake;
  core::async::ScopedClockOverride use{fake};
  core::theme::ThemeManager& manager = core::theme::ThemeManager::instance();
};

TEST_F(AiCoreWidgetTest, DrawsTheAssetOverTheBrandImageAndTheFallbackOnlyInHighContrast) {
  AiCoreWidget emblem(AiCoreState::thinking, 0.5, 96);
  EXPECT_EQ(emblem.fullDuration(), std::chrono::seconds(20));
  emblem.show();
  EXPECT_FALSE(emblem.drawsAnimationAsset());  // the first frame shows the brand alone
  fake.advance(core::async::Duration(1000));
  EXPECT_TRUE(emblem.drawsAnimationAsset());
  EXPECT_FALSE(emblem.drawsBrandFallback());
  EXPECT_TRUE(emblem.isAnimating());

  // Animations off: the asset's first frame, still.
  manager.setAnimationsDisabled(true);
  EXPECT_FALSE(emblem.isAnimating());
  EXPECT_TRUE(emblem.drawsAnimationAsset());
  EXPECT_EQ(emblem.progress(), 0);
  const QImage still = emblem.grab().toImage();
  fake.advance(core::async::Duration(2000));
  EXPECT_EQ(emblem.grab().toImage(), still);

  manager.setAnimationsDisabled(false);
  manager.setHighContrast(true);
  EXPECT_FALSE(emblem.isAnimating());
  EXPECT_FALSE(emblem.drawsAnimationAsset());
  EXPECT_TRUE(emblem.drawsBrandFallback());
  EXPECT_NE(emblem.grab().toImage(), still);

  AiCoreWidget vector(AiCoreState::idle, 0, 44, {}, nullptr, AiCoreBrandSource::vector);
  manager.setHighContrast(false);
  EXPECT_FALSE(vector.drawsBrandFallback());
  EXPECT_FALSE(vector.grab().isNull());
}

TEST_F(AiCoreWidgetTest, IntensityAndThemeChangesContinueFromTheCurrentFrame) {
  AiCoreWidget emblem(AiCoreState::executing, 0.65, 96);
  emblem.show();
  fake.advance(core::async::Duration(3000));
  const double before = emblem.progress();
  ASSERT_GT(before, 0.3);  // one loop takes about 7.76 s
  emblem.setIntensity(1.0);
  fake.advance(core::async::Duration(33));
  EXPECT_GT(emblem.progress(), before);
  EXPECT_LT(emblem.progress(), before + 0.02);
  const double afterIntensity = emblem.progress();
  core::theme::notifyThemeChanged(nullptr);
  fake.advance(core::async::Duration(33));
  EXPECT_GT(emblem.progress(), afterIntensity);
  EXPECT_LT(emblem.progress(), afterIntensity + 0.02);
  // The same state again continues too; a new one starts over.
  emblem.setState(AiCoreState::executing);
  fake.advance(core::async::Duration(0));
  EXPECT_GT(emblem.progress(), afterIntensity);
  emblem.setState(AiCoreState::thinking);
  fake.advance(core::async::Duration(0));
  EXPECT_LT(emblem.progress(), 0.01);
}

}  // namespace
}  // namespace core::widgets
