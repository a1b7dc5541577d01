#pragma once

#include <functional>

class QWidget;

// The seams through which tests watch the window system's stand-ins. The
// program itself never calls them.
namespace pb
{

// Called with each window of this process that SetForegroundWindow brings to
// the front (from this process or from a later copy); an empty one stops it.
void setForegroundObserver(std::function<void(QWidget *)> observer);

} // namespace pb
