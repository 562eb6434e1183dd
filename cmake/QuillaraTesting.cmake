# quillara_add_test(<name> SOURCES <files...> LIBS <targets...> [KEYRING] [TIMEOUT <s>])
#
# One executable per unit, registered with CTest and run on the offscreen platform.
# KEYRING marks tests that talk to the real secret store: scripts/test runs CTest inside a D-Bus
# session with an unlocked keyring; elsewhere those tests skip themselves.
# A test named *_gallery or tst_gallery renders pictures to look at and is labelled `gallery`, so
# that `ctest -LE gallery` runs the fast set.
function(quillara_add_test name)
    cmake_parse_arguments(ARG "KEYRING" "TIMEOUT" "SOURCES;LIBS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE quillara_options Qt6::Test ${ARG_LIBS})
    # The shared header-only fakes and set-up (test_ui.h, fake_connectivity.h, ...).
    target_include_directories(${name} PRIVATE "${PROJECT_SOURCE_DIR}/tests/support")
    set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/tests")
    target_compile_definitions(${name} PRIVATE
        QUILLARA_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
        QUILLARA_BINARY_DIR="${CMAKE_BINARY_DIR}"
        QUILLARA_TEST_DATA="${CMAKE_CURRENT_SOURCE_DIR}/data")
    add_test(NAME ${name} COMMAND ${name})
    if(NOT ARG_TIMEOUT)
        set(ARG_TIMEOUT 180)
    endif()
    set(labels unit)
    if(ARG_KEYRING)
        list(APPEND labels keyring)
    endif()
    if(name MATCHES "(^tst|_)gallery$")
        list(APPEND labels gallery)
    endif()
    set_tests_properties(${name} PROPERTIES
        TIMEOUT ${ARG_TIMEOUT}
        LABELS "${labels}"
        ENVIRONMENT "QT_QPA_PLATFORM=offscreen;QT_FONT_DPI=96;LANG=C.UTF-8")
endfunction()
