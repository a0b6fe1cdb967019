#pragma once

#include <QIcon>

class QPainter;

namespace relaywatch {

// The window's icon: a station in green with lines to a red digipeater and a yellow IGate on a
// black ground, drawn at 32 x 32.
QIcon relaywatchIcon();

// Paints that drawing into the square of side pixels at the painter's origin (the package's
// PNG icons are painted by it too).
void paintRelaywatchIcon(QPainter& painter, int side);

} // namespace relaywatch
