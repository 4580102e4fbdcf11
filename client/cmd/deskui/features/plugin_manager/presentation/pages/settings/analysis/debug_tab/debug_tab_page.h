#pragma once

// The "Debug" tab of the analysis plugin: the tokenising, chunk splitting, entity extraction and
// language detection tools. Until those tools exist the tab says what it will hold.

#include <QWidget>

namespace features::plugin_manager::analysis {

class DebugTab final : public QWidget {
  Q_OBJECT

 public:
  explicit DebugTab(QWidget* parent = nullptr);
};

}  // namespace features::plugin_manager::analysis
