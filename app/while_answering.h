#pragma once
// Work too long for one pause of the window, run on a helper thread while
// the window goes on answering: its events are processed (clicks, paints,
// a close) until the work is done.
#include <functional>

namespace tintora {

// Runs work on a helper and processes this thread's events meanwhile;
// returns once work has returned, rethrowing what it threw. Where no
// helper can be made, work runs here, without events.
void RunWhileAnswering(const std::function<void()>& work);

}  // namespace tintora
