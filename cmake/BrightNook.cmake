# Shared build settings and the helpers every folder uses.

add_library(bn_options INTERFACE)
option(BN_WERROR "Treat warnings in the project's own code as errors" OFF)
target_compile_options(bn_options INTERFACE -Wall -Wextra -Wpedantic -Wno-missing-field-initializers
    -Wold-style-cast -Wnon-virtual-dtor -Woverloaded-virtual -Wcast-qual)
if(BN_WERROR)
    # Optimising, GCC 12 reports code it inlined from libstdc++ (std::variant
    # and std::optional members, std::string copies) as maybe uninitialized,
    # overflowing or overlapping: its known false positives. Those three stay
    # warnings; every other one fails the build.
    target_compile_options(bn_options INTERFACE -Werror -Wno-error=maybe-uninitialized -Wno-error=stringop-overflow
        -Wno-error=restrict)
endif()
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

# bn_layer(NAME DIR [SOURCES file...] [RECURSE] [SEES path...] [LINKS ...]):
# a static library from the SOURCES listed in DIR (relative to the project
# root; without a list, from the sources in DIR, and below it with RECURSE)
# whose code can
# include DIR itself and the SEES paths (folders or single headers, relative
# to the project root) and nothing else of the project: its include folder is
# a tree of links to those alone, so a wrong include fails to build.
function(bn_layer name dir)
    cmake_parse_arguments(ARG "RECURSE" "" "SOURCES;SEES;LINKS" ${ARGN})
    if(ARG_SOURCES)
        list(TRANSFORM ARG_SOURCES PREPEND ${PROJECT_SOURCE_DIR}/${dir}/ OUTPUT_VARIABLE sources)
    elseif(ARG_RECURSE)
        file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/${dir}/*.cpp ${PROJECT_SOURCE_DIR}/${dir}/*.h)
    else()
        file(GLOB sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/${dir}/*.cpp ${PROJECT_SOURCE_DIR}/${dir}/*.h)
    endif()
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

# bn_feature(NAME [USES feature...] [LINKS ...] [SOURCES layer/file...]): one library per layer of
# app/features/NAME that exists (app_NAME_domain, _application, _data,
# _presentation, with their sub-folders) and app_NAME for all of them. Inside
# the feature, domain sees no other layer, application sees domain, data sees
# domain and application, presentation sees domain and application. Every
# layer sees app/core, app/services, base, engine, protocol, the paths it
# SEES and what it USES (and what those use): a feature's name for the whole
# of it, or FEATURE/domain or FEATURE/application for its layers up to that
# one (its state and controllers, not its screens). With SOURCES each layer
# is built from the files listed under it, and a file of the feature that no
# list names stops the configure.
function(bn_feature name)
    cmake_parse_arguments(ARG "" "" "USES;SEES;LINKS;SOURCES" ${ARGN})
    set(dir app/features/${name})
    if(ARG_SOURCES)
        file(GLOB_RECURSE present RELATIVE ${PROJECT_SOURCE_DIR}/${dir} CONFIGURE_DEPENDS
            ${PROJECT_SOURCE_DIR}/${dir}/*.cpp ${PROJECT_SOURCE_DIR}/${dir}/*.h)
        foreach(file ${present})
            if(NOT file IN_LIST ARG_SOURCES)
                message(FATAL_ERROR "${dir}/${file} is listed by no target; add it to bn_feature(${name}) SOURCES")
            endif()
        endforeach()
    endif()
    set(closure ${ARG_USES})
    foreach(u ${ARG_USES})
        string(REGEX REPLACE "/.*" "" feature ${u})
        get_property(more GLOBAL PROPERTY bn_feature_uses_${feature})
        list(APPEND closure ${more})
    endforeach()
    list(REMOVE_DUPLICATES closure)
    # A whole feature covers its layers.
    set(whole ${closure})
    list(FILTER whole EXCLUDE REGEX "/")
    foreach(feature ${whole})
        list(FILTER closure EXCLUDE REGEX "^${feature}/")
    endforeach()
    set_property(GLOBAL PROPERTY bn_feature_uses_${name} "${closure}")
    set(sees app/core app/services base engine protocol ${ARG_SEES})
    set(uses)
    foreach(u ${closure})
        if(u MATCHES "^([a-z_]+)/(domain|application)$")
            set(layers domain)
            if(CMAKE_MATCH_2 STREQUAL "application")
                list(APPEND layers application)
            endif()
            foreach(l ${layers})
                if(IS_DIRECTORY ${PROJECT_SOURCE_DIR}/app/features/${CMAKE_MATCH_1}/${l})
                    list(APPEND sees app/features/${CMAKE_MATCH_1}/${l})
                    list(APPEND uses app_${CMAKE_MATCH_1}_${l})
                endif()
            endforeach()
        elseif(u MATCHES "/")
            message(FATAL_ERROR "bn_feature(${name}): USES ${u} names no layer a feature may use")
        else()
            list(APPEND sees app/features/${u})
            list(APPEND uses app_${u})
        endif()
    endforeach()
    set(core app_state app_platform app_utils app_theme app_widgets app_navigation app_services bn_base engine bn_protocol)
    add_library(app_${name} INTERFACE)
    set(below)
    foreach(layer domain application data presentation)
        if(NOT IS_DIRECTORY ${PROJECT_SOURCE_DIR}/${dir}/${layer})
            continue()
        endif()
        set(own)
        if(layer STREQUAL "application" OR layer STREQUAL "presentation" OR layer STREQUAL "data")
            foreach(l domain application)
                if(NOT l STREQUAL layer AND IS_DIRECTORY ${PROJECT_SOURCE_DIR}/${dir}/${l})
                    list(APPEND own ${dir}/${l})
                endif()
            endforeach()
        endif()
        set(lower)
        foreach(l ${below})
            if(NOT (layer STREQUAL "presentation" AND l STREQUAL "data"))
                list(APPEND lower app_${name}_${l})
            endif()
        endforeach()
        set(listed RECURSE)
        if(ARG_SOURCES)
            set(listed ${ARG_SOURCES})
            list(FILTER listed INCLUDE REGEX "^${layer}/")
            list(TRANSFORM listed REPLACE "^${layer}/" "")
            list(PREPEND listed SOURCES)
        endif()
        bn_layer(app_${name}_${layer} ${dir}/${layer} ${listed} SEES ${own} ${sees}
            LINKS ${lower} ${uses} ${core} ${ARG_LINKS})
        target_link_libraries(app_${name} INTERFACE app_${name}_${layer})
        list(APPEND below ${layer})
    endforeach()
    # The data layer defines the defaults of the application's providers.
    if(TARGET app_${name}_data AND TARGET app_${name}_application)
        target_link_libraries(app_${name}_application INTERFACE app_${name}_data)
    endif()
endfunction()

# bn_library(NAME DIR [SOURCES file...] [LINKS ...]): a static logic library
# from the SOURCES listed in DIR (without a list, the sources under DIR).
function(bn_library name dir)
    cmake_parse_arguments(ARG "" "" "SOURCES;LINKS" ${ARGN})
    if(ARG_SOURCES)
        list(TRANSFORM ARG_SOURCES PREPEND ${dir}/ OUTPUT_VARIABLE sources)
    else()
        file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${dir}/*.cpp ${dir}/*.h)
    endif()
    if(NOT sources)
        # An area without code yet still links as an empty library.
        set(sources ${PROJECT_SOURCE_DIR}/cmake/empty.cpp)
    endif()
    add_library(${name} STATIC ${sources})
    target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR} ${PROJECT_BINARY_DIR})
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
