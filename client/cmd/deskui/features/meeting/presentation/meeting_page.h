#pragma once

#include <QWidget>

namespace features::meeting {

// The meeting transcription page; until the area is built it shows what the area will do.
class MeetingPage final : public QWidget {
  Q_OBJECT

 public:
  explicit MeetingPage(QWidget* parent = nullptr);
};

}  // namespace features::meeting
