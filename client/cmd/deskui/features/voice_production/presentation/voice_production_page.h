#pragma once

#include <QWidget>

namespace features::voice_production {

// The voice production page; until the area is built it shows what the area will do.
class VoiceProductionPage final : public QWidget {
  Q_OBJECT

 public:
  explicit VoiceProductionPage(QWidget* parent = nullptr);
};

}  // namespace features::voice_production
