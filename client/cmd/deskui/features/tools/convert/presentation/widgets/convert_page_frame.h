#pragma once

// The frame of every conversion page: the tool page frame (back, title, actions, the body, an
// optional bottom bar), the text table in force, app feedback, the pickers, the services and a
// lifetime for continuations; and the body that places a settings pane beside the main column
// when the width allows a tool side panel, else below it in one scrolling column.

#include "core/async/lifetime.h"
#include "core/feedback/app_feedback.h"
#include "core/file/local_failure.h"
#include "core/i18n/i18n_service.h"
#include "core/state/consumer.h"
#include "features/tools/convert/data/services/convert_services.h"
#include "features/tools/convert/presentation/widgets/convert_file_dialogs.h"
#include "features/tools/convert/presentation/widgets/convert_kit.h"

#include <exception>
#include <functional>
#include <memory>
#include <optional>

class QBoxLayout;
class QHBoxLayout;
class QScrollArea;
class QToolButton;
class QVBoxLayout;

namespace core::services {
class NodeAgentReturnWatch;
}
namespace core::widgets {
class ToolPageFrame;
}

namespace features::convert_tools {

class ConvertPageFrame : public core::state::ConsumerWidget {
  Q_OBJECT

 public:
  ConvertPageFrame(const QString& objectPrefix, ConvertServices services, QWidget* parent);
  ~ConvertPageFrame() override;

  [[nodiscard]] const ConvertServices& services() const { return services_; }
  [[nodiscard]] QLabel* titleLabel() const { return title_; }

 signals:
  void backRequested();

 protected:
  [[nodiscard]] QVBoxLayout* body() const { return body_; }
  [[nodiscard]] QHBoxLayout* appBarActions() const { return actions_; }
  // Without a bottom bar until one is set.
  void setBottomBar(QWidget* bar);
  void setTitle(const QString& title);
  void setBackEnabled(bool enabled);

  [[nodiscard]] QString t(const char* key, const QString& fallback, const core::i18n::I18nArgs& args = {}) const;
  [[nodiscard]] core::feedback::AppFeedbackNotifier* feedback() const;
  [[nodiscard]] std::shared_ptr<ConvertFileDialogs> dialogs() const;
  [[nodiscard]] core::async::LifetimeToken alive() const { return lifetime_.token(); }
  // A message of the local services, in the reader's language when the table knows it.
  [[nodiscard]] QString serviceMessage(const QString& message) const;
  // What a caught failure tells the reader: a local cause or a picture's own fault in plain words,
  // else its public message.
  [[nodiscard]] QString caughtFailureText(const std::exception_ptr& error) const;
  // The plain words of a local cause that keeps an output from being written.
  [[nodiscard]] QString localFailureText(const core::file::LocalFileError& error) const;
  // A failed result's text: its local cause or the picture's own fault in plain words, else its
  // message as the local services word it, else the fallback.
  [[nodiscard]] QString resultFailureText(const std::optional<QString>& message, const std::exception_ptr& cause,
                                          const QString& fallback) const;
  // The next-step line of a local failure, in the reader's language ("" for none).
  [[nodiscard]] QString nextStepLine(core::feedback::LocalNextStep step) const;
  // Local for a cause on this machine and for a picture's own fault.
  [[nodiscard]] static core::feedback::AppFeedbackFailureOrigin failureOrigin(const std::exception_ptr& cause);

  // After a run that the node agent's loss cut short: once the node agent is back, says the run was
  // interrupted and offers `rerun` (run only while the page exists).
  void offerRunAgainWhenBack(std::function<void()> rerun);

  virtual void render() = 0;
  void updateView() final;
  void showEvent(QShowEvent* event) override;

 private:
  void goBack();

  ConvertServices services_;
  core::widgets::ToolPageFrame* frame_ = nullptr;
  QToolButton* back_ = nullptr;
  QLabel* title_ = nullptr;
  QHBoxLayout* actions_ = nullptr;
  QVBoxLayout* body_ = nullptr;
  std::optional<core::i18n::I18nService> table_;
  std::unique_ptr<core::services::NodeAgentReturnWatch> returnWatch_;
  core::async::Lifetime lifetime_;
  bool shownOnce_ = false;
};

// The main column and the settings pane, side by side from the tool side panel's width on (the
// pane as wide as the side-panel rule gives), else the pane under the column; one scroll area.
class ConvertSplitBody final : public QWidget {
  Q_OBJECT

 public:
  struct Options {
    double panelFactor = 0.3;
    double panelMin = 300;
    double panelMax = 380;
    int padding = 24;
  };
  ConvertSplitBody(QWidget* main, QWidget* pane, Options options, QWidget* parent = nullptr);
  [[nodiscard]] bool sideBySide() const { return sideBySide_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void arrange(double width);

  QWidget* main_;
  CtBox* pane_;
  Options options_;
  QBoxLayout* flow_ = nullptr;
  bool sideBySide_ = false;
};

}  // namespace features::convert_tools
