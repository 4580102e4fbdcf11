#pragma once

// The field controls of the analysis configuration cards. Each shows a value it is given and
// reports what the user makes of it; none validates ranges (the descriptions state them), and
// none keeps state beyond what its control holds while the user edits.

#include <QComboBox>
#include <QLineEdit>
#include <QWidget>
#include <functional>
#include <optional>

#include "core/state/consumer.h"
#include "features/plugins/domain/analysis/analysis_runtime_config.h"
#include "features/plugins/domain/analysis_models.h"
#include "features/plugins/presentation/pages/settings/analysis/providers/analysis_records.h"

class QLabel;
class QToolButton;
class QVBoxLayout;

namespace features::plugin_manager {
class PluginSwitchRow;
}  // namespace features::plugin_manager

namespace features::plugin_manager::analysis {

// The label above, the control, the description under it.
class ConfigFieldFrame : public QWidget {
  Q_OBJECT

 public:
  ConfigFieldFrame(const QString& label, const QString& description, QWidget* parent, bool descriptionAbove = false);

 protected:
  void setControl(QWidget* control);
  [[nodiscard]] QVBoxLayout* column() const { return column_; }

 private:
  QVBoxLayout* column_ = nullptr;
  int controlIndex_ = 0;
};

// Reports the typed integer (0 for text that does not parse) on every edit; text whose number
// leaves the signed 32-bit range reports nothing.
class ConfigIntField final : public ConfigFieldFrame {
  Q_OBJECT

 public:
  ConfigIntField(const QString& label, int value, const QString& description, QWidget* parent = nullptr);
  [[nodiscard]] QLineEdit* edit() const { return edit_; }
  // Text that already reads as the value is left as typed.
  void setValue(int value);

 signals:
  void valueChanged(qint32 value);

 private:
  QLineEdit* edit_ = nullptr;
};

class ConfigDoubleField final : public ConfigFieldFrame {
  Q_OBJECT

 public:
  ConfigDoubleField(const QString& label, double value, const QString& description, QWidget* parent = nullptr);
  [[nodiscard]] QLineEdit* edit() const { return edit_; }
  void setValue(double value);

 signals:
  void valueChanged(double value);

 private:
  QLineEdit* edit_ = nullptr;
};

class ConfigBoolField final : public QWidget {
  Q_OBJECT

 public:
  ConfigBoolField(const QString& label, bool value, const QString& description, QWidget* parent = nullptr);
  [[nodiscard]] PluginSwitchRow* row() const { return row_; }
  // Reports nothing: the value is the working copy's already.
  void setValue(bool value);

 signals:
  void valueChanged(bool value);

 private:
  PluginSwitchRow* row_ = nullptr;
};

class ConfigChunkModeField final : public ConfigFieldFrame {
  Q_OBJECT

 public:
  // The value is the stored number, which may be one the client does not know.
  ConfigChunkModeField(const QString& label, int value, const QString& description, QWidget* parent = nullptr);
  [[nodiscard]] QComboBox* combo() const { return combo_; }
  void setValue(int value);

 signals:
  void valueChanged(features::plugin_manager::analysis::AnalysisChunkMode value);

 private:
  QComboBox* combo_ = nullptr;
};

// Shows "official" for a stored id it does not offer, without writing it back.
class ConfigMirrorDropdownField final : public ConfigFieldFrame {
  Q_OBJECT

 public:
  ConfigMirrorDropdownField(const QString& label, const QString& value, const QString& description,
                            QWidget* parent = nullptr);
  [[nodiscard]] QComboBox* combo() const { return combo_; }
  void setValue(const QString& mirror);

 signals:
  void valueChanged(const QString& mirror);

 private:
  QComboBox* combo_ = nullptr;
};

// The platform's folder picker, or a stand-in (tests); none when cancelled.
using ConfigFolderPicker = std::function<std::optional<QString>(QWidget* parent)>;
[[nodiscard]] ConfigFolderPicker nativeConfigFolderPicker();

// A read-only path with a folder button and, while the path is set, a clear button.
class ConfigDirectoryField final : public ConfigFieldFrame {
  Q_OBJECT

 public:
  ConfigDirectoryField(const QString& label, const QString& path, const QString& description,
                       ConfigFolderPicker picker, QWidget* parent = nullptr);
  [[nodiscard]] QLineEdit* edit() const { return edit_; }
  [[nodiscard]] QToolButton* clearButton() const { return clear_; }
  void pick();
  void setValue(const QString& path) { show(path); }

 signals:
  void valueChanged(const QString& path);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void show(const QString& path);
  ConfigFolderPicker picker_;
  QLineEdit* edit_ = nullptr;
  QToolButton* folder_ = nullptr;
  QToolButton* clear_ = nullptr;
};

// The language picker over the dictionary facade's languages: a spinner while they load, a
// free text field when they fail, else a drop-down ("自动检测 (auto)" first when offered).
class ConfigLanguageDropdownField final : public core::state::ConsumerWidget {
  Q_OBJECT

 public:
  ConfigLanguageDropdownField(const QString& label, const QString& code, const QString& description,
                              bool autoOffered, QWidget* parent = nullptr);
  [[nodiscard]] QComboBox* combo() const { return combo_; }
  [[nodiscard]] QLineEdit* freeText() const { return free_; }
  void setValue(const QString& code);

 signals:
  void valueChanged(const QString& code);

 protected:
  void updateView() override;

 private:
  QString label_;
  QString code_;
  QList<SupportedLanguage> languages_;
  bool autoOffered_;
  QVBoxLayout* slot_ = nullptr;
  QWidget* shown_ = nullptr;
  QComboBox* combo_ = nullptr;
  QLineEdit* free_ = nullptr;
  int shownKind_ = -1;
};

// The detection-model picker over the installed FastText models.
class ConfigFastTextModelDropdownField final : public core::state::ConsumerWidget {
  Q_OBJECT

 public:
  ConfigFastTextModelDropdownField(const QString& label, const QString& modelId, const QString& description,
                                   QWidget* parent = nullptr);
  [[nodiscard]] QComboBox* combo() const { return combo_; }
  void setValue(const QString& modelId);

 signals:
  void valueChanged(const QString& modelId);

 protected:
  void updateView() override;

 private:
  QString label_;
  QString modelId_;
  QList<FastTextModel> installed_;
  QVBoxLayout* slot_ = nullptr;
  QWidget* shown_ = nullptr;
  QComboBox* combo_ = nullptr;
};

}  // namespace features::plugin_manager::analysis
