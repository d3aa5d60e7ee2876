# ConfigurateurZembrel: the layer order of the sources, checked without building them.
#
#   cmake -DSOURCE_DIR=<repository> [-DROOT_PATHS_ONLY=ON] -P tests/layering/CheckLayers.cmake
#
# Fails, naming each file and line, on
#   - an include of a project header that goes against the layers' order (the target dependencies of the
#     CMakeLists.txt files: app -> dialog -> connector -> service -> soap -> platform/core, dialog -> platform/ui,
#     diag -> connector, service and simulator on contract);
#   - an include of a folder's internal/ header from another folder;
#   - a test of the system (#if on Q_OS_..., _WIN32, __linux__...) outside platform/: system code lives there, one
#     file per system that CMake picks;
#   - with ROOT_PATHS_ONLY, a project header not named by its path from the repository ("platform/ui/Forms.h").
# tests/ may include any layer and its internals, and test the system where a suite checks each system's own
# behaviour; its own helpers are its business. Generated headers (the contract, ui_*.h, *.moc), Qt's and the
# system's are not the project's files and are left alone.
cmake_minimum_required(VERSION 3.25)
if(NOT SOURCE_DIR)
    message(FATAL_ERROR "SOURCE_DIR is not set")
endif()

set(layers platform/core platform/ui soap service connector contract resources dialog app diag simulator tests)
# What each layer may include besides itself: the closure of its target links.
set(may_platform/core "")
set(may_platform/ui platform/core)
set(may_soap platform/core)
set(may_service soap platform/core contract)
set(may_connector service soap platform/core contract)
set(may_contract "")
set(may_resources "")
set(may_dialog connector service soap platform/ui platform/core resources contract)
set(may_app dialog connector service soap platform/ui platform/core resources contract)
# zembrel-diag reaches the service and the SOAP runtime through connector/ alone.
set(may_diag connector platform/core contract)
set(may_simulator contract)

set(system_test "^[ \t]*#[ \t]*(if|ifdef|ifndef|elif)[ \t(!].*(Q_OS_[A-Z0-9_]+|_WIN32|_WIN64|__WIN32__|__linux__|__linux|__unix__|__APPLE__|__MACH__|_MSC_VER|__MINGW32__|__MINGW64__|__CYGWIN__|__FreeBSD__|__GLIBC__)")

# The layer of a path from the repository: its longest folder among the layers, or empty.
function(layer_of path out)
    set(found "")
    foreach(layer IN LISTS layers)
        string(LENGTH "${layer}/" length)
        string(SUBSTRING "${path}" 0 ${length} head)
        if(head STREQUAL "${layer}/")
            set(found ${layer})
        endif()
    endforeach()
    set(${out} "${found}" PARENT_SCOPE)
endfunction()

file(GLOB_RECURSE sources RELATIVE "${SOURCE_DIR}" LIST_DIRECTORIES false
    "${SOURCE_DIR}/*.h" "${SOURCE_DIR}/*.cpp")
list(FILTER sources EXCLUDE REGEX "^(build[^/]*|\\.git)/")
list(FILTER sources EXCLUDE REGEX "/node_modules/")
set(headers ${sources})
list(FILTER headers INCLUDE REGEX "\\.h$")

set(problems "")
foreach(source IN LISTS sources)
    layer_of("${source}" own)
    get_filename_component(folder "${source}" DIRECTORY)
    file(STRINGS "${SOURCE_DIR}/${source}" lines REGEX "^[ \t]*#[ \t]*(include|if|ifdef|ifndef|elif)")
    foreach(line IN LISTS lines)
        if(line MATCHES "${system_test}")
            if(NOT own STREQUAL "tests" AND NOT own MATCHES "^platform/")
                list(APPEND problems "${source}: a test of the system outside platform/: ${line}")
            endif()
            continue()
        endif()
        if(NOT line MATCHES "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\"")
            continue()
        endif()
        set(named "${CMAKE_MATCH_1}")
        # The file named: by its path from the repository, beside the includer, or on a folder of includes.
        set(target "")
        set(by_root FALSE)
        if(EXISTS "${SOURCE_DIR}/${named}" AND NOT IS_DIRECTORY "${SOURCE_DIR}/${named}")
            set(target "${named}")
            set(by_root TRUE)
        elseif(EXISTS "${SOURCE_DIR}/${folder}/${named}")
            file(RELATIVE_PATH target "${SOURCE_DIR}" "${SOURCE_DIR}/${folder}/${named}")
        else()
            set(candidates ${headers})
            string(REGEX REPLACE "([][+.*()^$?|\\\\])" "\\\\\\1" pattern "${named}")
            list(FILTER candidates INCLUDE REGEX "(^|/)${pattern}$")
            list(LENGTH candidates count)
            if(count GREATER 1)
                list(APPEND problems "${source}: \"${named}\" names several files (${candidates}): give its path")
                continue()
            endif()
            set(target "${candidates}")
        endif()
        if(target STREQUAL "")
            continue() # generated, Qt's or the system's
        endif()
        if(ROOT_PATHS_ONLY AND NOT by_root)
            list(APPEND problems "${source}: \"${named}\" is to be named by its path, \"${target}\"")
        endif()
        layer_of("${target}" theirs)
        if(own STREQUAL "tests" OR theirs STREQUAL "" OR own STREQUAL "" OR theirs STREQUAL own)
            continue()
        endif()
        if(target MATCHES "/internal/")
            list(APPEND problems "${source}: \"${named}\" is internal to ${theirs}/")
            continue()
        endif()
        if(NOT theirs IN_LIST may_${own})
            list(APPEND problems "${source}: ${own}/ may not include ${theirs}/ (\"${named}\")")
        endif()
    endforeach()
endforeach()

list(LENGTH sources checked)
if(problems)
    list(JOIN problems "\n  " text)
    message(FATAL_ERROR "Against the layers:\n  ${text}")
endif()
message(STATUS "Layers: ${checked} files, every include in order, no test of the system outside platform/")
