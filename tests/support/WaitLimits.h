#pragma once

namespace relaywatch {

// How long a test waits for work done on another thread or by another process before it
// fails: generous, since a loaded machine or a sanitizer build can make that work slow. A
// passing test waits no longer than the work takes.
constexpr int kWorkWaitMs = 30000;

} // namespace relaywatch
