#include "MetricsEndpoint.h"

#include "MetricsCollectable.h"

#include <prometheus/exposer.h>

#include <exception>

#ifndef ZENTROFA_VERSION
#error "ZENTROFA_VERSION names the version the metrics report"
#endif

struct MetricsEndpoint::Served
{
    std::shared_ptr<MetricsCollectable> collectable;
    // Declared last, so that its threads end before the collectable goes.
    std::unique_ptr<prometheus::Exposer> exposer;
};

MetricsEndpoint::MetricsEndpoint() = default;

MetricsEndpoint::~MetricsEndpoint() = default;

bool MetricsEndpoint::IsBuiltIn()
{
    return true;
}

bool MetricsEndpoint::Start(const ServerMetrics& metrics, const std::string& address, int port,
                            std::string& problem)
{
    auto started = std::make_unique<Served>();
    started->collectable = std::make_shared<MetricsCollectable>(metrics, ZENTROFA_VERSION);
    // The exposer says a failed start only by throwing; one scrape at a time
    // is plenty for Prometheus, hence one thread.
    try
    {
        started->exposer =
            std::make_unique<prometheus::Exposer>(address + ":" + std::to_string(port), 1);
    }
    catch (const std::exception&)
    {
        problem = "cannot serve metrics on " + address + ":" + std::to_string(port) +
                  " (the port is taken, or the address is not this machine's)";
        return false;
    }
    started->exposer->RegisterCollectable(started->collectable);
    served = std::move(started);
    return true;
}
