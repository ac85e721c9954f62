#pragma once

#include "Util/ProgramSettings.h"

// The client program's settings of the shared code; its entry point sets them
// before anything else runs.
ProgramSettings ArenaClientSettings();
