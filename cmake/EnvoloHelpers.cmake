# SPDX-License-Identifier: LGPL-2.1-or-later

# Warnings on every target; -Werror only on request, so newer compilers don't break users.
function(envolo_set_warnings target)
    target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic)
    if(ENVOLO_WERROR)
        target_compile_options(${target} PRIVATE -Werror)
    endif()
endfunction()

# Bytes and text never meet silently inside the libraries. No QStringBuilder: its += reserves
# the exact size, which turns appends in a loop quadratic.
function(envolo_strict_casts target)
    target_compile_definitions(${target} PRIVATE QT_NO_CAST_FROM_ASCII QT_NO_CAST_TO_ASCII
        QT_NO_CAST_FROM_BYTEARRAY QT_NO_URL_CAST_FROM_STRING)
endfunction()

# Installed headers are included as <PREFIX/NAME.h>; in the build tree a forwarding
# header under include/PREFIX/ points at the source, so tests include them as users do.
function(envolo_forward_headers prefix)
    foreach(header ${ARGN})
        get_filename_component(name ${header} NAME)
        get_filename_component(absolute ${header} ABSOLUTE)
        set(forward ${PROJECT_BINARY_DIR}/include/${prefix}/${name})
        set(text "#include \"${absolute}\"\n")
        if(EXISTS ${forward})
            file(READ ${forward} old)
        else()
            set(old "")
        endif()
        if(NOT old STREQUAL text)
            file(WRITE ${forward} "${text}")
        endif()
    endforeach()
endfunction()

# Installs library TARGET with its headers (the export header included) under include/PREFIX/,
# and its CMake package from cmake/<target>Config.cmake.in, as find_package(<target>) finds it.
function(envolo_install_library target prefix)
    set(packageDir ${CMAKE_INSTALL_LIBDIR}/cmake/${target})
    # Installed libraries find each other in their own directory, whatever the prefix: a
    # consumer's run path does not reach libEnvolo's own need of libTessara.
    set_target_properties(${target} PROPERTIES INSTALL_RPATH "$ORIGIN")
    install(TARGETS ${target} EXPORT ${target}Targets)
    install(FILES ${ARGN} ${PROJECT_BINARY_DIR}/include/${prefix}/${prefix}_export.h
        DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/${prefix})
    install(EXPORT ${target}Targets NAMESPACE ${target}:: DESTINATION ${packageDir})
    configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/${target}Config.cmake.in
        ${CMAKE_CURRENT_BINARY_DIR}/${target}Config.cmake
        INSTALL_DESTINATION ${packageDir})
    write_basic_package_version_file(${CMAKE_CURRENT_BINARY_DIR}/${target}ConfigVersion.cmake
        COMPATIBILITY SameMajorVersion)
    install(FILES ${CMAKE_CURRENT_BINARY_DIR}/${target}Config.cmake
        ${CMAKE_CURRENT_BINARY_DIR}/${target}ConfigVersion.cmake
        DESTINATION ${packageDir})
endfunction()
