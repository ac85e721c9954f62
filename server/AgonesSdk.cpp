/*
 * Tells a local sidecar over HTTP that the server is ready, then keeps reporting its health, all
 * from one background thread. Start sets the port and the flag before it creates the thread, which
 * runs Calls; Calls alternates Post, one connection per request, with Pause, which also tells it
 * when to end. Stop raises the shared atomic flag and joins the thread. Failures are printed when
 * they begin, not at each attempt, and do not end the loop.
 */
#include "AgonesSdk.h"

#include "Platform/PlatformEnvironment.h"
#include "Platform/PlatformSocket.h"

#include <cstdlib>
#include <iostream>
#include <sstream>

namespace
{
// An answer is read up to its status line; a sidecar never sends more before
// it that matters.
constexpr int kAnswerBytes = 1024;
// A sidecar that took the connection but does not answer is given this long.
constexpr int kAnswerMilliseconds = 2000;
constexpr std::uint32_t kPauseStepMilliseconds = 50;

void SayLine(std::ostream& stream, const std::string& line)
{
    // One write for the whole line, beside the receive thread's own lines.
    stream << (line + "\n") << std::flush;
}

// The status code of an answer such as "HTTP/1.1 200 OK"; 0 when there is none.
int StatusCode(const std::string& answer)
{
    // Searching backwards from position 0 can match only at the very start, so this is a prefix
    // test.
    if (answer.rfind("HTTP/", 0) != 0)
    {
        return 0;
    }
    const std::size_t space = answer.find(' ');
    // Room for the space and three characters after it: "HTTP/1.1 200" has its space at 8 and a
    // size of 12, which just passes.
    if (space == std::string::npos || answer.size() < space + 4)
    {
        return 0;
    }
    const std::string digits = answer.substr(space + 1, 3);
    // Checked before atoi, which would accept a sign or stop early at a letter and return part of
    // a number.
    if (digits.find_first_not_of("0123456789") != std::string::npos)
    {
        return 0;
    }
    return std::atoi(digits.c_str());
}
} // namespace

AgonesSdk::Port AgonesSdk::PortFromEnvironment(std::uint16_t& port, std::string& problem)
{
    std::string text;
    if (!Platform::EnvironmentValue(kPortVariable, text))
    {
        return Port::Absent;
    }
    // The length limit keeps the conversion within a long. Text such as "", "+80" or "123456"
    // becomes 0, and "99999" converts as it is; the range check below rejects them all.
    const bool digitsOnly = !text.empty() && text.size() <= 5 &&
                            text.find_first_not_of("0123456789") == std::string::npos;
    const long value = digitsOnly ? std::strtol(text.c_str(), nullptr, 10) : 0;
    if (value < 1 || value > 65535)
    {
        problem = std::string("bad value '") + text + "' for " + kPortVariable;
        return Port::Malformed;
    }
    port = static_cast<std::uint16_t>(value);
    return Port::Found;
}

AgonesSdk::~AgonesSdk()
{
    Stop();
}

bool AgonesSdk::Start(std::uint16_t sdkPort)
{
    // A second Start is refused until Stop has cleared the handle, so one object never runs two
    // threads.
    if (thread != nullptr)
    {
        return false;
    }
    port = sdkPort;
    // Ready, then Health, on a socket of their own: the library is counted.
    if (Platform::SocketStartup() != 0)
    {
        return false;
    }
    // Cleared before the thread exists; after an earlier Stop the flag is still true, and the new
    // thread would leave its loops at once.
    stopping = false;
    thread = Platform::StartThread(&AgonesSdk::Run, this);
    if (thread == nullptr)
    {
        // Balances the startup here, because Stop returns early when there is no thread and would
        // not do it.
        Platform::SocketCleanup();
        return false;
    }
    return true;
}

void AgonesSdk::Stop()
{
    if (thread == nullptr)
    {
        return;
    }
    // The order matters: the flag lets the thread finish, the join waits for it and for a request
    // in progress, and only then is the socket library released, which the thread may use until
    // its end.
    stopping = true;
    Platform::JoinThread(thread);
    thread = nullptr;
    Platform::SocketCleanup();
}

void AgonesSdk::Run(void* argument)
{
    static_cast<AgonesSdk*>(argument)->Calls();
}

void AgonesSdk::Calls()
{
    // Until the sidecar has started it refuses the connection: Ready is asked
    // again every second, and said once per run of failures, not each time.
    bool failing = false;
    std::string problem;
    // Success leaves the loop for the health calls below; a stop during the pause returns from the
    // method altogether.
    while (!stopping)
    {
        if (Post("/ready", problem))
        {
            SayLine(std::cout, "AgonesSdk(Ready): the SDK server on port " + std::to_string(port) +
                                   " knows the game server is ready");
            break;
        }
        if (!failing)
        {
            SayLine(std::cerr, "AgonesSdk(Ready): " + problem + "; asking again every " +
                                   std::to_string(kRetryMilliseconds / 1000) + " s");
            failing = true;
        }
        if (!Pause(kRetryMilliseconds))
        {
            return;
        }
    }
    failing = false;
    // The pause comes first, so the first health call follows Ready by two seconds, and a stop
    // ends the loop before another request goes out.
    while (Pause(kHealthMilliseconds))
    {
        const bool healthy = Post("/health", problem);
        if (!healthy && !failing)
        {
            SayLine(std::cerr, "AgonesSdk(Health): " + problem);
        }
        else if (healthy && failing)
        {
            SayLine(std::cerr, "AgonesSdk(Health): the SDK server answers again");
        }
        // Remembers the last result, so only changes are printed: success, failure, failure,
        // success gives one error line and one line of recovery.
        failing = !healthy;
    }
}

bool AgonesSdk::Post(const char* path, std::string& problem) const
{
    const Platform::SocketHandle socket = Platform::SocketOpen(Platform::SocketKind::Stream);
    if (socket == Platform::kNoSocket)
    {
        problem = "no socket, error " + std::to_string(Platform::SocketLastError());
        return false;
    }
    Platform::SocketAddress sidecar{};
    sidecar.family = Platform::kAddressFamilyIPv4;
    sidecar.port = Platform::HostToNetwork16(port);
    std::uint32_t loopback = 0;
    Platform::AddressTextToIPv4("127.0.0.1", &loopback);
    sidecar.address = loopback;

    std::ostringstream request;
    request << "POST " << path << " HTTP/1.1\r\n"
            << "Host: 127.0.0.1:" << port << "\r\n"
            << "Content-Type: application/json\r\n"
            << "Content-Length: 2\r\n"
            << "Connection: close\r\n\r\n{}";
    const std::string bytes = request.str();
    const std::string call = std::string("POST ") + path + " to 127.0.0.1:" + std::to_string(port);

    bool done = false;
    // The three branches each set the problem on failure and then meet at the one close below, so
    // the socket is released whatever happened.
    if (!Platform::SocketConnect(socket, sidecar))
    {
        problem = call + ": no connection, error " + std::to_string(Platform::SocketLastError());
    }
    else if (!Platform::SocketSetReceiveTimeout(socket, kAnswerMilliseconds) ||
             Platform::SocketSendTo(socket, bytes.data(), static_cast<int>(bytes.size()),
                                    sidecar) != static_cast<int>(bytes.size()))
    {
        problem = call + ": not sent, error " + std::to_string(Platform::SocketLastError());
    }
    else
    {
        std::string answer;
        char buffer[256];
        // The status line may arrive in pieces, such as "HTTP/1.1 2" and then "00 OK", so they are
        // joined until a line end shows up. A receive of zero or less ends the wait, and whatever
        // came so far is parsed.
        while (answer.find("\r\n") == std::string::npos && answer.size() < kAnswerBytes)
        {
            const int received =
                Platform::SocketReceiveFrom(socket, buffer, sizeof(buffer), nullptr);
            if (received <= 0)
            {
                break;
            }
            answer.append(buffer, static_cast<std::size_t>(received));
        }
        const int status = StatusCode(answer);
        done = status >= 200 && status < 300;
        if (!done)
        {
            problem = call + (status != 0 ? ": answered " + std::to_string(status)
                                          : std::string(": no answer"));
        }
    }
    Platform::SocketClose(socket);
    return done;
}

bool AgonesSdk::Pause(std::uint32_t milliseconds) const
{
    // Counts the steps asked for, not the time measured: 1000 ms is 20 steps of 50. The flag is
    // looked at before each step, so a stop is noticed after about one of them.
    for (std::uint32_t slept = 0; slept < milliseconds && !stopping;
         slept += kPauseStepMilliseconds)
    {
        Platform::SleepMilliseconds(kPauseStepMilliseconds);
    }
    return !stopping;
}
