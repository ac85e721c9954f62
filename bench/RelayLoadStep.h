#pragma once

#include "LoadTiming.h"
#include "RelayKind.h"
#include "ServerMode.h"
#include "StepResult.h"

#include <string>
#include <vector>

// One step of the benchmark: a fresh relay, so that no step inherits another's
// client table; K players greet it, report through the warm-up and the
// measurement; the relay's CPU time and drops are read as the measurement
// begins and after the drain, its memory after the drain; then it is stopped.
// A Server with metrics is scraped every second from start to stop.
class RelayLoadStep
{
public:
    static StepResult Run(RelayKind kind, int players, const LoadTiming& timing,
                          const std::string& serverPath, const ServerMode& mode);
};
