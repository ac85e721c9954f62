#pragma once

#include <atomic>
#include <cstdint>
#include <thread>

// Reads a server's /metrics every second from a thread of its own, as a
// Prometheus would, until it is destroyed; counts the answers.
class MetricsScraper
{
public:
    explicit MetricsScraper(std::uint16_t port);
    ~MetricsScraper();
    MetricsScraper(const MetricsScraper&) = delete;
    MetricsScraper& operator=(const MetricsScraper&) = delete;

    int Answered() const { return answered.load(); }
    int Failed() const { return failed.load(); }

private:
    void Run();

    std::uint16_t port;
    std::atomic<bool> stopping{false};
    std::atomic<int> answered{0};
    std::atomic<int> failed{0};
    std::thread thread;
};
