#pragma once

#include "Util/LogRotation.h"

#include <cstdint>
#include <string>

class LogsManager;
class Packet;

// What tells the two programs apart inside the shared code. Each program's
// entry point sets its own first thing, before any thread or component
// starts: nothing locks them, so they must not change while threads run.
//
// Until a program sets its own, the library runs with the Server's: its
// folder, an id per client component and no client receive handling. The
// Server adds nothing to the library, so the library alone (its own tests,
// for one) behaves as the relay does; code that needs the client's rules sets
// them first.
struct ProgramSettings
{
    // Runs on a client component's receive thread for every valid packet
    // from the server that is not about this client itself.
    using ClientPacketHandler = void (*)(const Packet& packet, LogsManager* logs);
    // Runs on a client component's receive thread for each copy of this
    // client's own position reports that the server sends back.
    using OwnReportHandler = void (*)(const Packet& packet);
    // Runs on a client component's receive thread when nothing has arrived
    // for a moment, so that what waits for its log is written all the same.
    using ClientIdleHandler = void (*)(LogsManager* logs);
    // Adds to a position report of the local player before it is stamped:
    // the extension record after its text. Runs on the thread that sends.
    using ReportFiller = void (*)(Packet& packet);

    // Below the local application-data folder; begins and ends with a
    // separator, so it sits between that folder and a sub-folder name.
    std::string programFolder;
    // Read by each log file when it is made: every thread's logs stay within
    // these bounds, in both programs.
    LogRotation logRotation;
    // True by default: a client component's Init always takes the id it is
    // given and every construction and destruction sets clientID back to 0,
    // so components made one after another (as the library's own tests make
    // them) do not share an id. The Server builds no client component and
    // leaves it so. False in the client: clientID is the first non-zero id
    // given to Init, for the life of the process.
    bool perComponentClientID = true;
    // Null: a client component's receive thread ends at once (the server
    // receives on its own component only).
    ClientPacketHandler handleClientPacket = nullptr;
    // Null: the copies are dropped unread.
    OwnReportHandler handleOwnReport = nullptr;
    // Null: the receive thread sleeps until a datagram comes.
    ClientIdleHandler handleClientIdle = nullptr;
    // Null: position reports carry their text only.
    ReportFiller fillReport = nullptr;
    // Where a client program's components send: the greeting, the position
    // reports and the leaving. Components keep a pointer to the text, which
    // is one more reason to set the settings before any component exists.
    std::string serverAddress = "127.0.0.1";
    int serverPort = 15000;
    // The client's player name, carried as its greeting's text; empty for
    // none. Checked before it gets here.
    std::string playerName;
    // The server as it was named (a host name or a dotted address, without
    // its port), kept for the client's settings file; serverAddress is what
    // it was looked up to.
    std::string serverHost = "127.0.0.1";
    // The client shows its connection menu before the game.
    bool showMenu = false;
    // The client looks for Servers, prints what answered and exits, without
    // a window: on the networks, or at the server when one was named.
    bool listGames = false;
    bool serverNamed = false;
    std::uint32_t listWaitMilliseconds = 1000;
    // The client neither reads nor writes its settings file.
    bool noSettings = false;
    // The movement and fire keys are taken by their place on the keyboard
    // (where W A S D T are on a US keyboard) rather than by the letters
    // Z Q S D T, whatever the layout.
    bool keysByPosition = false;
    // The client watches the match without an avatar, if the server takes
    // spectators.
    bool spectate = false;
    // The client's console leaves out its lines per datagram (the log keeps
    // them), and its player's moves are reported through the one long-lived
    // socket.
    bool quiet = false;
    // The client writes a line for each shot of another player it spawns,
    // so that a player or a test can tell which shots reached it.
    bool shotLines = false;
    // A recording to play instead of joining a game (UTF-8 path); empty to
    // play.
    std::string replayFile;

    // The folder of the named program ("Client" or "Server") below the local
    // application-data folder, with the system's separators.
    static std::string ProgramFolder(const std::string& program);

    // The Server's settings: its folder, with every other member at its
    // default. The library runs with them until a program sets its own.
    static ProgramSettings ForServer();

    static void Set(const ProgramSettings& settings);
    static const ProgramSettings& Get();
};
