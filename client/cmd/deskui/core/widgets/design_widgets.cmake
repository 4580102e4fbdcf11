# Files of the design system's shared widgets (dialogs, panels, cards, feedback, emblem).
set(DESKUI_DESIGN_WIDGET_SOURCES
  design_text.h
  tap_frame.cpp tap_frame.h
  elided_text.cpp elided_text.h
  dialog_action_button.cpp dialog_action_button.h
  responsive_dialog.cpp responsive_dialog.h dialog_session.cpp dialog_session.h page_flow.cpp page_flow.h
  dialog_body_scroll.cpp dialog_body_scroll.h
  popup_corners.cpp popup_corners.h
  build_failure_view.cpp build_failure_view.h
  app_dialog.cpp app_dialog.h
  dialog_support.cpp dialog_support.h
  dialog_safety.cpp dialog_safety.h
  plain_text.cpp plain_text.h
  outside_markdown.cpp outside_markdown.h outside_markdown_read.cpp
  outside_markdown_tree.cpp outside_markdown_tree.h
  outside_markdown_limits.cpp outside_markdown_limits.h
  outside_markdown_pieces.cpp outside_markdown_pieces.h
  wrap_layout.cpp wrap_layout.h
  adaptive_side_panel_layout.cpp adaptive_side_panel_layout.h
  tool_catalog.cpp tool_catalog.h
  app_snack_bar.cpp app_snack_bar.h
  app_snack_bar_host.cpp app_snack_bar_host.h
  empty_state.cpp empty_state.h
  feature_guide_card.cpp feature_guide_card.h
  shimmer_loading.cpp shimmer_loading.h
  desktop_focus_outline.cpp desktop_focus_outline.h
  context_menu_region.cpp context_menu_region.h
  ai_core_presentation.cpp ai_core_presentation.h
  ai_core_lottie.cpp ai_core_lottie.h
  ai_core_widget.cpp ai_core_widget.h
  async_value_shimmer.cpp async_value_shimmer.h
  app_text_field.cpp app_text_field.h
  progress_ring.cpp progress_ring.h
  page_parts.cpp page_parts.h
  settings_page_parts.cpp settings_page_parts.h
  dialog_parts.cpp dialog_parts.h
  wheel_guard.cpp wheel_guard.h
  tool_page_frame.cpp tool_page_frame.h
)
set(DESKUI_DESIGN_WIDGET_LIBS deskui_core_log deskui_core_feedback deskui_core_async deskui_core_i18n deskui_core_theme deskui_core_layout deskui_core_debug deskui_core_state QCoro6::Core)
set(DESKUI_DESIGN_WIDGET_TESTS
  app_dialog_test.cpp
  dialog_safety_test.cpp
  responsive_dialog_test.cpp
  plain_text_test.cpp
  outside_markdown_test.cpp
  outside_markdown_tree_test.cpp
  outside_markdown_limits_test.cpp
  outside_markdown_pieces_test.cpp
  design_widgets_test.cpp
  app_snack_bar_host_test.cpp
  ai_core_presentation_test.cpp
  ai_core_lottie_test.cpp
  async_value_shimmer_test.cpp
  tool_page_frame_test.cpp
  wheel_guard_test.cpp
)

# Targets beside the widgets library: the gallery that renders every shared widget to PNG.
function(design_widgets_targets)
  deskui_test(deskui_core_widgets_gallery_test
    SOURCES design_gallery_test.cpp
    LIBS deskui_core_widgets)
  target_compile_definitions(deskui_core_widgets_gallery_test PRIVATE
    DESKUI_GALLERY_DIR="${CMAKE_BINARY_DIR}/design_gallery")
endfunction()
