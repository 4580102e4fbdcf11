#pragma once

// The environment pages of the router: the tab page with every area, and one page per area
// (operating system, CPU, memory, disk, GPU, software). Each shows its state holder's value:
// a skeleton while it loads, the error view if it failed, its content otherwise; none of them
// changes anything on the machine except the software page, through its installation flow.

#include "core/state/async_value.h"
#include "core/state/consumer.h"
#include "features/environment/domain/environment_models.h"

#include <QWidget>

#include <functional>
#include <memory>

class QLabel;

namespace features::environment {

class EnvironmentPage final : public QWidget {
  Q_OBJECT
 public:
  explicit EnvironmentPage(QWidget* parent = nullptr);
};

// Shows its state holder's value in one of three pages, each made once and then updated: the
// loading skeleton, the error view with retry, and the content (once per loop turn).
class EnvironmentAreaPage : public core::state::ConsumerWidget {
 public:
  explicit EnvironmentAreaPage(const char* objectName, QWidget* parent = nullptr);
  // The page in sight: the skeleton, the error view or the content.
  [[nodiscard]] QWidget* content() const { return shown_; }

 protected:
  void updateView() final;
  // Shows the watched state with the table in effect (through showState() of area_page_frame.h).
  virtual void showArea(const EnvironmentTexts& texts) = 0;

  template <class Model, class Provider, class Build, class Show>
  void showState(const core::state::AsyncValue<Model>& value, const Provider& provider, const EnvironmentTexts& texts,
                 Build build, Show show, int skeletonRows = 3);

 private:
  void setRefresh(std::function<void()> refresh) { refresh_ = std::move(refresh); }
  void showSkeleton(int rows);
  void showFailure(const EnvironmentTexts& texts, const QString& message);
  void showPage(QWidget* page);

  std::function<void()> refresh_;
  QWidget* skeleton_ = nullptr;
  QWidget* failure_ = nullptr;
  QWidget* data_ = nullptr;
  QWidget* shown_ = nullptr;
};

class OsEnvPage final : public EnvironmentAreaPage {
  Q_OBJECT
 public:
  explicit OsEnvPage(QWidget* parent = nullptr);
  ~OsEnvPage() override;

 protected:
  void showArea(const EnvironmentTexts& texts) override;

 private:
  struct Parts;  // the content's widgets, made once
  std::unique_ptr<Parts> parts_;
};

class CpuEnvPage final : public EnvironmentAreaPage {
  Q_OBJECT
 public:
  explicit CpuEnvPage(QWidget* parent = nullptr);
  ~CpuEnvPage() override;

 protected:
  void showArea(const EnvironmentTexts& texts) override;

 private:
  struct Parts;  // the content's widgets, made once
  std::unique_ptr<Parts> parts_;
};

class MemoryEnvPage final : public EnvironmentAreaPage {
  Q_OBJECT
 public:
  explicit MemoryEnvPage(QWidget* parent = nullptr);
  ~MemoryEnvPage() override;

 protected:
  void showArea(const EnvironmentTexts& texts) override;

 private:
  struct Parts;  // the content's widgets, made once
  std::unique_ptr<Parts> parts_;
};

class DiskEnvPage final : public EnvironmentAreaPage {
  Q_OBJECT
 public:
  explicit DiskEnvPage(QWidget* parent = nullptr);
  ~DiskEnvPage() override;

 protected:
  void showArea(const EnvironmentTexts& texts) override;

 private:
  struct Parts;  // the content's widgets, made once
  std::unique_ptr<Parts> parts_;
};

class GpuEnvPage final : public EnvironmentAreaPage {
  Q_OBJECT
 public:
  explicit GpuEnvPage(QWidget* parent = nullptr);
  ~GpuEnvPage() override;

 protected:
  void showArea(const EnvironmentTexts& texts) override;

 private:
  struct Parts;  // the content's widgets, made once
  std::unique_ptr<Parts> parts_;
};

class SoftwareEnvPage final : public EnvironmentAreaPage {
  Q_OBJECT
 public:
  explicit SoftwareEnvPage(QWidget* parent = nullptr);
  ~SoftwareEnvPage() override;

 protected:
  void showArea(const EnvironmentTexts& texts) override;

 private:
  struct Parts;  // the content's widgets, made once
  std::unique_ptr<Parts> parts_;
};

}  // namespace features::environment
