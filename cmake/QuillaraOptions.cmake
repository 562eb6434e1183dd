# One interface target carries the compile options every target of the project shares.
option(QUILLARA_WERROR "Treat warnings as errors" OFF)
option(QUILLARA_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
option(QUILLARA_SHARED_LAYERS "Build the application's layers as shared libraries (smaller test builds)" OFF)

set(CMAKE_CXX_STANDARD 20)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_CXX_EXTENSIONS OFF)
set(CMAKE_AUTOMOC ON)
set(CMAKE_EXPORT_COMPILE_COMMANDS ON)
set(CMAKE_POSITION_INDEPENDENT_CODE ON)

find_program(QUILLARA_CCACHE ccache)
if(QUILLARA_CCACHE AND NOT CMAKE_CXX_COMPILER_LAUNCHER)
    set(CMAKE_CXX_COMPILER_LAUNCHER "${QUILLARA_CCACHE}")
endif()

add_library(quillara_options INTERFACE)
target_compile_features(quillara_options INTERFACE cxx_std_20)
target_compile_definitions(quillara_options INTERFACE
    QT_NO_CAST_FROM_ASCII
    QT_NO_CAST_TO_ASCII
    QT_NO_URL_CAST_FROM_STRING
    QT_USE_QSTRINGBUILDER
    QT_NO_KEYWORDS
    QT_DISABLE_DEPRECATED_BEFORE=0x060400)
target_compile_options(quillara_options INTERFACE -Wall -Wextra -Wpedantic -Wno-missing-field-initializers)
if(QUILLARA_WERROR)
    target_compile_options(quillara_options INTERFACE -Werror)
endif()
if(QUILLARA_SANITIZE)
    # vptr checks misfire on types whose typeinfo lives in a dlopen()ed module (data/app.so).
    set(_san -fsanitize=address,undefined -fno-sanitize=vptr -fno-omit-frame-pointer)
    target_compile_options(quillara_options INTERFACE ${_san})
    target_link_options(quillara_options INTERFACE ${_san})
endif()
