#pragma once

#include <utility>

#include "platform/runtime/TestSeams.h"
#include "platform/runtime/Window.h"

// Beside the windows whose modal loop it replaces; the tests and the benchmarks answer through it.
namespace pb
{

// While alive, a response window runs no modal loop: `handler` acts on it
// once it is open (see setModalHandler). Counts the windows handled and
// restores the previous handler when it goes.
class ScopedModalHandler
{
public:
    explicit ScopedModalHandler(ModalHandler handler) : previous_(modalHandler())
    {
        setModalHandler([this, handler = std::move(handler)](Window &w) {
            ++count_;
            if (handler)
                handler(w);
        });
    }
    ~ScopedModalHandler() { setModalHandler(std::move(previous_)); }
    ScopedModalHandler(const ScopedModalHandler &) = delete;
    ScopedModalHandler &operator=(const ScopedModalHandler &) = delete;

    int count() const { return count_; }

private:
    ModalHandler previous_;
    int count_ = 0;
};

} // namespace pb
