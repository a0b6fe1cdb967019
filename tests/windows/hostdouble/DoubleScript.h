#pragma once

#include <string>

namespace relaywatch {

// The double's script (HOSTDOUBLE_SCRIPT): one command a line, carried out one per timer tick
// on the thread's message loop, as a host raises its events:
//   beacon<TAB>callsign<TAB>header<TAB>admit   NotifyBeaconData with a new station
//   mapchanged | redrawn | closing             MapHasChanged, MapRedrawn, UIView32IsClosing
//   fail<TAB>member                            from now on member fails
//   during<TAB>member<TAB>command              the next call of member (DrawText, ShowMap,
//                                              Callsign, ...) carries out command from inside
//                                              the call, before it returns; armed commands of
//                                              one member run one per call, in order
//   waitfile<TAB>path                          the script waits until a file path exists
// Blank lines and lines starting with "#" are skipped; anything else is recorded as unknown.

// Reads the script and starts its timer. Does nothing without a script.
void startScript();
// Stops the timer; what is left of the script is not run.
void stopScript();

// Carries out one command line as the script would, at once; false (and recorded) when it is
// unknown. What a test sends through the double's DoubleCommand member.
bool runCommand(const std::string& line);
// Carries out the next command armed for member by "during", if there is one.
void runArmedCommand(const std::string& member);
// Forgets every command armed by "during".
void clearArmedCommands();

} // namespace relaywatch
