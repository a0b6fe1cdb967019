#pragma once

// Resource ids shared by rwatch.rc and the program.
#define IDI_RWATCH 1
