# Shared build settings and the helpers every folder uses.

add_library(bn_options INTERFACE)
target_compile_options(bn_options INTERFACE -Wall -Wextra -Wpedantic -Wno-missing-field-initializers)
target_include_directories(bn_options INTERFACE ${PROJECT_SOURCE_DIR} ${PROJECT_BINARY_DIR})
target_compile_definitions(bn_options INTERFACE QT_NO_KEYWORDS)
if(BN_SANITIZE)
    target_compile_options(bn_options INTERFACE -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
    target_link_options(bn_options INTERFACE -fsanitize=address,undefined)
endif()

# bn_library(NAME DIR [LINKS ...]): a static logic library from the sources under DIR.
function(bn_library name dir)
    cmake_parse_arguments(ARG "" "" "LINKS" ${ARGN})
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${dir}/*.cpp ${dir}/*.h)
    if(NOT sources)
        # An area without code yet still links as an empty library.
        set(sources ${PROJECT_SOURCE_DIR}/cmake/empty.cpp)
    endif()
    add_library(${name} STATIC ${sources})
    target_link_libraries(${name} PUBLIC bn_options ${ARG_LINKS})
endfunction()

# bn_gtest(NAME DIR [LINKS ...]): one GoogleTest program from DIR/*.cpp with a
# main that creates an offscreen QApplication, registered with CTest.
function(bn_gtest name dir)
    cmake_parse_arguments(ARG "" "" "LINKS" ${ARGN})
    file(GLOB sources CONFIGURE_DEPENDS ${dir}/*.cpp ${dir}/*.h)
    if(NOT sources)
        return()
    endif()
    add_executable(${name} ${sources})
    target_link_libraries(${name} PRIVATE bn_options bn_test_support ${ARG_LINKS})
    add_test(NAME ${name} COMMAND ${name})
    set_tests_properties(${name} PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
endfunction()

# bn_qtests(DIR [LINKS ...]): one Qt Test program per DIR/tst_*.cpp.
function(bn_qtests dir)
    cmake_parse_arguments(ARG "" "" "LINKS" ${ARGN})
    file(GLOB sources CONFIGURE_DEPENDS ${dir}/tst_*.cpp)
    foreach(src ${sources})
        get_filename_component(base ${src} NAME_WE)
        add_executable(${base} ${src})
        target_link_libraries(${base} PRIVATE bn_options Qt6::Test ${ARG_LINKS})
        add_test(NAME ${base} COMMAND ${base})
        set_tests_properties(${base} PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
    endforeach()
endfunction()
