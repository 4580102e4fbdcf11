#pragma once

// The parts every file tile of the conversion grids has, top to bottom: the thumbnail, the name
// and a second line (one line each, centred, cut with an ellipsis) and, when set, a note of up to
// two lines; over them a corner mark, the busy look and a round remove button. Each is made once and set in place, painted from the theme
// in effect (no style sheet per tile).

#include "features/tools/convert/presentation/widgets/convert_kit.h"

#include <QImage>

class QToolButton;

namespace core::widgets {
class ElidedText;
}

namespace features::convert_tools {

// A tile's picture once decoded; until then (or without one) an icon on a rounded tinted box.
class TileThumbnail final : public QLabel {
 public:
  struct Icon {
    QString name;
    Tone tone = Tone::muted;
    Tone box = Tone::surfaceHigh;
    double boxAlpha = 1;
    int size = 36;
    double radius = 8;
    bool operator==(const Icon&) const = default;
  };
  explicit TileThumbnail(QWidget* parent);
  void showIcon(const Icon& icon);
  void showImage(const QImage& image);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  Icon icon_;
  qint64 imageKey_ = 0;
};

class FileTileParts final {
 public:
  // The remove button sits in the top left corner or, with removeOnRight, the top right.
  FileTileParts(QWidget* tile, const QString& thumbnailName, const QString& removeName, bool removeOnRight);

  [[nodiscard]] TileThumbnail* thumbnail() const { return thumbnail_; }
  [[nodiscard]] QToolButton* remove() const { return remove_; }
  void setName(const QString& name);
  void setSecondLine(const QString& text, Tone tone);
  [[nodiscard]] QString secondLine() const;
  // Plain text under the second line (why a step failed); an empty text hides it.
  void setNote(const QString& text, Tone tone);
  [[nodiscard]] QString note() const;
  // An empty icon: no mark.
  void showMark(const QString& icon, Tone tone);
  // Dimmed with the scrim at 30 % and a small spinning ring in the middle.
  void showBusy(bool busy);
  // An empty text: no remove button. The text is its tooltip, and with the name its accessible name.
  void showRemove(const QString& text, const QString& name);
  // From the tile's resizeEvent.
  void place();

 private:
  QWidget* tile_;
  bool removeOnRight_;
  TileThumbnail* thumbnail_ = nullptr;
  core::widgets::ElidedText* name_ = nullptr;
  core::widgets::ElidedText* second_ = nullptr;
  Tone secondTone_ = Tone::muted;
  core::widgets::ElidedText* note_ = nullptr;
  Tone noteTone_ = Tone::error;
  QLabel* mark_ = nullptr;
  QWidget* busy_ = nullptr;
  QToolButton* remove_ = nullptr;
};

}  // namespace features::convert_tools
