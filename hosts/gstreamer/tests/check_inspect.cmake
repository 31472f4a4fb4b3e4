# SPDX-License-Identifier: BSD-2-Clause
# Runs gst-inspect-1.0 on the element and checks that it documents the
# element and each of its properties.
#   cmake -DGST_INSPECT=<gst-inspect-1.0> [-DPLUGIN_FILE=<expected file>] -P check_inspect.cmake
cmake_minimum_required(VERSION 3.25)
execute_process(COMMAND ${GST_INSPECT} zanforenhance
    RESULT_VARIABLE failed OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(failed)
    message(FATAL_ERROR "gst-inspect-1.0 zanforenhance failed (${failed}):\n${out}${err}")
endif()
set(expected
    "Deepen shadows and contrast" "Filter/Effect/Video" "it never brightens"
    "format: { (string)GRAY8, (string)I420, (string)YV12, (string)Y41B, (string)Y42B, (string)Y444, (string)YUV9, (string)YVU9, (string)NV12, (string)NV21, (string)NV16, (string)NV61, (string)NV24, (string)A420, (string)AV12, (string)I420_10LE, (string)I420_12LE, (string)I422_10LE, (string)I422_12LE, (string)Y444_10LE, (string)Y444_12LE, (string)Y444_16LE, (string)P010_10LE, (string)P012_LE, (string)P016_LE, (string)GRAY16_LE, (string)A420_10LE, (string)A422_10LE, (string)A444_10LE }"
    "width: [ 176, 8192 ]" "height: [ 144, 4352 ]"
    "mode                : Both modes deepen the shadows" "(1): dark-curve" "(2): black-stretch"
    "strength            : How strongly the mode acts" "Range: 0 - 10 Default: 5" "controllable"
    "smooth              : The window, in frames" "Range: 0 - 250 Default: 0"
    "active-area         : Judge and enhance the whole frame" "(0): full" "(1): auto"
    "edges               : whole gives the last width mod 8 samples" "(0): whole" "(1): library"
    "range               : Limited-range video" "(0): auto" "(1): full" "(2): limited"
    "lookahead           : Smooth over a window centred on each frame" "(0): off" "(1): on")
if(PLUGIN_FILE)
    list(APPEND expected "${PLUGIN_FILE}")
endif()
foreach(text IN LISTS expected)
    string(FIND "${out}" "${text}" at)
    if(at EQUAL -1)
        message(FATAL_ERROR "gst-inspect-1.0 does not show '${text}':\n${out}")
    endif()
endforeach()
message(STATUS "gst-inspect-1.0 documents zanforenhance")
