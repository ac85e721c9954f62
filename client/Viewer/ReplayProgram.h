#pragma once

#include <string>

class DemoReader;

// ArenaClient --replay FILE: the recording opened before any window, then
// played in the game's window, with the replay's keys and HUD, until the
// window closes. Nothing goes on the network: no socket is opened.
class ReplayProgram
{
public:
    // False, with the one line that says why on standard error, when the
    // file is missing, unreadable, not a recording or of a newer format.
    static bool Open(DemoReader& reader, const std::string& program, const std::string& path);
    // The recording's arena, before the scene is set up: its camera starts
    // at the arena's centre.
    static void BuildArena(const DemoReader& reader);
    // Plays until the window closes; the game manager is initialised, its
    // scene a viewer's (no player). Returns the exit code.
    static int Run(const DemoReader& reader, const std::string& path);
    // What the replay's keys do, naming the movement keys in use.
    static std::string KeysLine();
};
