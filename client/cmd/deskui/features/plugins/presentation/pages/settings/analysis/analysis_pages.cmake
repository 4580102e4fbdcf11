# The text analysis page: its channel's stubs, the Config and Instance tabs, the dictionaries.
set(PLUGIN_SETTINGS_ANALYSIS_DIR ${PLUGIN_SETTINGS_PAGES_DIR}/analysis)
set(PLUGIN_SETTINGS_ANALYSIS_DICT_DIR ${PLUGIN_SETTINGS_ANALYSIS_DIR}/dictionary_management_tab)
list(APPEND PLUGIN_SETTINGS_PAGES_SOURCES
  ${PLUGIN_SETTINGS_ANALYSIS_DIR}/providers/analysis_client_providers.cpp
  ${PLUGIN_SETTINGS_ANALYSIS_DIR}/providers/analysis_client_providers.h
  ${PLUGIN_SETTINGS_ANALYSIS_DIR}/providers/analysis_records.h
  ${PLUGIN_SETTINGS_ANALYSIS_DICT_DIR}/rule_form/analysis_rule_form.cpp
  ${PLUGIN_SETTINGS_ANALYSIS_DICT_DIR}/rule_form/analysis_rule_form.h
  ${PLUGIN_SETTINGS_ANALYSIS_DICT_DIR}/providers/client_helpers.cpp ${PLUGIN_SETTINGS_ANALYSIS_DICT_DIR}/providers/client_helpers.h
  ${PLUGIN_SETTINGS_ANALYSIS_DICT_DIR}/providers/query_providers.cpp ${PLUGIN_SETTINGS_ANALYSIS_DICT_DIR}/providers/query_providers.h
  ${PLUGIN_SETTINGS_ANALYSIS_DICT_DIR}/providers/dictionary_list_store.cpp
  ${PLUGIN_SETTINGS_ANALYSIS_DICT_DIR}/providers/dictionary_list_store.h
  ${PLUGIN_SETTINGS_ANALYSIS_DICT_DIR}/providers/dictionary_models.cpp
  ${PLUGIN_SETTINGS_ANALYSIS_DICT_DIR}/providers/dictionary_models.h
  ${PLUGIN_SETTINGS_ANALYSIS_DICT_DIR}/providers/dictionary_operation_notifier.cpp
  ${PLUGIN_SETTINGS_ANALYSIS_DICT_DIR}/providers/dictionary_operation_notifier.h
  ${PLUGIN_SETTINGS_ANALYSIS_DICT_DIR}/operations/dictionary_text_parsing.cpp
  ${PLUGIN_SETTINGS_ANALYSIS_DICT_DIR}/operations/dictionary_text_parsing.h
  ${PLUGIN_SETTINGS_ANALYSIS_DICT_DIR}/operations/dictionary_import_export.cpp
  ${PLUGIN_SETTINGS_ANALYSIS_DICT_DIR}/providers/import_template.cpp ${PLUGIN_SETTINGS_ANALYSIS_DICT_DIR}/providers/import_template.h
  ${PLUGIN_SETTINGS_ANALYSIS_DICT_DIR}/rule_form/rule_form_fields_view.cpp
  ${PLUGIN_SETTINGS_ANALYSIS_DICT_DIR}/rule_form/rule_form_fields_view.h
  ${PLUGIN_SETTINGS_ANALYSIS_DICT_DIR}/views/dictionary_view_kit.cpp ${PLUGIN_SETTINGS_ANALYSIS_DICT_DIR}/views/dictionary_view_kit.h
  ${PLUGIN_SETTINGS_ANALYSIS_DICT_DIR}/views/import_template_view.cpp ${PLUGIN_SETTINGS_ANALYSIS_DICT_DIR}/views/import_template_view.h
  ${PLUGIN_SETTINGS_ANALYSIS_DICT_DIR}/views/custom_dictionary_view.cpp
  ${PLUGIN_SETTINGS_ANALYSIS_DICT_DIR}/views/custom_dictionary_view.h
  ${PLUGIN_SETTINGS_ANALYSIS_DICT_DIR}/views/stopwords_view.cpp ${PLUGIN_SETTINGS_ANALYSIS_DICT_DIR}/views/stopwords_view.h
  ${PLUGIN_SETTINGS_ANALYSIS_DICT_DIR}/views/synonyms_view.cpp ${PLUGIN_SETTINGS_ANALYSIS_DICT_DIR}/views/synonyms_view.h
  ${PLUGIN_SETTINGS_ANALYSIS_DICT_DIR}/views/analysis_assets_view.cpp
  ${PLUGIN_SETTINGS_ANALYSIS_DICT_DIR}/views/analysis_assets_view.h
  ${PLUGIN_SETTINGS_ANALYSIS_DICT_DIR}/dictionary_management_tab.cpp
  ${PLUGIN_SETTINGS_ANALYSIS_DICT_DIR}/dictionary_management_tab.h
  ${PLUGIN_SETTINGS_ANALYSIS_DICT_DIR}/dictionary_operation_feedback.cpp
  ${PLUGIN_SETTINGS_ANALYSIS_DICT_DIR}/dictionary_operation_feedback.h
  ${PLUGIN_SETTINGS_ANALYSIS_DIR}/config_tab/config_field_rules.cpp ${PLUGIN_SETTINGS_ANALYSIS_DIR}/config_tab/config_field_rules.h
  ${PLUGIN_SETTINGS_ANALYSIS_DIR}/config_tab/config_tab_state.cpp ${PLUGIN_SETTINGS_ANALYSIS_DIR}/config_tab/config_tab_state.h
  ${PLUGIN_SETTINGS_ANALYSIS_DIR}/config_tab/config_fields.cpp ${PLUGIN_SETTINGS_ANALYSIS_DIR}/config_tab/config_fields.h
  ${PLUGIN_SETTINGS_ANALYSIS_DIR}/config_tab/config_cards.cpp ${PLUGIN_SETTINGS_ANALYSIS_DIR}/config_tab/config_cards.h
  ${PLUGIN_SETTINGS_ANALYSIS_DIR}/config_tab/config_tab.cpp ${PLUGIN_SETTINGS_ANALYSIS_DIR}/config_tab/config_tab.h
  ${PLUGIN_SETTINGS_ANALYSIS_DIR}/instance_tab/analysis_instance_providers.cpp
  ${PLUGIN_SETTINGS_ANALYSIS_DIR}/instance_tab/analysis_instance_providers.h
  ${PLUGIN_SETTINGS_ANALYSIS_DIR}/instance_tab/instance_management_tab.cpp
  ${PLUGIN_SETTINGS_ANALYSIS_DIR}/instance_tab/instance_management_tab.h
  ${PLUGIN_SETTINGS_ANALYSIS_DIR}/debug_tab/debug_tab_page.cpp ${PLUGIN_SETTINGS_ANALYSIS_DIR}/debug_tab/debug_tab_page.h
  ${PLUGIN_SETTINGS_ANALYSIS_DIR}/debug_tab/providers/debug_providers.cpp
  ${PLUGIN_SETTINGS_ANALYSIS_DIR}/debug_tab/providers/debug_providers.h
  ${PLUGIN_SETTINGS_ANALYSIS_DIR}/debug_tab/common/debug_utils.cpp ${PLUGIN_SETTINGS_ANALYSIS_DIR}/debug_tab/common/debug_utils.h
  ${PLUGIN_SETTINGS_ANALYSIS_DIR}/debug_tab/common/debug_widgets.cpp ${PLUGIN_SETTINGS_ANALYSIS_DIR}/debug_tab/common/debug_widgets.h
  ${PLUGIN_SETTINGS_ANALYSIS_DIR}/debug_tab/tokenize/tokenize_card.cpp ${PLUGIN_SETTINGS_ANALYSIS_DIR}/debug_tab/tokenize/tokenize_card.h
  ${PLUGIN_SETTINGS_ANALYSIS_DIR}/debug_tab/tokenize/tokenize_result_views.cpp
  ${PLUGIN_SETTINGS_ANALYSIS_DIR}/debug_tab/chunk/chunk_split_card.cpp ${PLUGIN_SETTINGS_ANALYSIS_DIR}/debug_tab/chunk/chunk_split_card.h
  ${PLUGIN_SETTINGS_ANALYSIS_DIR}/debug_tab/language/language_detection_card.cpp
  ${PLUGIN_SETTINGS_ANALYSIS_DIR}/debug_tab/language/language_detection_card.h
  ${PLUGIN_SETTINGS_ANALYSIS_DIR}/debug_tab/spacy/spacy_extraction_card.cpp
  ${PLUGIN_SETTINGS_ANALYSIS_DIR}/debug_tab/spacy/spacy_extraction_card.h
  ${PLUGIN_SETTINGS_ANALYSIS_DIR}/analysis_plugin_settings_page.cpp
  ${PLUGIN_SETTINGS_ANALYSIS_DIR}/analysis_plugin_settings_page.h
)
list(APPEND PLUGIN_SETTINGS_PAGES_TEST_SOURCES
  ${PLUGIN_SETTINGS_ANALYSIS_DIR}/analysis_wire_test.cpp
  ${PLUGIN_SETTINGS_ANALYSIS_DIR}/config_tab/config_field_rules_test.cpp
  ${PLUGIN_SETTINGS_ANALYSIS_DIR}/config_tab/config_fields_test.cpp
  ${PLUGIN_SETTINGS_ANALYSIS_DICT_DIR}/rule_form/analysis_rule_form_test.cpp
  ${PLUGIN_SETTINGS_ANALYSIS_DICT_DIR}/dictionary_wire_test.cpp
  ${PLUGIN_SETTINGS_ANALYSIS_DICT_DIR}/dictionary_views_test.cpp
  ${PLUGIN_SETTINGS_ANALYSIS_DICT_DIR}/providers/dictionary_list_store_test.cpp
  ${PLUGIN_SETTINGS_ANALYSIS_DICT_DIR}/operations/dictionary_text_fuzz_test.cpp
  ${PLUGIN_SETTINGS_ANALYSIS_DIR}/debug_tab/analysis_debug_test.cpp
)
list(APPEND PLUGINS_DOMAIN_SOURCES
  domain/analysis/analysis_runtime_config.h
  domain/analysis/analysis_instance_models.cpp domain/analysis/analysis_instance_models.h
  domain/analysis/analysis_dictionary_models.h
  domain/analysis/analysis_dictionary_write_models.h
  domain/analysis/analysis_field_tree.h
  domain/analysis/analysis_chunk_models.h
  domain/analysis/analysis_language_models.h
  domain/analysis/analysis_tokenize_models.h
  domain/analysis/analysis_dependency_models.h)
list(APPEND PLUGINS_DATA_SOURCES
  data/analysis/analysis_rule_wire.cpp data/analysis/analysis_rule_wire.h
  data/analysis/analysis_plugin_stub.cpp data/analysis/analysis_plugin_stub.h
  data/analysis/analysis_response_check.h
  data/analysis/analysis_config_wire.cpp data/analysis/analysis_config_wire.h
  data/analysis/analysis_config_client.cpp data/analysis/analysis_config_client.h
  data/analysis/analysis_instance_wire.cpp data/analysis/analysis_instance_wire.h
  data/analysis/analysis_instance_client.cpp data/analysis/analysis_instance_client.h
  data/analysis/analysis_dictionary_wire.cpp data/analysis/analysis_dictionary_wire.h
  data/analysis/analysis_dictionary_queries.cpp data/analysis/analysis_dictionary_queries.h
  data/analysis/analysis_field_tree.cpp data/analysis/analysis_field_tree.h
  data/analysis/analysis_chunk_wire.cpp data/analysis/analysis_chunk_wire.h
  data/analysis/analysis_chunk_client.cpp data/analysis/analysis_chunk_client.h
  data/analysis/analysis_language_wire.cpp data/analysis/analysis_language_wire.h
  data/analysis/analysis_language_client.cpp data/analysis/analysis_language_client.h
  data/analysis/analysis_tokenize_wire.cpp data/analysis/analysis_tokenize_wire.h
  data/analysis/analysis_dependency_wire.cpp data/analysis/analysis_dependency_wire.h
  data/analysis/analysis_debug_clients.cpp data/analysis/analysis_debug_clients.h
  data/analysis/analysis_dictionary_facade_stub.cpp data/analysis/analysis_dictionary_facade_stub.h
  data/analysis/analysis_dictionary_write_wire.cpp data/analysis/analysis_dictionary_write_wire.h
  data/analysis/analysis_clients.cpp data/analysis/analysis_clients.h)
list(APPEND PLUGINS_DATA_TEST_SOURCES
  data/analysis/analysis_rule_wire_test.cpp
  data/analysis/analysis_config_wire_test.cpp
  data/analysis/analysis_instance_wire_test.cpp
  data/analysis/analysis_dictionary_wire_test.cpp
  data/analysis/analysis_dictionary_write_wire_test.cpp
  data/analysis/analysis_field_tree_test.cpp
  data/analysis/analysis_chunk_wire_test.cpp
  data/analysis/analysis_language_wire_test.cpp
  data/analysis/analysis_tokenize_wire_test.cpp
  data/analysis/analysis_dependency_wire_test.cpp)
