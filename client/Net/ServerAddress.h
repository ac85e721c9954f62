#pragma once

#include <cstdint>
#include <string>

// Where the client sends: a server given as HOST[:PORT] on the command line
// or typed into the connection menu. HOST is a dotted IPv4 address or a host
// name, looked up once here so that the game never waits on a resolver.
class ServerAddress
{
public:
    enum class Outcome
    {
        Found,
        Malformed,  // not HOST[:PORT], or the port is not 1 to 65535
        NotResolved // a host name without an IPv4 address
    };

    static constexpr int kDefaultPort = 15000;

    // On Found, address holds the dotted IPv4 address and port the port
    // (kDefaultPort when the text names none); otherwise both are unchanged.
    static Outcome Parse(const std::string& text, std::string& address, int& port);
    // A port typed on its own, as in the menu's port box: 1 to 65535.
    static bool ParsePort(const std::string& text, int& port);
    // A network-order IPv4 address as dotted text.
    static std::string DottedText(std::uint32_t networkOrder);
};
