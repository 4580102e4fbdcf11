#include "core/widgets/ai_core_lottie.h"

#include <QFile>

#include <rlottie.h>

#include <algorithm>
#include <cmath>

namespace core::widgets {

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
  if (!animation || animation->totalFrame() == 0) {
    return nullptr;
  }
  return std::shared_ptr<AiCoreLottie>(new AiCoreLottie(std::move(animation)));
}

std::shared_ptr<AiCoreLottie> AiCoreLottie::bundled() {
  static const std::shared_ptr<AiCoreLottie> instance = load(QString::fromLatin1(kAiCoreAnimationPath));
  return instance;
}

std::size_t AiCoreLottie::frameCount() const { return animation_->totalFrame(); }

QImage AiCoreLottie::render(double progress, QSize size) const {
  if (size.isEmpty()) {
    return {};
  }
  QImage image(size, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  const std::size_t last = animation_->totalFrame() - 1;
  const auto frame = static_cast<std::size_t>(std::lround(std::clamp(progress, 0.0, 1.0) * static_cast<double>(last)));
  rlottie::Surface surface(reinterpret_cast<std::uint32_t*>(image.bits()), static_cast<std::size_t>(size.width()),
                           static_cast<std::size_t>(size.height()), static_cast<std::size_t>(image.bytesPerLine()));
  animation_->renderSync(frame, surface);
  return image;
}

}  // namespace core::widgets
