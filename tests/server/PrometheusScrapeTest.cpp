// A real Prometheus scraping the real Server: Debian's prometheus on a
// loopback port of its own, with a temporary data folder and a scrape
// configuration that names the Server's metrics end, every second. Two test
// players greet and report; Prometheus' query API then tells how many play
// and how their reports grow, and promtool accepts what the Server serves.
#include "HttpGet.h"
#include "RunningServer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>
#include <thread>

namespace
{
// Prometheus takes a few seconds to start, and each answer needs a scrape.
constexpr int kPrometheusTimeout = 60000;

// The first sample's value in a query's answer: ..."value":[1734000000.1,"2"]...
std::string FirstValue(const std::string& answer)
{
    const std::size_t value = answer.find("\"value\":[");
    const std::size_t comma = value == std::string::npos ? value : answer.find(',', value);
    const std::size_t open = comma == std::string::npos ? comma : answer.find('"', comma);
    const std::size_t close = open == std::string::npos ? open : answer.find('"', open + 1);
    return close == std::string::npos ? std::string() : answer.substr(open + 1, close - open - 1);
}

class PrometheusScrape : public ::testing::Test
{
protected:
    void SetUp() override
    {
        metricsPort = FreeTcpPort();
        ASSERT_TRUE(server.Start({"--metrics", "127.0.0.1:" + std::to_string(metricsPort)}))
            << server.Err();
        ASSERT_FALSE(folder.Path().empty());
        {
            std::ofstream config(folder.Path() + "/prometheus.yml");
            config << "global:\n"
                      "  scrape_interval: 1s\n"
                      "  evaluation_interval: 1s\n"
                      "scrape_configs:\n"
                      "  - job_name: zentrofa\n"
                      "    static_configs:\n"
                      "      - targets: ['127.0.0.1:"
                   << metricsPort << "']\n";
        }
        webPort = FreeTcpPort();
        ASSERT_TRUE(prometheus.Start(
            ZENTROFA_PROMETHEUS,
            {"--config.file=" + folder.Path() + "/prometheus.yml",
             "--storage.tsdb.path=" + folder.Path() + "/data",
             "--web.listen-address=127.0.0.1:" + std::to_string(webPort), "--log.level=warn"},
            {}, folder.Path() + "/prometheus.out", folder.Path() + "/prometheus.err"));
    }

    void TearDown() override
    {
        EXPECT_EQ(prometheus.Stop(RunningServer::kTimeout), 0)
            << ReadWholeFile(folder.Path() + "/prometheus.err");
        EXPECT_EQ(server.Stop(), "");
    }

    // Asks again, a player's report between tries, until the value of the
    // query pleases or the time runs out; the last value.
    template <typename Pleases> std::string WaitForQuery(const std::string& query, Pleases pleases)
    {
        const auto deadline =
            std::chrono::steady_clock::now() + std::chrono::milliseconds(kPrometheusTimeout);
        std::string value;
        while (std::chrono::steady_clock::now() < deadline)
        {
            Report();
            value = FirstValue(HttpGet(webPort, "/api/v1/query?query=" + query).body);
            if (!value.empty() && pleases(value))
            {
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(250));
        }
        return value;
    }

    void Report()
    {
        ++number;
        if (firstEntity != 0)
        {
            server.Report(first, 1, number, firstEntity, static_cast<float>(number));
            server.Report(second, 2, number, secondEntity, static_cast<float>(number));
        }
    }

    RunningServer server;
    TempDirectory folder;
    TestProcess prometheus;
    std::uint16_t metricsPort = 0;
    std::uint16_t webPort = 0;
    UdpTestSocket first;
    UdpTestSocket second;
    std::uint32_t firstEntity = 0;
    std::uint32_t secondEntity = 0;
    std::uint32_t number = 1;
};
} // namespace

TEST_F(PrometheusScrape, PrometheusReadsThePlayersAndTheirGrowingReports)
{
    firstEntity = server.Greet(first, 1);
    secondEntity = server.Greet(second, 2);
    ASSERT_NE(firstEntity, 0u);
    ASSERT_NE(secondEntity, 0u);

    const std::string players =
        WaitForQuery("zentrofa_players", [](const std::string& value) { return value == "2"; });
    EXPECT_EQ(players, "2") << ReadWholeFile(folder.Path() + "/prometheus.err");
    const std::string positions = "zentrofa_datagrams_received_total%7Btype%3D%22position%22%7D";
    const std::string before = WaitForQuery(positions, [](const std::string& value)
                                            { return std::atof(value.c_str()) > 0; });
    const std::string after =
        WaitForQuery(positions, [&](const std::string& value)
                     { return std::atof(value.c_str()) > std::atof(before.c_str()); });
    EXPECT_GT(std::atof(after.c_str()), std::atof(before.c_str()));
    std::cout << "[ figures  ] Prometheus: zentrofa_players " << players
              << ", zentrofa_datagrams_received_total{type=\"position\"} " << before << " then "
              << after << std::endl;

    // promtool reads the exposition from its standard input.
    const HttpAnswer scraped = HttpGet(metricsPort, "/metrics");
    ASSERT_EQ(scraped.status, 200);
    {
        std::ofstream file(folder.Path() + "/metrics.txt");
        file << scraped.body;
    }
    TestProcess promtool;
    ASSERT_TRUE(promtool.Start("/bin/sh",
                               {"-c", std::string("exec ") + ZENTROFA_PROMTOOL +
                                          " check metrics < '" + folder.Path() + "/metrics.txt'"},
                               {}, folder.Path() + "/promtool.out",
                               folder.Path() + "/promtool.err"));
    EXPECT_EQ(promtool.WaitForExit(RunningServer::kTimeout), 0)
        << ReadWholeFile(folder.Path() + "/promtool.out")
        << ReadWholeFile(folder.Path() + "/promtool.err");
}
