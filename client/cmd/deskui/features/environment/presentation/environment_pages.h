#pragma once

// The environment pages of the router: the overview with every area, and one page per area.
// They introduce what the area will show and hold the design system's empty state until the
// detailed views arrive.

#include <QWidget>

namespace features::environment {

class EnvironmentPage final : public QWidget {
  Q_OBJECT
 public:
  explicit EnvironmentPage(QWidget* parent = nullptr);
};

class OsEnvPage final : public QWidget {
  Q_OBJECT
 public:
  explicit OsEnvPage(QWidget* parent = nullptr);
};

class CpuEnvPage final : public QWidget {
  Q_OBJECT
 public:
  explicit CpuEnvPage(QWidget* parent = nullptr);
};

class MemoryEnvPage final : public QWidget {
  Q_OBJECT
 public:
  explicit MemoryEnvPage(QWidget* parent = nullptr);
};

class DiskEnvPage final : public QWidget {
  Q_OBJECT
 public:
  explicit DiskEnvPage(QWidget* parent = nullptr);
};

class GpuEnvPage final : public QWidget {
  Q_OBJECT
 public:
  explicit GpuEnvPage(QWidget* parent = nullptr);
};

}  // namespace features::environment
