// SPDX-License-Identifier: BSD-2-Clause
/* Counts heap allocations made by any code in the process between start and
 * stop. Single-threaded use only. */
#ifndef ZANFOR_TESTS_ALLOCATION_COUNTER_H
#define ZANFOR_TESTS_ALLOCATION_COUNTER_H

#ifdef __cplusplus
extern "C" {
#endif

void allocation_counter_start(void);
int allocation_counter_stop(void);

#ifdef __cplusplus
}
#endif

#endif
