# Files of the design system's shared widgets (dialogs, panels, cards, feedback, emblem).
set(DESKUI_DESIGN_WIDGET_SOURCES
  design_text.h
  elided_text.cpp elided_text.h
  responsive_dialog.cpp responsive_dialog.h
  app_dialog.cpp app_dialog.h
)
set(DESKUI_DESIGN_WIDGET_LIBS deskui_core_theme deskui_core_layout deskui_core_debug QCoro6::Core)
set(DESKUI_DESIGN_WIDGET_TESTS
  app_dialog_test.cpp
)

# Targets beside the widgets library: the gallery that renders every shared widget to PNG.
function(design_widgets_targets)
endfunction()
