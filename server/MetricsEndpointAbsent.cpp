#include "MetricsEndpoint.h"

// Where prometheus-cpp is not available (the Windows build): the option is
// read as everywhere, and refused here.
struct MetricsEndpoint::Served
{
};

MetricsEndpoint::MetricsEndpoint() = default;

MetricsEndpoint::~MetricsEndpoint() = default;

bool MetricsEndpoint::IsBuiltIn()
{
    return false;
}

bool MetricsEndpoint::Start(const ServerMetrics&, const std::string&, int, std::string& problem)
{
    problem = "metrics are not built into this program";
    return false;
}
