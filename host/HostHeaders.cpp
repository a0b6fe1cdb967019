#include "HostApplication.h"
#include "HostErrors.h"
