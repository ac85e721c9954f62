#include "MetricsScraper.h"

#include "HttpGet.h"

#include <chrono>

MetricsScraper::MetricsScraper(std::uint16_t port) : port(port), thread([this] { Run(); }) {}

MetricsScraper::~MetricsScraper()
{
    stopping.store(true);
    thread.join();
}

void MetricsScraper::Run()
{
    auto next = std::chrono::steady_clock::now();
    while (!stopping.load())
    {
        if (std::chrono::steady_clock::now() >= next)
        {
            const HttpAnswer answer = HttpGet(port, "/metrics", 2000);
            ++(answer.status == 200 && !answer.body.empty() ? answered : failed);
            next += std::chrono::seconds(1);
        }
        // Short naps, so that the step's end is not held up by a second.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}
