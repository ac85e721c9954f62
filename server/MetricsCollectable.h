#pragma once

#include "Relay/ServerMetrics.h"

#include <prometheus/collectable.h>
#include <prometheus/metric_family.h>

#include <string>
#include <vector>

// The server's counters as Prometheus' families, read afresh at each scrape
// on the exposer's thread; the relay thread never waits for it.
class MetricsCollectable : public prometheus::Collectable
{
public:
    MetricsCollectable(const ServerMetrics& metrics, std::string version);

    std::vector<prometheus::MetricFamily> Collect() const override;

private:
    const ServerMetrics& metrics;
    std::string version;
};
