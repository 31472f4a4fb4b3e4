# SPDX-License-Identifier: BSD-2-Clause
# Flags every target of the project gets through zanfor_flags.
#
# Results are defined to the byte and the real-valued steps to each rounding:
# no fast-math, no contraction of a*b+c into a fused multiply-add, and no x87
# excess precision on 32-bit x86.
include(CheckCXXCompilerFlag)

add_library(zanfor_flags INTERFACE)

if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
    target_compile_options(zanfor_flags INTERFACE
        -Wall -Wextra -Wpedantic -Wshadow -Wcast-qual -Wundef
        -ffp-contract=off -fno-fast-math)
    if(ZANFOR_WERROR)
        target_compile_options(zanfor_flags INTERFACE -Werror)
    endif()
    # Reproducible builds: no path of the source or build tree in what is
    # built (__FILE__ in assertions and logging macros, debug information).
    # The build folder, often inside the source folder, is mapped last so
    # that it is the one that applies to its files.
    target_compile_options(zanfor_flags INTERFACE
        "-ffile-prefix-map=${PROJECT_SOURCE_DIR}/=" "-ffile-prefix-map=${PROJECT_BINARY_DIR}/=build/")
    if(CMAKE_SIZEOF_VOID_P EQUAL 4 AND CMAKE_SYSTEM_PROCESSOR MATCHES "[xX]86|i.86|[aA][mM][dD]64")
        target_compile_options(zanfor_flags INTERFACE -msse2 -mfpmath=sse)
    endif()
    if(ZANFOR_SANITIZE)
        target_compile_options(zanfor_flags INTERFACE
            -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
        target_link_options(zanfor_flags INTERFACE -fsanitize=address,undefined)
    endif()
elseif(MSVC)
    target_compile_options(zanfor_flags INTERFACE /W4 /fp:precise)
    if(ZANFOR_WERROR)
        target_compile_options(zanfor_flags INTERFACE /WX)
    endif()
endif()

# Product code (src/, analysis/, stream/, media/, tools/, hosts/) also gets
# the conversion warnings, so that every narrowing and every change of sign
# is written out: each of those folders calls zanfor_conversion_warnings()
# first. Their tests/ folders are test code and keep the common set. A
# macro, so that the options belong to the calling folder.
macro(zanfor_conversion_warnings)
    if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
        set(zanfor_product_code "$<NOT:$<STREQUAL:$<PATH:GET_FILENAME,$<TARGET_PROPERTY:SOURCE_DIR>>,tests>>")
        add_compile_options("$<${zanfor_product_code}:-Wconversion>" "$<${zanfor_product_code}:-Wsign-conversion>")
    endif()
endmacro()

# For code that switches the rounding mode itself: keeps the compiler from
# assuming round-to-nearest across the switch.
set(ZANFOR_ROUNDING_MATH_FLAG "")
check_cxx_compiler_flag(-frounding-math ZANFOR_HAS_ROUNDING_MATH)
if(ZANFOR_HAS_ROUNDING_MATH)
    set(ZANFOR_ROUNDING_MATH_FLAG -frounding-math)
endif()

# Shared libraries are linked with no symbol left undefined, except where
# Clang's sanitizer runtime, which lives in the executable, is to define
# them (the fuzz build).
set(ZANFOR_NO_UNDEFINED_LINK_OPTION "LINKER:--no-undefined")
if(CMAKE_CXX_COMPILER_ID MATCHES "Clang" AND (ZANFOR_SANITIZE OR CMAKE_CXX_FLAGS MATCHES "-fsanitize"))
    set(ZANFOR_NO_UNDEFINED_LINK_OPTION "")
endif()
