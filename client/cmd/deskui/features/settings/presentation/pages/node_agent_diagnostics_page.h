#pragma once

// Troubleshooting the local node agent: its health snapshot as a status card with guidance when it
// is not healthy, a diagnostic code to copy, the places where the usual causes are fixed, a button
// to check again, and the export of a diagnostic bundle.

#include "features/settings/domain/node_agent_diagnostics.h"
#include "features/settings/presentation/settings_text.h"
#include "features/settings/presentation/widgets/settings_page_frame.h"

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace features::settings {

class BusySpinner;
class DiagnosticActionHub;
class DiagnosticSnapshotCard;
class SettingsSwitchRow;

// A label over two fifths of the width and the selectable value over three fifths.
[[nodiscard]] QWidget* makeDiagnosticRow(const QString& label, const QString& value, const QString& valueKey,
                                         QWidget* parent);

// Asks where to save: a path, or none when cancelled. Tests give their own.
using BundleSaveDialog =
    std::function<QCoro::Task<std::optional<QString>>(QWidget* parent, QString title, QString suggestedName, QString filter)>;
[[nodiscard]] BundleSaveDialog systemBundleSaveDialog();
// The bundle's path for what the save dialog answered: ".zip" added when missing, and then, as
// the dialog asked about replacing only the name it showed, a free name beside an existing file.
[[nodiscard]] QString diagnosticBundleSavePath(const QString& chosen);

// The export card at the bottom of the diagnostics page.
class DiagnosticBundleCard final : public core::state::ConsumerWidget {
  Q_OBJECT

 public:
  explicit DiagnosticBundleCard(BundleSaveDialog saveDialog = systemBundleSaveDialog(), QWidget* parent = nullptr);

  // Generates with the two switches as they are now, asks where to save, writes and checks the file.
  QCoro::Task<> exportBundle();
  [[nodiscard]] bool isExporting() const { return exporting_; }

 protected:
  void updateView() override;

 private:
  BundleSaveDialog saveDialog_;
  QLabel* title_ = nullptr;
  QLabel* description_ = nullptr;
  SettingsSwitchRow* knowledge_ = nullptr;
  SettingsSwitchRow* tasks_ = nullptr;
  QPushButton* export_ = nullptr;
  BusySpinner* spinner_ = nullptr;
  bool includeKnowledge_ = true;
  bool includeTasks_ = true;
  bool exporting_ = false;
};

class NodeAgentDiagnosticsPage final : public SettingsPageFrame {
  Q_OBJECT

 public:
  explicit NodeAgentDiagnosticsPage(BundleSaveDialog saveDialog = systemBundleSaveDialog(), QWidget* parent = nullptr);

  // Puts the snapshot's diagnostic id on the clipboard; posts the copied notice while shown.
  void copyDiagnosticCode(const QString& code);

 protected:
  void updatePage() override;

 private:
  QLabel* description_ = nullptr;
  QVBoxLayout* checkArea_ = nullptr;
  // The parts the check area shows, one at a time (the snapshot with its actions together).
  QWidget* loading_ = nullptr;
  QLabel* loadingText_ = nullptr;
  QWidget* failure_ = nullptr;
  DiagnosticSnapshotCard* snapshot_ = nullptr;
  DiagnosticActionHub* hub_ = nullptr;
  QPushButton* runCheck_ = nullptr;
  DiagnosticBundleCard* bundle_ = nullptr;
};

}  // namespace features::settings
