/*
 * Draws frames of a Lottie animation with rlottie while overriding the opacity and colour of named
 * layers. aiCoreLayerValuesOf turns a state, an intensity and a progress into layer values, and
 * aiCoreKeyPaths says which layer reads which value. Loading binds one callback per driven
 * property, and these read values_ while rlottie draws, so render stores the new values there
 * before it starts. Render also keeps the last image and frame, so calls on one object, the shared
 * bundled one included, must not overlap.
 */
#include "core/widgets/ai_core_lottie.h"

#include <QFile>

#include <rlottie.h>

#include <algorithm>
#include <cmath>

namespace core::widgets {

namespace {

using Property = AiCoreKeyPath::Property;

// The cloud points and traffic glow are drawn in this colour.
constexpr core::theme::Argb kCloudSignalColor = 0xFFBDEFFF;

// Builds a layer name as the animation spells it: "signal left" and 3 give "signal left 3".
QString numbered(const char* name, int k) { return QStringLiteral("%1 %2").arg(QLatin1String(name)).arg(k); }

// Alpha is dropped, since rlottie takes opacity as a separate property. Channels are scaled to
// 0..1: 0xFFBDEFFF becomes about 0.74, 0.94, 1.0.
rlottie::Color colorOf(core::theme::Argb argb) {
  return rlottie::Color(((argb >> 16) & 0xFF) / 255.0F, ((argb >> 8) & 0xFF) / 255.0F, (argb & 0xFF) / 255.0F);
}

}  // namespace

AiCoreLayerValues aiCoreLayerValuesOf(AiCoreState state, double intensity, double progress) {
  AiCoreLayerValues values;
  // Dots are numbered from 1, as in the layer names, while the arrays start at 0.
  for (int k = 1; k <= 4; ++k) {
    values.left[k - 1] = aiCoreLeftDotOpacity(state, k, progress);
    values.right[k - 1] = aiCoreRightDotOpacity(state, k, progress);
  }
  for (int k = 1; k <= 8; ++k) {
    values.bottom[k - 1] = aiCoreBottomDotOpacity(state, k, intensity);
  }
  values.heatOpacity = aiCoreHeatGlowOpacity(intensity);
  values.heatColor = aiCoreHeatColor(intensity);
  return values;
}

const std::vector<AiCoreKeyPath>& aiCoreKeyPaths() {
  static const std::vector<AiCoreKeyPath> paths = [] {
    std::vector<AiCoreKeyPath> out;
    // Each entry fills just one of the two readers and leaves the other empty; bindLayers picks
    // the one to call by the property, so the two must agree.
    const auto opacity = [&out](QStringList names, std::function<int(const AiCoreLayerValues&)> read) {
      out.push_back({std::move(names), Property::opacity, std::move(read), {}});
    };
    const auto color = [&out](QStringList names, Property property,
                              std::function<core::theme::Argb(const AiCoreLayerValues&)> read) {
      out.push_back({std::move(names), property, {}, std::move(read)});
    };
    const auto hidden = [](const AiCoreLayerValues&) { return 0; };
    const auto cloudColor = [](const AiCoreLayerValues&) { return kCloudSignalColor; };
    const QString point = QStringLiteral("signal point");
    for (int k = 1; k <= 4; ++k) {
      // k is captured by value because the reader outlives the loop.
      opacity({numbered("signal left", k), point}, [k](const AiCoreLayerValues& v) { return v.left[k - 1]; });
    }
    for (int k = 1; k <= 4; ++k) {
      opacity({numbered("signal right", k), point}, [k](const AiCoreLayerValues& v) { return v.right[k - 1]; });
    }
    for (int k = 1; k <= 8; ++k) {
      opacity({numbered("signal bottom", k), point}, [k](const AiCoreLayerValues& v) { return v.bottom[k - 1]; });
    }
    // The cloud's points and traffic glow stay hidden, in the signal colour.
    for (const char* way : {"cloud upload", "cloud download"}) {
      for (int k = 1; k <= 8; ++k) {
        opacity({numbered(way, k), QStringLiteral("cloud signal point")}, hidden);
        color({numbered(way, k), QStringLiteral("cloud signal point"), QStringLiteral("cloud signal core"),
               QStringLiteral("cloud signal fill")},
              Property::fillColor, cloudColor);
      }
    }
    opacity({QStringLiteral("cloud traffic glow"), QStringLiteral("traffic glow")}, hidden);
    for (const char* part : {"traffic outer", "traffic edge"}) {
      color({QStringLiteral("cloud traffic glow"), QStringLiteral("traffic glow"), QLatin1String(part),
             QStringLiteral("traffic stroke")},
            Property::strokeColor, cloudColor);
    }
    opacity({QStringLiteral("chip heat glow"), QStringLiteral("heat glow")},
            [](const AiCoreLayerValues& v) { return v.heatOpacity; });
    for (const char* part : {"heat outer", "heat middle", "heat edge"}) {
      color({QStringLiteral("chip heat glow"), QStringLiteral("heat glow"), QLatin1String(part),
             QStringLiteral("heat stroke")},
            Property::strokeColor, [](const AiCoreLayerValues& v) { return v.heatColor; });
    }
    return out;
  }();
  return paths;
}

AiCoreLottie::AiCoreLottie(std::unique_ptr<rlottie::Animation> animation) : animation_(std::move(animation)) {}

AiCoreLottie::~AiCoreLottie() = default;

std::shared_ptr<AiCoreLottie> AiCoreLottie::load(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    return nullptr;
  }
  const QByteArray data = file.readAll();
  // An empty cache key keeps rlottie from caching by a key we do not control.
  auto animation = rlottie::Animation::loadFromData(std::string(data.constData(), data.size()), std::string(), std::string(), false);
  // An animation without frames is refused here because render computes total - 1 on an unsigned
  // count, which would wrap around at zero.
  if (!animation || animation->totalFrame() == 0) {
    return nullptr;
  }
  std::shared_ptr<AiCoreLottie> lottie(new AiCoreLottie(std::move(animation)));
  lottie->bindLayers();
  return lottie;
}

// The callbacks capture this, so the object must stay at one address once bound; load creates it
// on the heap and binds it there.
void AiCoreLottie::bindLayers() {
  // Bound once: each callback reads the values of the frame being rendered.
  using rlottie::FrameInfo;
  for (const AiCoreKeyPath& path : aiCoreKeyPaths()) {
    // Names are joined into an rlottie key path such as "signal left 3.signal point". For opacity
    // the added ".**" reaches everything below that group at any depth, while the colour paths
    // already end at the fill or stroke itself.
    const std::string text = path.names.join(QLatin1Char('.')).toStdString();
    switch (path.property) {
      case Property::opacity: {
        // rlottie leaves out any opacity set on a group or layer at run time; the asset draws
        // each fill and stroke below a driven group at 100 %, so setting theirs is the same.
        const auto read = [this, read = path.opacity](const FrameInfo&) { return static_cast<float>(read(values_)); };
        animation_->setValue<rlottie::Property::FillOpacity>(text + ".**", read);
        animation_->setValue<rlottie::Property::StrokeOpacity>(text + ".**", read);
        break;
      }
      case Property::fillColor:
        animation_->setValue<rlottie::Property::FillColor>(
            text, [this, read = path.color](const FrameInfo&) { return colorOf(read(values_)); });
        break;
      case Property::strokeColor:
        animation_->setValue<rlottie::Property::StrokeColor>(
            text, [this, read = path.color](const FrameInfo&) { return colorOf(read(values_)); });
        break;
    }
  }
}

// Loaded on the first call and kept until the program ends. A failed load is kept too: later calls
// return the same null pointer without trying again, so callers must check it.
std::shared_ptr<AiCoreLottie> AiCoreLottie::bundled() {
  static const std::shared_ptr<AiCoreLottie> instance = load(QString::fromLatin1(kAiCoreAnimationPath));
  return instance;
}

std::size_t AiCoreLottie::frameCount() const { return animation_->totalFrame(); }

// For example, 120 frames at 60 per second give 2,000,000 microseconds.
std::chrono::microseconds AiCoreLottie::duration() const {
  // Frames over frame rate: rlottie's own duration() is one frame short.
  return std::chrono::microseconds(
      std::llround(static_cast<double>(animation_->totalFrame()) / animation_->frameRate() * 1e6));
}

QImage AiCoreLottie::render(double progress, QSize size, const AiCoreLayerValues& values) const {
  if (size.isEmpty()) {
    return {};
  }
  const std::size_t total = animation_->totalFrame();
  // A progress of 1.0 would land one past the end, hence the cap: with 120 frames, 0.5 gives frame
  // 60 and 1.0 gives 119.
  const auto frame = std::min(total - 1, static_cast<std::size_t>(std::clamp(progress, 0.0, 1.0) * static_cast<double>(total)));
  // lastFrame_ counts only once an image has been kept, so the null test comes first.
  const bool repeat = !last_.isNull() && frame == lastFrame_ && size == last_.size();
  if (repeat && values == values_) {
    return last_;  // repaints of a still frame cost nothing
  }
  // Must precede both renderSync calls, during which the callbacks read it.
  values_ = values;
  if (repeat) {
    // rlottie skips a frame it has just drawn at that size; one pixel at the same frame
    // makes it take the new layer values.
    std::uint32_t pixel = 0;
    rlottie::Surface tiny(&pixel, 1, 1, sizeof(pixel));
    animation_->renderSync(frame, tiny);
  }
  // Premultiplied ARGB32 is the pixel layout rlottie writes, so it can draw straight into the
  // image's memory. QImage leaves new pixels uninitialised, hence the fill.
  QImage image(size, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  rlottie::Surface surface(reinterpret_cast<std::uint32_t*>(image.bits()), static_cast<std::size_t>(size.width()),
                           static_cast<std::size_t>(size.height()), static_cast<std::size_t>(image.bytesPerLine()));
  animation_->renderSync(frame, surface);
  lastFrame_ = frame;
  // The kept and the returned image share their pixels; a caller that paints on its own gets a
  // separate copy through QImage's copy on write, so the kept one stays intact.
  last_ = image;
  return image;
}

}  // namespace core::widgets
