#pragma once

#include "Relay/ServerMetrics.h"

#include <memory>
#include <string>

// Where Prometheus scrapes the server: an HTTP end on a TCP port of its own
// that hands out the counters at /metrics. Its threads start in Start and
// end with the object, which must therefore go before the counters and the
// socket they read. Built on prometheus-cpp's exposer where the program has
// it; elsewhere (Windows) it is absent and says so.
class MetricsEndpoint
{
public:
    MetricsEndpoint();
    ~MetricsEndpoint();
    MetricsEndpoint(const MetricsEndpoint&) = delete;
    MetricsEndpoint& operator=(const MetricsEndpoint&) = delete;

    static bool IsBuiltIn();
    // Listens on address:port and serves metrics from then on; false, with
    // the problem said, when it cannot (the port taken, most often).
    bool Start(const ServerMetrics& metrics, const std::string& address, int port,
               std::string& problem);

private:
    struct Served;
    std::unique_ptr<Served> served;
};
