# SPDX-License-Identifier: BSD-2-Clause
# Every host module (hosts/<name>/) is switched the same way. Its switch
# ZANFOR_BUILD_<NAME> is AUTO (build it when its development files are
# found, never in a cross or Windows build, where pkg-config would describe
# the build machine), ON (require them), OFF (skip it), or DEFAULT (the
# value of ZANFOR_BUILD_HOSTS, AUTO unless set).
#
# In a host's CMakeLists.txt, first of all:
#
#   zanfor_host_switch(ZANFOR_BUILD_VLC "VLC module" [PKG_CONFIG <prefix> <module>...])
#
# declares the switch, leaves that file at once when the host is not to be
# built, and otherwise sets host_required (REQUIRED for ON, empty for AUTO)
# for the find calls that follow. With PKG_CONFIG it also looks the modules
# up (pkg_check_modules(<prefix> IMPORTED_TARGET ...), so PkgConfig::<prefix>
# is there) and leaves the file when they are missing. A macro, so that
# return() leaves the calling file.
macro(zanfor_host_switch var label)
    cmake_parse_arguments(host_switch "" "" "PKG_CONFIG" ${ARGN})
    set(${var} DEFAULT CACHE STRING "${label}: AUTO (when its development files are found), ON, OFF or DEFAULT (ZANFOR_BUILD_HOSTS)")
    set_property(CACHE ${var} PROPERTY STRINGS DEFAULT AUTO ON OFF)
    set(host_switch_value ${${var}})
    if(host_switch_value STREQUAL "DEFAULT")
        set(host_switch_value ${ZANFOR_BUILD_HOSTS})
    endif()
    if(host_switch_value STREQUAL "AUTO")
        set(host_required "")
        if(CMAKE_CROSSCOMPILING OR WIN32)
            message(STATUS "${label}: skipped in a cross or Windows build (set ${var}=ON to force)")
            return()
        endif()
    elseif(host_switch_value)
        set(host_required REQUIRED)
    else()
        return()
    endif()
    if(host_switch_PKG_CONFIG)
        list(POP_FRONT host_switch_PKG_CONFIG host_switch_prefix)
        find_package(PkgConfig ${host_required})
        if(PKG_CONFIG_FOUND)
            pkg_check_modules(${host_switch_prefix} ${host_required} IMPORTED_TARGET ${host_switch_PKG_CONFIG})
        endif()
        if(NOT ${host_switch_prefix}_FOUND)
            string(REPLACE ";" ", " host_switch_modules "${host_switch_PKG_CONFIG}")
            message(STATUS "${label}: skipped, development files not found (pkg-config: ${host_switch_modules})")
            return()
        endif()
    endif()
endmacro()
