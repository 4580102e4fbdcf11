# The chat session state: run-event folding, coalesced publication, the message list with its
# send path and resumption, projects, threads, titles, goals, the run workspace and execution
# routes. The state reaches the node agent only through the chat session gateways.
deskui_library(deskui_features_agent_session
  SOURCES
    domain/session/chat_session_gateways.cpp domain/session/chat_session_gateways.h
    domain/session/chat_environment.cpp domain/session/chat_environment.h
    domain/session/stream_session_state.cpp domain/session/stream_session_state.h
    domain/session/stream_event_handler.cpp domain/session/stream_event_handler.h
    domain/session/stream_ui_update_scheduler.cpp domain/session/stream_ui_update_scheduler.h
    domain/session/project_providers.cpp domain/session/project_providers.h
    domain/session/project_fields_store.cpp domain/session/project_fields_store.h
    domain/session/thread_query_providers.cpp domain/session/thread_query_providers.h
    domain/session/thread_branch_controller.cpp domain/session/thread_branch_controller.h
    domain/session/session_providers.cpp domain/session/session_providers.h
    domain/session/title_generator.cpp domain/session/title_generator.h
    domain/session/run_list_providers.cpp domain/session/run_list_providers.h
    domain/session/run_workspace_providers.cpp domain/session/run_workspace_providers.h
    domain/session/message_list.cpp domain/session/message_list.h
    domain/session/message_snapshot.cpp domain/session/message_snapshot.h
    domain/session/execution_route_state.cpp domain/session/execution_route_state.h
    domain/session/llm_chat_controller.cpp domain/session/llm_chat_controller.h
  PUBLIC_LIBS deskui_features_agent_domain deskui_features_agent_capabilities deskui_core_services_active_space deskui_core_state
    deskui_core_async deskui_core_log deskui_core_i18n deskui_core_feedback Qt6::Core QCoro6::Core
  PRIVATE_LIBS deskui_core_services_failures deskui_core_paging deskui_core_connection_node_agent)

# The chat session gateways over the agent runtime gateway.
deskui_library(deskui_features_agent_session_data
  SOURCES
    data/services/session/chat_session_mappers.cpp data/services/session/chat_session_mappers.h
    data/services/session/chat_session_grpc_gateways.cpp data/services/session/chat_session_grpc_gateways.h
  PUBLIC_LIBS deskui_features_agent_session deskui_features_agent_data deskui_features_account_identity deskui_features_first_task
    deskui_core_connection_node_agent corvane_proto Qt6::Core QCoro6::Core)

deskui_test(deskui_features_agent_session_test
  SOURCES
    domain/session/testing/fake_chat_gateways.h
    domain/session/testing/chat_session_fixture.h
    domain/session/stream_event_handler_test.cpp
    domain/session/stream_ui_update_scheduler_test.cpp
    domain/session/message_list_test.cpp
    domain/session/project_providers_test.cpp
    domain/session/project_fields_store_test.cpp
    domain/session/thread_branch_controller_test.cpp
    domain/session/title_generator_test.cpp
    domain/session/execution_route_state_test.cpp
    domain/session/llm_chat_controller_test.cpp
  LIBS deskui_features_agent_session deskui_features_agent_session_data deskui_features_agent_capability_data)

deskui_test(deskui_features_agent_session_data_test
  SOURCES
    data/services/session/chat_session_grpc_gateways_test.cpp
  LIBS deskui_features_agent_session_data deskui_features_agent_capability_data deskui_core_connection_testing)
