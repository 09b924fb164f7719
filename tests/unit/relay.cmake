# Portal relay tests: they start their own loopback HTTPS portal fake with the test CA.
find_package(OpenSSL REQUIRED)
find_package(ZLIB REQUIRED)

# The fake portal and the one-call runner every relay test program uses.
add_library(relay_test_support STATIC
  "${CMAKE_CURRENT_LIST_DIR}/relay_fake_portal.cpp"
  "${CMAKE_CURRENT_LIST_DIR}/relay_call.cpp"
)
target_include_directories(relay_test_support PUBLIC "${CMAKE_CURRENT_LIST_DIR}")
target_link_libraries(relay_test_support PUBLIC portal_relay OpenSSL::SSL PkgConfig::GLIB)
target_compile_definitions(relay_test_support PRIVATE
  PEMBLO_TEST_PORTAL_CERT="${PEMBLO_TEST_PORTAL_CERT}"
  PEMBLO_TEST_PORTAL_KEY="${PEMBLO_TEST_PORTAL_KEY}"
  PEMBLO_TEST_UNTRUSTED_CERT="${PROJECT_SOURCE_DIR}/tests/fixtures/tls/untrusted.pem"
  PEMBLO_TEST_UNTRUSTED_KEY="${PROJECT_SOURCE_DIR}/tests/fixtures/tls/untrusted.key")

add_executable(relay_tests
  "${CMAKE_CURRENT_LIST_DIR}/relay_dispatch_test.cpp"
  "${CMAKE_CURRENT_LIST_DIR}/relay_arguments_test.cpp"
  "${CMAKE_CURRENT_LIST_DIR}/relay_exchange_test.cpp"
  "${CMAKE_CURRENT_LIST_DIR}/relay_redirect_test.cpp"
  "${CMAKE_CURRENT_LIST_DIR}/relay_reply_test.cpp"
  "${CMAKE_CURRENT_LIST_DIR}/relay_load_test.cpp"
)
target_link_libraries(relay_tests PRIVATE relay_test_support failing_new ZLIB::ZLIB GTest::gtest_main)
target_compile_definitions(relay_tests PRIVATE
  PEMBLO_TEST_PORTAL_BASE_URL="${PEMBLO_TEST_PORTAL_BASE_URL}"
  PEMBLO_TEST_UNTRUSTED_CA="${PROJECT_SOURCE_DIR}/tests/fixtures/tls/other-ca.pem")
portal_relay_test_config(relay_tests)
add_unit_tests(relay_tests TIMEOUT 120)

# The client's set-up checked: libcurl's curl_easy_setopt and curl_slist_append reached through stand-ins that refuse
# what a test names (relay_curl_refusals.h); and, in a program of its own, a curl_global_init that always fails.
add_executable(relay_client_setup_tests
  "${CMAKE_CURRENT_LIST_DIR}/relay_curl_refusals.cpp"
  "${CMAKE_CURRENT_LIST_DIR}/relay_client_setup_test.cpp"
)
target_link_libraries(relay_client_setup_tests PRIVATE relay_test_support GTest::gtest_main ${CMAKE_DL_LIBS})
portal_relay_test_config(relay_client_setup_tests)
add_unit_tests(relay_client_setup_tests)

add_executable(relay_client_start_tests
  "${CMAKE_CURRENT_LIST_DIR}/relay_failing_curl_start.cpp"
  "${CMAKE_CURRENT_LIST_DIR}/relay_client_start_test.cpp"
)
target_link_libraries(relay_client_start_tests PRIVATE relay_test_support GTest::gtest_main)
portal_relay_test_config(relay_client_start_tests)
add_unit_tests(relay_client_start_tests)
