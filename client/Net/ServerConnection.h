#pragma once

#include "Net/NetworkingComponentClient.h"
#include "Util/Vector2.h"

#include <cstdint>
#include <string>
#include <vector>

// The client's standing with the server, kept on its one long-lived socket:
// greeting until welcomed, proving the address right after the Welcome,
// reporting the player now and then while welcomed, greeting again when the
// server falls silent, and saying goodbye. A spectator greets as one and
// reports nothing: its repeated greeting, with its token and where its
// camera looks, keeps its place. Owns the component that receives
// everything the server sends. Main thread only; times are milliseconds of
// the frame clock, passed in.
class ServerConnection
{
public:
    // Unanswered greetings are repeated this often.
    static constexpr std::uint32_t kGreetingInterval = 1000;
    // While welcomed, the player is reported at least this often, moving or
    // not: the server sees the client is there, and its reports come back.
    static constexpr std::uint32_t kReportInterval = 2000;
    // A welcomed client that hears nothing for this long greets again; any
    // client that hears nothing for this long says the server does not
    // answer.
    static constexpr std::uint32_t kSilenceLimit = 5000;
    // A welcomed spectator greets again this often to stay.
    static constexpr std::uint32_t kKeepAliveInterval = 1000;

    ServerConnection() = default;
    // Closes the connection if it is open.
    ~ServerConnection();
    ServerConnection(const ServerConnection&) = delete;
    ServerConnection& operator=(const ServerConnection&) = delete;

    // Sets up the socket towards the server, greets and starts receiving.
    // False when the socket cannot be set up: the component has said why,
    // and the game plays offline, with no greeting and no receive thread.
    bool Open(std::uint64_t clientID, const std::string& serverAddress, int serverPort,
              std::uint32_t now);
    // The name the greetings carry; empty (the default) greets without one.
    // Before Open.
    void SetName(const std::string& playerName) { name = playerName; }
    // Watch without an avatar. Before Open.
    void SetSpectating(bool isSpectating) { spectating = isSpectating; }
    // Where the spectator's camera looks, for its next greeting.
    void SetCamera(const Vector2<float>& center) { camera = center; }
    // Once per frame.
    void Tick(std::uint32_t now);
    // Tells the server this client leaves, then stops receiving. Once.
    void Close();

    bool IsOnline() const { return isOnline; }
    bool IsWelcomed() const { return isWelcomed; }
    // Nothing came from the server for kSilenceLimit, since it was opened or
    // since it last answered.
    bool IsSilent() const { return isSilent; }
    // A spectator was welcomed as a player: the server takes no spectators
    // (and now holds a place for this client, until it says goodbye).
    bool IsRefusedAsSpectator() const { return isRefusedAsSpectator; }
    // "HOST:PORT" of the server.
    std::string ServerText() const;
    // What the player should know of the connection, a line each: where it
    // stands before the Welcome or in a silence, else the server, the ping
    // and the players present. The ping is the link's own, on the clock its
    // reports are timed by.
    std::vector<std::string> StatusLines() const;
    const NetworkingComponentClient& GetComponent() const { return component; }

private:
    void Greet(std::uint32_t now);
    void ReportPlayer(std::uint32_t now);

    NetworkingComponentClient component;
    // The component keeps a pointer to the text.
    std::string address;
    std::string name;
    int port = 0;
    bool isOnline = false;
    bool isSilent = false;
    bool isWelcomed = false;
    bool spectating = false;
    bool isRefusedAsSpectator = false;
    Vector2<float> camera;
    std::uint32_t lastGreeting = 0;
    std::uint32_t lastReport = 0;
    std::uint32_t lastHeard = 0;
    std::uint32_t heardSeen = 0;
    std::uint32_t welcomesSeen = 0;
};
