#pragma once

#include "WideLanes.h"

/** Turns the wide kernel forms back on when a test that switched them off ends, passed or failed,
    so that the tests after it run the forms the processor would use. */
struct WideLanesRestorer
{
    WideLanesRestorer() = default;
    WideLanesRestorer (const WideLanesRestorer&) = delete;
    WideLanesRestorer& operator= (const WideLanesRestorer&) = delete;
    ~WideLanesRestorer() { allowWideLanes (true); }
};
