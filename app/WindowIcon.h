#pragma once

#include <QIcon>

namespace relaywatch {

// The window's icon: a station in green with lines to a red digipeater and a yellow IGate on a
// black ground, drawn at 32 x 32.
QIcon relaywatchIcon();

} // namespace relaywatch
