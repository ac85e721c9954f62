#pragma once

#include <string>
#include <vector>

// How the Server is started for a step: its console mode, and whether it
// serves metrics that a scraper reads every second while the players play.
struct ServerMode
{
    bool quiet = false;
    bool metrics = false;

    // "default", "quiet", "metrics", "quiet-metrics"
    std::string Name() const
    {
        if (metrics)
        {
            return quiet ? "quiet-metrics" : "metrics";
        }
        return quiet ? "quiet" : "default";
    }
    static bool FromName(const std::string& name, ServerMode& mode)
    {
        for (const bool quiet : {false, true})
        {
            for (const bool metrics : {false, true})
            {
                const ServerMode candidate{quiet, metrics};
                if (candidate.Name() == name)
                {
                    mode = candidate;
                    return true;
                }
            }
        }
        return false;
    }
};
