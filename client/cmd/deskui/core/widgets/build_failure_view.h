#pragma once

// What shows where building a page failed: an error outline icon in the error colour, the
// "error.unexpected.title" text and, below it, "error.unexpected.restart", centred on a
// plain surface. The router shows it in the failed page's place only.

#include <exception>

class QWidget;

namespace core::widgets {

[[nodiscard]] QWidget* buildFailureView(QWidget* parent = nullptr);

// Logs "Tessel Widget 构建失败" with the error and returns the view: the router's
// buildFailureBuilder.
[[nodiscard]] QWidget* buildFailurePage(std::exception_ptr error);

}  // namespace core::widgets
