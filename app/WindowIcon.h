#pragma once

#include <QIcon>

// The window's icon: a station in green with lines to a red digipeater and a yellow IGate on a
// black ground, drawn at 32 x 32.
QIcon relaywatchIcon();
