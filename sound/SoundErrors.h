#pragma once
// The sound system's exceptions: errSnd_e with a numeric code, and the two
// data-less errors of the worker thread and its wake-up objects.
#include <cstdint>

#include "resources/Err.h"

class errSnd_e : public err_e {
public:
    explicit errSnd_e(uint32_t code) : code(code) {}
    errSnd_e(const errSnd_e&) = default;
    errSnd_e& operator=(const errSnd_e&) = default;

    const char* GetCategory() const override;  // "Sound errror"
    // The code's text from a constant table (the pointer stays valid for the
    // whole run); unknown codes give "Sond unknown errror".
    const char* GetMessage() const override;

    uint32_t code;
};

namespace Thread_t {
// Creating the worker thread failed.
class NotCreated_e {};
}  // namespace Thread_t

namespace Sync_t {
// Creating an event or the timer failed.
class BadName_e {};
}  // namespace Sync_t
