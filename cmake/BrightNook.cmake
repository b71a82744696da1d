# Shared build settings and the helpers every folder uses.

add_library(bn_options INTERFACE)
target_compile_options(bn_options INTERFACE -Wall -Wextra -Wpedantic -Wno-missing-field-initializers)
target_compile_definitions(bn_options INTERFACE QT_NO_KEYWORDS)
if(BN_SANITIZE)
    target_compile_options(bn_options INTERFACE -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
    target_link_options(bn_options INTERFACE -fsanitize=address,undefined)
endif()

# Code outside the host's layers names headers from the project root. Each
# folder that does opts in with bn_root_includes() (directory scope), so the
# include folders never travel along a link into a host layer.
macro(bn_root_includes)
    include_directories(${PROJECT_SOURCE_DIR} ${PROJECT_BINARY_DIR})
endmacro()

# bn_layer(NAME DIR [SEES path...] [LINKS ...]): a static library from the
# sources directly in DIR (relative to the project root) whose code can
# include DIR itself and the SEES paths (folders or single headers, relative
# to the project root) and nothing else of the project: its include folder is
# a tree of links to those alone, so a wrong include fails to build.
function(bn_layer name dir)
    cmake_parse_arguments(ARG "" "" "SEES;LINKS" ${ARGN})
    file(GLOB sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/${dir}/*.cpp ${PROJECT_SOURCE_DIR}/${dir}/*.h)
    set(view ${CMAKE_BINARY_DIR}/layers/${name})
    file(REMOVE_RECURSE ${view})
    foreach(path ${dir} ${ARG_SEES})
        get_filename_component(parent ${view}/${path} DIRECTORY)
        file(MAKE_DIRECTORY ${parent})
        file(CREATE_LINK ${PROJECT_SOURCE_DIR}/${path} ${view}/${path} SYMBOLIC)
    endforeach()
    add_library(${name} STATIC ${sources})
    target_include_directories(${name} PRIVATE ${view})
    target_link_libraries(${name} PUBLIC bn_options ${ARG_LINKS})
endfunction()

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
