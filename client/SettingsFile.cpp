/*
 * Reads, applies and writes the client's settings as lines of text. Read checks each line by
 * itself and gathers what it accepts in Values, whose has-flags tell a setting that was read from
 * one that was absent. Apply then copies those into ProgramSettings, giving way to the command
 * line, and it is there that the server's name is looked up. Write goes the other way, from
 * ProgramSettings to the file, so a key added to one side needs its match on the other.
 */
#include "SettingsFile.h"

#include "Net/PlayerName.h"
#include "Net/ServerAddress.h"
#include "Platform/PlatformFiles.h"
#include "Platform/PlatformFolders.h"
#include "Util/ProgramSettings.h"

#include <filesystem>
#include <fstream>
#include <system_error>

namespace
{
const char* const kFileName = "client.conf";

// The \r is for files with Windows line ends read where getline leaves it in: "ab \r" becomes
// "ab".
std::string Trimmed(const std::string& text)
{
    const std::size_t first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos)
    {
        return "";
    }
    const std::size_t last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

// Empty when the line was taken, else why not.
std::string TakeLine(const std::string& key, const std::string& value, SettingsFile::Values& values)
{
    if (key == "name")
    {
        std::string problem;
        // An empty name is accepted unchecked and still sets hasName, so it can clear a name set
        // before.
        if (!value.empty() && !PlayerName::IsAcceptable(value, problem))
        {
            return "the name " + problem;
        }
        values.hasName = true;
        values.name = value;
        return "";
    }
    if (key == "server")
    {
        // A host only: the port has its own line.
        if (value.empty() || value.find(':') != std::string::npos ||
            value.find_first_of(" \t") != std::string::npos)
        {
            return "the server is not a host name or an IPv4 address";
        }
        values.hasServer = true;
        values.server = value;
        return "";
    }
    if (key == "port")
    {
        int port = 0;
        if (!ServerAddress::ParsePort(value, port))
        {
            return "the port is not a number from 1 to 65535";
        }
        values.hasPort = true;
        values.port = port;
        return "";
    }
    if (key == "keys")
    {
        if (value != "letters" && value != "positions")
        {
            return "keys is neither letters nor positions";
        }
        values.hasKeys = true;
        values.keysByPosition = value == "positions";
        return "";
    }
    // The text completes Read's warning, hence no capital and no full stop.
    return "no setting is called '" + key + "'";
}
} // namespace

std::string SettingsFile::DefaultPath()
{
    std::string folder;
    if (!Platform::GetSettingsFolder(folder))
    {
        return "";
    }
    return folder + Platform::kPathSeparator + kFileName;
}

SettingsFile::Values SettingsFile::Read(const std::string& path, std::ostream& warnings)
{
    Values values;
    // A file that does not open makes the first getline fail, so the defaults are returned without
    // a warning.
    std::ifstream file(std::filesystem::u8path(path));
    std::string line;
    // Blank and comment lines are counted too, so that the number in a warning is the line's place
    // in the file.
    for (int number = 1; std::getline(file, line); ++number)
    {
        const std::string text = Trimmed(line);
        if (text.empty() || text[0] == '#')
        {
            continue;
        }
        // The first '=' splits the line, so "name = a=b" gives the value "a=b". When a key comes
        // twice, the later accepted line wins.
        const std::size_t equals = text.find('=');
        const std::string problem = equals == std::string::npos
                                        ? "it is not 'key = value'"
                                        : TakeLine(Trimmed(text.substr(0, equals)),
                                                   Trimmed(text.substr(equals + 1)), values);
        if (!problem.empty())
        {
            warnings << "SettingsFile(Read): Line " << number << " of " << path
                     << " is skipped: " << problem << "." << std::endl;
        }
    }
    return values;
}

void SettingsFile::Apply(const Values& values, const std::string& path,
                         const std::set<std::string>& givenOptions, ProgramSettings& settings,
                         std::ostream& warnings)
{
    if (values.hasName && givenOptions.count("--name") == 0)
    {
        settings.playerName = values.name;
    }
    // The option --server shuts out the file's port as well as its host, so that port is not
    // joined to a server from the command line.
    if (givenOptions.count("--server") == 0)
    {
        if (values.hasServer)
        {
            std::string address;
            // TakeLine refused a host with a colon, so the port Parse gives back does not come
            // from the file.
            int ignoredPort = 0;
            if (ServerAddress::Parse(values.server, address, ignoredPort) ==
                ServerAddress::Outcome::Found)
            {
                settings.serverAddress = address;
                // The host is kept as it was written, since Write saves serverHost and not the
                // address found for it.
                settings.serverHost = values.server;
            }
            else
            {
                warnings << "SettingsFile(Read): No IPv4 address found for the server "
                         << values.server << " of " << path << "; it is not used." << std::endl;
            }
        }
        if (values.hasPort)
        {
            settings.serverPort = values.port;
        }
    }
    if (values.hasKeys && givenOptions.count("--keys") == 0)
    {
        settings.keysByPosition = values.keysByPosition;
    }
}

bool SettingsFile::Write(const std::string& path, const ProgramSettings& settings,
                         std::ostream& warnings)
{
    const std::filesystem::path target = std::filesystem::u8path(path);
    const std::string temporary = path + ".new";
    std::error_code error;
    // A failure here is not checked: without the folder the file below cannot be opened, and
    // written stays false.
    std::filesystem::create_directories(target.parent_path(), error);
    bool written = false;
    {
        std::ofstream file(std::filesystem::u8path(temporary), std::ios::trunc);
        file << "# Zentrofa's settings, written by the connection menu when it plays.\n"
             << "# An option given on the command line wins over its line here.\n"
             << "name = " << settings.playerName << "\n"
             << "server = " << settings.serverHost << "\n"
             << "port = " << settings.serverPort << "\n"
             << "keys = " << (settings.keysByPosition ? "positions" : "letters") << "\n";
        // Closed by hand so that an error in the last flush shows in fail(); the destructor would
        // hide it. The file must also be closed before it is renamed, which Windows can refuse for
        // an open one.
        file.close();
        written = !file.fail();
    }
    if (written && Platform::RenameReplacing(temporary, path))
    {
        return true;
    }
    // Reached after a failed write or a failed rename; either may leave the temporary file behind.
    // Its own error is ignored, as the warning below covers the failure.
    std::filesystem::remove(std::filesystem::u8path(temporary), error);
    warnings << "SettingsFile(Write): Cannot write " << path << "; the settings are not saved."
             << std::endl;
    return false;
}
