// The server's receive path under a short sequence of datagrams from a few
// loopback senders, with silences between them: size check, checksum, dump,
// sender check and every action, the socket replaced by a recorder that
// checks each datagram the server would send.
#include "DatagramDecoder.h"
#include "FuzzCheck.h"
#include "FuzzEnvironment.h"
#include "FuzzInput.h"
#include "LogsManager.h"
#include "NetworkingComponentServer.h"
#include "Packet.h"
#include "ServerSettings.h"
#include "ThreadStruct.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <vector>

namespace
{
// Small limits, so that short inputs fill the table, exhaust an IP's share
// and its new ids, and outlast the silences.
ServerSettings Limits()
{
    ServerSettings settings;
    settings.maxClients = 4;
    settings.timeoutMilliseconds = 2000;
    settings.forgetAfterMilliseconds = 8000;
    settings.newIdsBurstPerIP = 3;
    settings.newIdsPerSecondPerIP = 1.0;
    return settings;
}

std::vector<Platform::SocketAddress> Senders()
{
    std::vector<Platform::SocketAddress> senders;
    for (std::uint8_t host = 1; host <= 3; ++host)
    {
        for (std::uint16_t port = 40001; port <= 40003; ++port)
        {
            senders.push_back(DatagramDecoder::Loopback(host, port));
        }
    }
    return senders;
}

bool SameAddress(const Platform::SocketAddress& a, const Platform::SocketAddress& b)
{
    return a.address == b.address && a.port == b.port;
}

void CheckSent(const NetworkingComponentServer& server, const void* data, int length,
               const Platform::SocketAddress& to)
{
    FuzzCheck(length == Packet::kWireSize, "every datagram sent is 1056 bytes");
    Packet sent;
    sent.CopyFrom(data, length);
    std::uint64_t checksum = 0;
    FuzzCheck(sent.VerifyChecksum(checksum), "every datagram sent carries a valid checksum");
    bool known = false;
    for (const auto& [id, record] : server.GetClients().GetRecords())
    {
        (void)id;
        known = known || SameAddress(record.address, to);
    }
    FuzzCheck(known, "nothing is sent to an address not in the table");
}

void CheckTable(const NetworkingComponentServer& server, const ServerSettings& settings)
{
    const ClientTable& table = server.GetClients();
    FuzzCheck(table.GetRecords().size() <= settings.maxClients, "the table stays within its cap");
    std::map<std::uint32_t, std::size_t> perIP;
    for (const auto& [id, record] : table.GetRecords())
    {
        (void)id;
        ++perIP[record.address.address];
    }
    for (const auto& [ip, count] : perIP)
    {
        (void)ip;
        FuzzCheck(count <= settings.ClientsPerIP(), "one IP holds no more than its share");
    }
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzEnvironment::Start(ProgramSettings());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzEnvironment::Reset();
    static const DatagramDecoder decoder(Senders(), {1, 2, 3, 0xffffffffffffffffULL});
    const ServerSettings settings = Limits();

    ThreadStruct thread;
    thread.logsManager = new LogsManager("Thread_1.logs", "ThreadsLogs");
    thread.logsManager->Remove();
    NetworkingComponentServer server(settings);
    std::size_t sentThisStep = 0;
    server.SetOutgoing(
        [&server, &sentThisStep](const void* bytes, int length, const Platform::SocketAddress& to)
        {
            ++sentThisStep;
            CheckSent(server, bytes, length, to);
        });
    const auto state = std::make_unique<DatagramDecoder::ReceiveState>();

    FuzzInput input(data, size);
    // A few dozen steps are enough to reach every state; longer inputs would
    // only slow the fuzzer down.
    for (int step = 0; step < 64 && !input.IsEmpty(); ++step)
    {
        sentThisStep = 0;
        if (input.Byte() % 4 == 3)
        {
            // A quiet spell: the receive thread wakes without a datagram.
            FuzzEnvironment::Advance(static_cast<std::uint32_t>(input.Uint16()) * 10);
        }
        else
        {
            const int length = decoder.Next(input, *state);
            server.HandleDatagram(thread, *state, length);
        }
        server.LookAfterClients(thread);
        CheckTable(server, settings);
        // A relay, a roster and the returns a report brings: bounded by the
        // table whatever arrived.
        FuzzCheck(sentThisStep <= 4 * settings.maxClients + 1,
                  "the work per datagram stays bounded");
    }
    return 0;
}
