// SPDX-License-Identifier: LGPL-2.1-or-later
// The entry points every fuzz target shares: logging quietened once at the start, and inputs
// beyond 1 MiB turned away. A target includes this header once and defines fuzzOne().
#ifndef ENVOLO_FUZZCOMMON_H
#define ENVOLO_FUZZCOMMON_H

#include "fuzzutil.h"

#include <cstddef>
#include <cstdint>

// The target's checks on one input of at most 1 MiB.
void fuzzOne(const uint8_t *data, size_t size);

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    FuzzUtil::quietLogging();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // A larger input only slows the run down; -1 keeps it out of the corpus.
    if (size > 1 << 20)
        return -1;
    fuzzOne(data, size);
    return 0;
}

#endif
