#pragma once

#include <ostream>
#include <set>
#include <string>

struct ProgramSettings;

// The player's settings between two runs: a small text file of
// "key = value" lines (name, server, port, keys) under a comment, written
// when the connection menu plays and read at the next start, where its
// values stand in for the options that were not given.
class SettingsFile
{
public:
    struct Values
    {
        bool hasName = false;
        std::string name; // empty: no name
        bool hasServer = false;
        std::string server; // a host name or a dotted address, no port
        bool hasPort = false;
        int port = 0;
        bool hasKeys = false;
        bool keysByPosition = false;
    };

    // client.conf in the system's settings folder; empty when it names none.
    static std::string DefaultPath();

    // The values of the file at path; a file that is missing holds none. A
    // line that cannot be read is skipped with one line on warnings naming
    // the file and the line's number.
    static Values Read(const std::string& path, std::ostream& warnings);
    // The values into settings, each unless its option was given; a server
    // whose name has no IPv4 address is left out with a line on warnings.
    static void Apply(const Values& values, const std::string& path,
                      const std::set<std::string>& givenOptions, ProgramSettings& settings,
                      std::ostream& warnings);
    // Writes the settings' name, server, port and keys: a file beside it
    // first, renamed over the old one, so that a crash never leaves half a
    // file. False, with one line on warnings, when it could not be written.
    static bool Write(const std::string& path, const ProgramSettings& settings,
                      std::ostream& warnings);
};
