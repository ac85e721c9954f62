// The real Server under Agones: with AGONES_SDK_HTTP_PORT set it calls the
// SDK's REST API on 127.0.0.1, here a stand-in sidecar that records what it
// is asked and answers as it is told.
#include "HttpGet.h"
#include "RunningServer.h"
#include "TextSearch.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace
{
struct Request
{
    std::string line; // "POST /ready HTTP/1.1"
    std::string body;
    // Whether the Server had said it was bound when the request came.
    bool serverBound;
};

// Answers every request with the status it is given, one request per
// connection as the Server sends them, and keeps them in order.
class StandInSidecar
{
public:
    StandInSidecar(std::uint16_t port, int status, const RunningServer& server)
        : status(status), server(server)
    {
        listener = Platform::SocketOpen(Platform::SocketKind::Stream);
        listening = listener != Platform::kNoSocket &&
                    Platform::SocketBind(listener, LoopbackAddress(port)) &&
                    Platform::SocketListen(listener);
        if (listening)
        {
            worker = std::thread([this] { Serve(); });
        }
    }
    ~StandInSidecar()
    {
        stopping = true;
        if (worker.joinable())
        {
            worker.join();
        }
        Platform::SocketClose(listener);
    }

    bool Listening() const { return listening; }
    std::vector<Request> Requests() const
    {
        std::lock_guard<std::mutex> lock(mutex);
        return requests;
    }
    int CountOf(const std::string& line) const
    {
        int count = 0;
        for (const Request& request : Requests())
        {
            count += request.line == line ? 1 : 0;
        }
        return count;
    }

private:
    void Serve()
    {
        while (!stopping)
        {
            bool readable = false;
            if (Platform::SocketWaitReadable(&listener, &readable, 1, 50) <= 0 || !readable)
            {
                continue;
            }
            const Platform::SocketHandle connection = Platform::SocketAccept(listener, nullptr);
            if (connection == Platform::kNoSocket)
            {
                continue;
            }
            Platform::SocketSetReceiveTimeout(connection, RunningServer::kTimeout);
            Request request = ReadRequest(connection);
            // The server writes its bound line before it returns from binding.
            request.serverBound =
                server.Out().find("NetworkingComponent(): Successfully bound on port: ") !=
                std::string::npos;
            {
                std::lock_guard<std::mutex> lock(mutex);
                requests.push_back(request);
            }
            const std::string answer = "HTTP/1.1 " + std::to_string(status) +
                                       (status == 200 ? " OK" : " Internal Server Error") +
                                       "\r\nContent-Type: application/json\r\n"
                                       "Content-Length: 2\r\nConnection: close\r\n\r\n{}";
            Platform::SocketSendTo(connection, answer.data(), static_cast<int>(answer.size()),
                                   LoopbackAddress(0));
            Platform::SocketClose(connection);
        }
    }

    // The head up to its blank line, then as many body bytes as it announces.
    static Request ReadRequest(Platform::SocketHandle connection)
    {
        std::string bytes;
        char buffer[512];
        std::size_t headEnd = std::string::npos;
        std::size_t length = 0;
        while (bytes.size() < 65536)
        {
            headEnd = bytes.find("\r\n\r\n");
            if (headEnd != std::string::npos)
            {
                const std::size_t field = bytes.find("Content-Length: ");
                length = field < headEnd ? std::stoul(bytes.substr(field + 16)) : 0;
                if (bytes.size() >= headEnd + 4 + length)
                {
                    break;
                }
            }
            const int received =
                Platform::SocketReceiveFrom(connection, buffer, sizeof(buffer), nullptr);
            if (received <= 0)
            {
                break;
            }
            bytes.append(buffer, static_cast<std::size_t>(received));
        }
        Request request{};
        request.line = bytes.substr(0, bytes.find("\r\n"));
        if (headEnd != std::string::npos)
        {
            request.body = bytes.substr(headEnd + 4, length);
        }
        return request;
    }

    const int status;
    // Only its console is read, from the sidecar's thread.
    const RunningServer& server;
    Platform::SocketHandle listener = Platform::kNoSocket;
    bool listening = false;
    std::atomic<bool> stopping{false};
    std::thread worker;
    mutable std::mutex mutex;
    std::vector<Request> requests; // guarded by mutex
};

const std::string kReady = "POST /ready HTTP/1.1";
const std::string kHealth = "POST /health HTTP/1.1";
constexpr int kSdkTimeout = 20000;

// A server told where its SDK server listens: on a port of the test's own.
class ServerAgones : public ::testing::Test
{
protected:
    void SetUp() override
    {
        sdkPort = FreeTcpPort();
        ASSERT_NE(sdkPort, 0);
    }

    bool StartServer(const std::vector<std::string>& arguments = {})
    {
        return server.Start(arguments, {{"AGONES_SDK_HTTP_PORT", std::to_string(sdkPort)}});
    }

    std::uint16_t sdkPort = 0;
    RunningServer server;
};
} // namespace

// Ready once, after the relay's port is bound, then Health every few seconds;
// each a POST with an empty JSON body. The relay serves meanwhile, and the
// calls end with the server's clean stop.
TEST_F(ServerAgones, SaysReadyOnceBoundThenHealthAndStopsCleanly)
{
    StandInSidecar sidecar(sdkPort, 200, server);
    ASSERT_TRUE(sidecar.Listening());
    ASSERT_TRUE(StartServer({"--quiet"}));

    ASSERT_TRUE(WaitUntil([&] { return sidecar.CountOf(kHealth) >= 2; }, kSdkTimeout))
        << "requests: " << sidecar.Requests().size();
    UdpTestSocket player;
    EXPECT_NE(server.Greet(player, 7), 0u);
    EXPECT_EQ(server.Stop(), "");
    const std::vector<Request> requests = sidecar.Requests();
    ASSERT_GE(requests.size(), 3u);
    EXPECT_EQ(requests[0].line, kReady);
    EXPECT_TRUE(requests[0].serverBound);
    EXPECT_EQ(sidecar.CountOf(kReady), 1);
    for (const Request& request : requests)
    {
        EXPECT_EQ(request.body, "{}") << request.line;
    }
    EXPECT_EQ(CountOf(server.Out(), "AgonesSdk(Ready): the SDK server on port " +
                                        std::to_string(sdkPort) +
                                        " knows the game server is ready\n"),
              1);
    EXPECT_EQ(server.Err(), "");
}

// The sidecar starts after the game server, as it may in a pod: Ready is
// asked again until it is taken, the first refusal said once on standard
// error, and the relay serves all along.
TEST_F(ServerAgones, AsksReadyAgainUntilTheSidecarListens)
{
    ASSERT_TRUE(StartServer());
    const std::string refused =
        "AgonesSdk(Ready): POST /ready to 127.0.0.1:" + std::to_string(sdkPort) + ": no connection";
    ASSERT_TRUE(
        WaitUntil([&] { return server.Err().find(refused) != std::string::npos; }, kSdkTimeout));
    UdpTestSocket player;
    EXPECT_NE(server.Greet(player, 7), 0u);

    StandInSidecar sidecar(sdkPort, 200, server);
    ASSERT_TRUE(sidecar.Listening());
    ASSERT_TRUE(WaitUntil([&] { return sidecar.CountOf(kHealth) >= 1; }, kSdkTimeout));
    EXPECT_EQ(server.Stop(), "");
    EXPECT_EQ(sidecar.Requests()[0].line, kReady);
    EXPECT_EQ(sidecar.CountOf(kReady), 1);
    EXPECT_EQ(CountOf(server.Err(), refused), 1) << server.Err();
}

// A sidecar that answers with errors is said on standard error, and nothing
// else changes: the relay serves, Ready is asked again, the stop is clean.
TEST_F(ServerAgones, SidecarErrorsAreSaidNeverFatal)
{
    StandInSidecar sidecar(sdkPort, 500, server);
    ASSERT_TRUE(sidecar.Listening());
    ASSERT_TRUE(StartServer());
    ASSERT_TRUE(WaitUntil([&] { return sidecar.CountOf(kReady) >= 3; }, kSdkTimeout));
    UdpTestSocket first;
    UdpTestSocket second;
    const std::uint32_t entity = server.Greet(first, 7);
    ASSERT_NE(entity, 0u);
    ASSERT_NE(server.Greet(second, 8), 0u);
    ASSERT_TRUE(server.Report(first, 7, 2, entity, 12.0f));
    Packet relayed;
    EXPECT_TRUE(ReceiveMatching(second, relayed,
                                [](const Packet& packet) { return IsReportAt(packet, 7, 12.0f); }));
    EXPECT_EQ(server.Stop(), "");
    EXPECT_EQ(sidecar.CountOf(kHealth), 0);
    EXPECT_EQ(CountOf(server.Err(), "AgonesSdk(Ready): POST /ready to 127.0.0.1:" +
                                        std::to_string(sdkPort) + ": answered 500"),
              1)
        << server.Err();
    EXPECT_EQ(server.Out().find("AgonesSdk"), std::string::npos);
}

// A port that is not one is said, and the server runs as without Agones.
TEST_F(ServerAgones, AMalformedPortIsSaidAndIgnored)
{
    ASSERT_TRUE(server.Start({}, {{"AGONES_SDK_HTTP_PORT", "9358x"}}));
    UdpTestSocket player;
    EXPECT_NE(server.Greet(player, 7), 0u);
    EXPECT_EQ(server.Stop(), "");
    EXPECT_EQ(server.Err(),
              "AgonesSdk(): bad value '9358x' for AGONES_SDK_HTTP_PORT, no SDK calls\n");
}
