/*
 * Turns one reading of the relay's counters into the metric families that prometheus-cpp writes
 * out at a scrape. Collect takes a single snapshot and builds the whole list from it, so the
 * figures of a scrape belong to the same reading. The helpers build on one another: Family makes a
 * named family without samples, Value makes a sample, and Single, Labelled and RelayHistogram put
 * the two together. Nothing is stored between scrapes; the object holds the version text and a
 * reference to the counters, which must outlive it.
 */
#include "MetricsCollectable.h"

#include <prometheus/client_metric.h>
#include <prometheus/metric_type.h>

#include <cstdint>
#include <utility>

namespace
{
using prometheus::ClientMetric;
using prometheus::MetricFamily;
using prometheus::MetricType;

// Label values: a small fixed set each, in the order of the enumerations.
const char* const kDatagramTypes[ServerMetrics::kDatagramKinds] = {"hello", "welcome", "disconnect",
                                                                   "position", "other"};
// A name's place must match its enumerator's number, or counts are reported under the wrong
// reason. Too many names do not compile, but too few do: the last entries become null, and
// Labelled would build a label's string from a null pointer. A kind added to ServerMetrics
// therefore needs its name here.
const char* const kRefusalReasons[ServerMetrics::kRefusalKinds] = {
    "checksum", "spoofed", "table_full", "ip_limit", "stale", "info_request", "info_rate"};

MetricFamily Family(const char* name, const char* help, MetricType type)
{
    MetricFamily family;
    family.name = name;
    family.help = help;
    family.type = type;
    return family;
}

// A ClientMetric has a field for each metric type, and the family's type decides which one is
// written out, so the type given here must be the family's own. Whatever is not a Counter lands in
// the gauge. The double holds whole numbers exactly up to 2^53; larger counts may be rounded.
ClientMetric Value(MetricType type, std::uint64_t value,
                   std::vector<ClientMetric::Label> labels = {})
{
    ClientMetric metric;
    metric.label = std::move(labels);
    if (type == MetricType::Counter)
    {
        metric.counter.value = static_cast<double>(value);
    }
    else
    {
        metric.gauge.value = static_cast<double>(value);
    }
    return metric;
}

// One type serves both the family and its sample, so the two cannot disagree.
MetricFamily Single(const char* name, const char* help, MetricType type, std::uint64_t value)
{
    MetricFamily family = Family(name, help, type);
    family.metric.push_back(Value(type, value));
    return family;
}

// Count is deduced from both arrays, so names and counts of different lengths do not compile. A
// count of 0 still gets its sample, which keeps the set of series the same from the first scrape
// on.
template <int Count>
MetricFamily Labelled(const char* name, const char* help, const char* label,
                      const char* const (&values)[Count], const std::uint64_t (&counts)[Count])
{
    MetricFamily family = Family(name, help, MetricType::Counter);
    for (int index = 0; index < Count; ++index)
    {
        family.metric.push_back(
            Value(MetricType::Counter, counts[index], {{label, values[index]}}));
    }
    return family;
}

// Prometheus wants cumulative buckets, while the snapshot holds separate counts, with one more
// entry for times past the last bound. Counts of 5, 3 and 0 with 2 past the last bound come out as
// 5, 8 and 8, and a sample count of 10.
MetricFamily RelayHistogram(const ServerMetrics::Snapshot& snapshot)
{
    MetricFamily family = Family("zentrofa_relay_seconds",
                                 "Time from the receive that brought a position report to the "
                                 "hand-off of its last relayed copy.",
                                 MetricType::Histogram);
    ClientMetric metric;
    std::uint64_t cumulative = 0;
    for (int bucket = 0; bucket < ServerMetrics::kRelayBuckets; ++bucket)
    {
        cumulative += snapshot.relayBuckets[bucket];
        ClientMetric::Bucket bound;
        // Microseconds to seconds, as the family's name says: 250 becomes 0.00025. The divisor is
        // a double, so the fraction is kept.
        bound.upper_bound = ServerMetrics::kRelayBucketMicroseconds[bucket] / 1e6;
        bound.cumulative_count = cumulative;
        metric.histogram.bucket.push_back(bound);
    }
    // The count is the buckets' sum, so that +Inf always equals it.
    metric.histogram.sample_count =
        cumulative + snapshot.relayBuckets[ServerMetrics::kRelayBuckets];
    metric.histogram.sample_sum = static_cast<double>(snapshot.relayNanoseconds) / 1e9;
    family.metric.push_back(std::move(metric));
    return family;
}
} // namespace

MetricsCollectable::MetricsCollectable(const ServerMetrics& metrics, std::string version)
    : metrics(metrics), version(std::move(version))
{
}

std::vector<MetricFamily> MetricsCollectable::Collect() const
{
    const ServerMetrics::Snapshot snapshot = metrics.Read();
    std::vector<MetricFamily> families;
    families.push_back(Single("zentrofa_players", "Players the server knows now.",
                              MetricType::Gauge, snapshot.players));
    families.push_back(Single("zentrofa_players_max", "Players the server may know at once.",
                              MetricType::Gauge, snapshot.playersMax));
    families.push_back(Single("zentrofa_spectators",
                              "Spectators the server knows now; no player counts among them.",
                              MetricType::Gauge, snapshot.spectators));
    families.push_back(Labelled("zentrofa_datagrams_received_total",
                                "Datagrams received, by message type (other: a wrong checksum or "
                                "an unknown type).",
                                "type", kDatagramTypes, snapshot.received));
    families.push_back(Single("zentrofa_datagrams_sent_total", "Datagrams handed to the system.",
                              MetricType::Counter, snapshot.sent));
    families.push_back(Single("zentrofa_bytes_received_total", "Bytes of the datagrams received.",
                              MetricType::Counter, snapshot.bytesReceived));
    families.push_back(Single("zentrofa_bytes_sent_total",
                              "Bytes of the datagrams handed to the system.", MetricType::Counter,
                              snapshot.bytesSent));
    families.push_back(Labelled("zentrofa_rejected_total", "Datagrams refused, by reason.",
                                "reason", kRefusalReasons, snapshot.refused));
    // The family is left out where the snapshot has no such figure, so that a missing number is
    // not read as zero drops.
    if (snapshot.hasSocketDrops)
    {
        families.push_back(Single("zentrofa_socket_drops_total",
                                  "Datagrams the system dropped at the server's socket.",
                                  MetricType::Counter, snapshot.socketDrops));
    }
    // The enumerator's number is the index into clientChanges, here and in the two families below.
    families.push_back(Single(
        "zentrofa_clients_moved_total", "Clients followed to a new address.", MetricType::Counter,
        snapshot.clientChanges[static_cast<int>(ServerMetrics::ClientChange::Moved)]));
    families.push_back(Single(
        "zentrofa_clients_timed_out_total", "Clients silent past the timeout.", MetricType::Counter,
        snapshot.clientChanges[static_cast<int>(ServerMetrics::ClientChange::TimedOut)]));
    families.push_back(
        Single("zentrofa_clients_unreachable_total",
               "Clients removed because their port closed and they did not come back in time.",
               MetricType::Counter,
               snapshot.clientChanges[static_cast<int>(ServerMetrics::ClientChange::Unreachable)]));
    families.push_back(RelayHistogram(snapshot));
    // A sample's value is a number, so the version travels as a label on a constant 1.
    MetricFamily build =
        Family("zentrofa_build_info", "The server's version; always 1.", MetricType::Gauge);
    build.metric.push_back(Value(MetricType::Gauge, 1, {{"version", version}}));
    families.push_back(std::move(build));
    return families;
}
