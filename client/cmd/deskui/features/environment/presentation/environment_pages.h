#pragma once

// The environment pages of the router: the tab page with every area, and one page per area
// (operating system, CPU, memory, disk, GPU, software). Each shows its state holder's value:
// a skeleton while it loads, the error view if it failed, its content otherwise; none of them
// changes anything on the machine except the software page, through its installation flow.

#include "core/state/consumer.h"
#include "features/environment/domain/environment_models.h"

#include <QWidget>

namespace features::environment {

class EnvironmentPage final : public QWidget {
  Q_OBJECT
 public:
  explicit EnvironmentPage(QWidget* parent = nullptr);
};

// Rebuilds its content whenever what it watched changed (once per loop turn).
class EnvironmentAreaPage : public core::state::ConsumerWidget {
 public:
  explicit EnvironmentAreaPage(const char* objectName, QWidget* parent = nullptr);
  [[nodiscard]] QWidget* content() const { return content_; }

 protected:
  void updateView() final;
  // The content for the watched state, with the table in effect.
  virtual QWidget* buildContent(const EnvironmentTexts& texts) = 0;

 private:
  QWidget* content_ = nullptr;
};

class OsEnvPage final : public EnvironmentAreaPage {
  Q_OBJECT
 public:
  explicit OsEnvPage(QWidget* parent = nullptr);

 protected:
  QWidget* buildContent(const EnvironmentTexts& texts) override;
};

class CpuEnvPage final : public EnvironmentAreaPage {
  Q_OBJECT
 public:
  explicit CpuEnvPage(QWidget* parent = nullptr);

 protected:
  QWidget* buildContent(const EnvironmentTexts& texts) override;
};

class MemoryEnvPage final : public EnvironmentAreaPage {
  Q_OBJECT
 public:
  explicit MemoryEnvPage(QWidget* parent = nullptr);

 protected:
  QWidget* buildContent(const EnvironmentTexts& texts) override;
};

class DiskEnvPage final : public EnvironmentAreaPage {
  Q_OBJECT
 public:
  explicit DiskEnvPage(QWidget* parent = nullptr);

 protected:
  QWidget* buildContent(const EnvironmentTexts& texts) override;
};

class GpuEnvPage final : public EnvironmentAreaPage {
  Q_OBJECT
 public:
  explicit GpuEnvPage(QWidget* parent = nullptr);

 protected:
  QWidget* buildContent(const EnvironmentTexts& texts) override;
};

class SoftwareEnvPage final : public EnvironmentAreaPage {
  Q_OBJECT
 public:
  explicit SoftwareEnvPage(QWidget* parent = nullptr);

 protected:
  QWidget* buildContent(const EnvironmentTexts& texts) override;
};

}  // namespace features::environment
