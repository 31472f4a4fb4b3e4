# SPDX-License-Identifier: BSD-2-Clause
# Every host module (GStreamer, VLC, MLT, OBS, Python, VapourSynth) is
# switched the same way: AUTO builds it when its development files are
# found, never in a cross or Windows build (where pkg-config would describe the build
# machine); ON requires them; OFF skips it.

# Declares the switch VAR, AUTO by default.
function(zanfor_host_option var description)
    set(${var} AUTO CACHE STRING "${description}: AUTO (when its development files are found), ON or OFF")
    set_property(CACHE ${var} PROPERTY STRINGS AUTO ON OFF)
endfunction()

# In a host's CMakeLists.txt: leaves that file at once when the host is not
# to be built, and sets host_required to REQUIRED for ON and to nothing for
# AUTO, for the find calls that follow. A macro, so that return() leaves
# the calling file.
macro(zanfor_host_switch var label)
    if(${var} STREQUAL "AUTO")
        set(host_required "")
        if(CMAKE_CROSSCOMPILING OR WIN32)
            message(STATUS "${label}: skipped in a cross or Windows build (set ${var}=ON to force)")
            return()
        endif()
    elseif(${var})
        set(host_required REQUIRED)
    else()
        return()
    endif()
endmacro()
