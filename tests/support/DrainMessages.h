#pragma once

namespace krm::test {

// Empties this thread's message queue: a session or a tool run leaves the mode reports it did not
// pump behind in it, and the next test must not take them for its own.
void DrainMessages();

}  // namespace krm::test
