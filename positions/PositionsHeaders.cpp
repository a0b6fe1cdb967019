#include "PositionSearch.h"
