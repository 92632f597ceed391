#pragma once

#include <QtGlobal>

#include <functional>

namespace TestSupport {

// Runs this thread's events (where queued hand-overs and timers land) until
// the condition holds; false once `timeoutMs` has passed without it.
bool waitUntil(const std::function<bool()>& condition, int timeoutMs);

// Runs this thread's events for `ms` milliseconds without waiting for anything.
void pumpEvents(int ms);

// The one-letter state of a process from /proc/<pid>/stat ('T' stopped,
// '?' when there is no such process).
char processState(qint64 pid);

} // namespace TestSupport
