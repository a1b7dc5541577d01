#pragma once

#include <cstdint>

// A window-message record in the narrow form the wrapper object's callers use.
struct gst_msg {
    int16_t hwind = 0;
    int16_t message = 0;
    int16_t wparam = 0;
    int32_t lparam = 0;
    int32_t dtime = 0;
    int32_t pt = 0;
};
