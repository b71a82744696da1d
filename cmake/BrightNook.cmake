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

# bn_sources(OUT DIR FILE...): the files of DIR (relative to the current
# source folder, or absolute) a target is built from. Each target lists its
# files; a .cpp or .h in DIR that no list names stops the configure, so no
# file is left out, or built, unseen.
function(bn_sources out dir)
    get_filename_component(dir ${dir} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
    set(listed)
    foreach(file ${ARGN})
        list(APPEND listed ${dir}/${file})
    endforeach()
    file(GLOB present CONFIGURE_DEPENDS ${dir}/*.cpp ${dir}/*.h)
    foreach(file ${present})
        if(NOT file IN_LIST listed)
            message(FATAL_ERROR "${file} is listed by no target; add it to the sources in ${CMAKE_CURRENT_LIST_FILE}")
        endif()
    endforeach()
    set(${out} ${listed} PARENT_SCOPE)
endfunction()

# bn_include_view(TARGET PATH...): TARGET's code includes project headers
# through a folder of links to PATHs alone (folders or single headers,
# relative to the project root), so a header outside them fails to compile.
function(bn_include_view target)
    set(view ${CMAKE_BINARY_DIR}/layers/${target})
    file(REMOVE_RECURSE ${view})
    set(paths ${ARGN})
    list(REMOVE_DUPLICATES paths)
    foreach(path ${paths})
        # A path inside another on the list comes through that one's link.
        set(covered FALSE)
        foreach(other ${paths})
            string(FIND "${path}" "${other}/" at)
            if(at EQUAL 0)
                set(covered TRUE)
            endif()
        endforeach()
        if(covered)
            continue()
        endif()
        get_filename_component(parent ${view}/${path} DIRECTORY)
        file(MAKE_DIRECTORY ${parent})
        file(CREATE_LINK ${PROJECT_SOURCE_DIR}/${path} ${view}/${path} SYMBOLIC)
    endforeach()
    target_include_directories(${target} PRIVATE ${view})
endfunction()

# The rows of the layer table in ARCHITECTURE.md that are built as plain
# libraries: a folder, then what its code may include besides itself.
set(BN_ROWS
    "base"
    "engine|base"
    "protocol|engine base"
    "app/core|base engine"
    "app/services|app/core protocol base engine"
    "app/app|app protocol base engine"
    "tools/hostctl|host/src base protocol engine"
    "tools/phonesim|engine protocol base")

# bn_row_view(TARGET DIR): the include view of the row holding DIR.
function(bn_row_view target dir)
    file(RELATIVE_PATH rel ${PROJECT_SOURCE_DIR} ${dir})
    foreach(row ${BN_ROWS})
        string(REPLACE "|" ";" cells "${row}")
        list(GET cells 0 folder)
        if(rel STREQUAL folder OR rel MATCHES "^${folder}/")
            string(REPLACE " " ";" sees "${cells}")
            bn_include_view(${target} ${sees})
            return()
        endif()
    endforeach()
    message(FATAL_ERROR "${target}: ${rel} belongs to no row of the layer table")
endfunction()

# bn_layer(NAME DIR [SOURCES file...] [RECURSE] [SEES path...] [LINKS ...]):
# a static library from the SOURCES listed in DIR (relative to the project
# root; without a list, from the sources in DIR, and below it with RECURSE)
# whose code can include DIR itself and the SEES paths and nothing else of
# the project.
function(bn_layer name dir)
    cmake_parse_arguments(ARG "RECURSE" "" "SOURCES;SEES;LINKS" ${ARGN})
    if(ARG_SOURCES)
        bn_sources(sources ${PROJECT_SOURCE_DIR}/${dir} ${ARG_SOURCES})
    elseif(ARG_RECURSE)
        file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/${dir}/*.cpp ${PROJECT_SOURCE_DIR}/${dir}/*.h)
    else()
        file(GLOB sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/${dir}/*.cpp ${PROJECT_SOURCE_DIR}/${dir}/*.h)
    endif()
    add_library(${name} STATIC ${sources})
    bn_include_view(${name} ${dir} ${ARG_SEES})
    target_link_libraries(${name} PUBLIC bn_options ${ARG_LINKS})
endfunction()

# bn_feature(NAME [USES feature...] [SEES path...] [LINKS ...] [SOURCES ...]): one library
# per layer of app/features/NAME that exists (app_NAME_domain, _application,
# _data, _presentation, with their sub-folders) and app_NAME for all of them.
# Inside the feature, domain sees no other layer, application sees domain,
# data sees domain and application, presentation sees domain and application.
# Every layer sees app/core, app/services, base, engine, protocol, the paths
# it SEES and, of what it USES (and what those use), the layers it may see:
# a feature's name offers its domain, application and presentation (never its
# data), FEATURE/application its domain and application, FEATURE/domain its
# domain; a layer sees of them those it sees of its own feature and its own
# kind (domain: domain; application and data: domain and application;
# presentation: all three). With SOURCES (layer/file...) each layer is built
# from the files listed under it, and a file of the feature that no list
# names stops the configure.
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
    set(offered)
    foreach(u ${closure})
        if(u MATCHES "^([a-z_]+)/(domain|application)$")
            set(layers domain)
            if(CMAKE_MATCH_2 STREQUAL "application")
                list(APPEND layers application)
            endif()
        elseif(u MATCHES "/")
            message(FATAL_ERROR "bn_feature(${name}): USES ${u} names no layer a feature may use")
        else()
            set(layers domain application presentation)
        endif()
        string(REGEX REPLACE "/.*" "" feature ${u})
        foreach(l ${layers})
            if(IS_DIRECTORY ${PROJECT_SOURCE_DIR}/app/features/${feature}/${l})
                list(APPEND offered ${feature}/${l})
                list(APPEND uses app_${feature}_${l})
            endif()
        endforeach()
    endforeach()
    list(REMOVE_DUPLICATES offered)
    set(visible_domain domain)
    set(visible_application domain application)
    set(visible_data domain application)
    set(visible_presentation domain application presentation)
    set(core app_state app_platform app_utils app_theme app_widgets app_navigation app_services bn_base engine bn_protocol)
    add_library(app_${name} INTERFACE)
    set(below)
    foreach(layer domain application data presentation)
        if(NOT IS_DIRECTORY ${PROJECT_SOURCE_DIR}/${dir}/${layer})
            continue()
        endif()
        set(own)
        foreach(l ${visible_${layer}})
            if(NOT l STREQUAL layer AND IS_DIRECTORY ${PROJECT_SOURCE_DIR}/${dir}/${l})
                list(APPEND own ${dir}/${l})
            endif()
        endforeach()
        set(used)
        foreach(o ${offered})
            string(REGEX REPLACE ".*/" "" l ${o})
            if(l IN_LIST visible_${layer})
                list(APPEND used app/features/${o})
            endif()
        endforeach()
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
        bn_layer(app_${name}_${layer} ${dir}/${layer} ${listed} SEES ${own} ${used} ${sees}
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
# from the SOURCES listed in DIR (without a list, the sources under DIR) that
# includes what the row of the layer table holding DIR may.
function(bn_library name dir)
    cmake_parse_arguments(ARG "" "" "SOURCES;LINKS" ${ARGN})
    if(ARG_SOURCES)
        bn_sources(sources ${dir} ${ARG_SOURCES})
    else()
        file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${dir}/*.cpp ${dir}/*.h)
    endif()
    if(NOT sources)
        # An area without code yet still links as an empty library.
        set(sources ${PROJECT_SOURCE_DIR}/cmake/empty.cpp)
    endif()
    add_library(${name} STATIC ${sources})
    bn_row_view(${name} ${dir})
    target_link_libraries(${name} PUBLIC bn_options ${ARG_LINKS})
endfunction()

# bn_gtest(NAME DIR SOURCES file... [LINKS ...]): one GoogleTest program from
# the listed files of DIR with a main that creates an offscreen QApplication,
# registered with CTest.
function(bn_gtest name dir)
    cmake_parse_arguments(ARG "" "" "SOURCES;LINKS" ${ARGN})
    bn_sources(sources ${dir} ${ARG_SOURCES})
    add_executable(${name} ${sources})
    target_link_libraries(${name} PRIVATE bn_options bn_test_support ${ARG_LINKS})
    add_test(NAME ${name} COMMAND ${name})
    set_tests_properties(${name} PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
endfunction()

# bn_qtests(DIR TESTS name... [SOURCES file...] [LINKS ...]): one Qt Test
# program per listed NAME (DIR/NAME.cpp); SOURCES are DIR's shared files.
function(bn_qtests dir)
    cmake_parse_arguments(ARG "" "" "TESTS;SOURCES;LINKS" ${ARGN})
    set(files ${ARG_SOURCES})
    foreach(test ${ARG_TESTS})
        list(APPEND files ${test}.cpp)
    endforeach()
    bn_sources(sources ${dir} ${files})
    foreach(test ${ARG_TESTS})
        add_executable(${test} ${dir}/${test}.cpp)
        target_link_libraries(${test} PRIVATE bn_options Qt6::Test ${ARG_LINKS})
        add_test(NAME ${test} COMMAND ${test})
        set_tests_properties(${test} PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
    endforeach()
endfunction()
