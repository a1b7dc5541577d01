#pragma once

namespace pb
{

// Lets pending events through (input, paint, posted events, timers) and
// answers true when there were some. Anything may happen meanwhile: a click
// can run a handler that closes windows or cancels the work that called
// Yield, so callers keep QPointers to objects that can go and test their
// cancel flags after each call.
bool Yield();

} // namespace pb
