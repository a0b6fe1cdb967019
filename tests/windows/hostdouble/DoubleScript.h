#pragma once

namespace relaywatch {

// The double's script (HOSTDOUBLE_SCRIPT): one command a line, carried out one per timer tick
// on the thread's message loop, as a host raises its events:
//   beacon<TAB>callsign<TAB>header<TAB>admit   NotifyBeaconData with a new station
//   mapchanged | redrawn | closing             MapHasChanged, MapRedrawn, UIView32IsClosing
//   fail<TAB>member                            from now on member fails
//   waitfile<TAB>path                          the script waits until a file path exists
// Blank lines and lines starting with "#" are skipped; anything else is recorded as unknown.

// Reads the script and starts its timer. Does nothing without a script.
void startScript();
// Stops the timer; what is left of the script is not run.
void stopScript();

} // namespace relaywatch
