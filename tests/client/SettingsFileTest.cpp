// The settings file on real files in a temporary folder: written whole, read
// back under the options given, damaged lines skipped with a line each, and
// a folder that cannot be written to.
#include "SettingsFile.h"
#include "TempDirectory.h"
#include "TextSearch.h"
#include "Util/ProgramSettings.h"

#include <gtest/gtest.h>

#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

namespace
{
// The fixture differs from the defaults the tests rely on: port 15003 rather than 15000, and
// keysByPosition true. The é in the name checks that text beyond ASCII survives the round trip,
// and the host name differs from its address so that the written file shows which of the two is
// stored.
ProgramSettings Saved()
{
    ProgramSettings settings;
    settings.playerName = "Zoé";
    settings.serverHost = "localhost";
    settings.serverAddress = "127.0.0.1";
    settings.serverPort = 15003;
    settings.keysByPosition = true;
    return settings;
}
} // namespace

TEST(SettingsFileTest, TheXdgFolderHoldsIt)
{
    TempDirectory folder;
    // The slash at the end is deliberate: the expected path has a single slash before zentrofa, so
    // DefaultPath must not double it.
    ScopedEnvironment config("XDG_CONFIG_HOME", folder.Path() + "/");
    EXPECT_EQ(SettingsFile::DefaultPath(), folder.Path() + "/zentrofa/client.conf");
    // A relative XDG_CONFIG_HOME counts as unset, as the XDG rules have it, and the path falls
    // back to .config under HOME.
    ScopedEnvironment relative("XDG_CONFIG_HOME", "relative/folder");
    ScopedEnvironment home("HOME", folder.Path());
    EXPECT_EQ(SettingsFile::DefaultPath(), folder.Path() + "/.config/zentrofa/client.conf");
}

TEST(SettingsFileTest, WhatIsWrittenIsReadBackUnderTheOptionsGiven)
{
    TempDirectory folder;
    // Neither new nor zentrofa exists yet, so Write has to make both folders before it can make
    // the file.
    const std::string path = folder.Path() + "/new/zentrofa/client.conf";
    std::ostringstream warnings;
    ASSERT_TRUE(SettingsFile::Write(path, Saved(), warnings));
    EXPECT_EQ(warnings.str(), "");
    EXPECT_EQ(ReadWholeFile(path),
              "# Zentrofa's settings, written by the connection menu when it plays.\n"
              "# An option given on the command line wins over its line here.\n"
              "name = Zoé\n"
              "server = localhost\n"
              "port = 15003\n"
              "keys = positions\n");
    // Nothing is left beside it.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.Path() + "/new/zentrofa"),
                            std::filesystem::directory_iterator()),
              1);

    // The same warnings stream serves the whole test, so each check for an empty string also
    // covers the calls before it.
    const SettingsFile::Values values = SettingsFile::Read(path, warnings);
    EXPECT_EQ(warnings.str(), "");
    ProgramSettings nothingGiven;
    // With no options given, each value of the file replaces the default. The file holds only the
    // host name, so the address is settled here and not in Read.
    SettingsFile::Apply(values, path, {}, nothingGiven, warnings);
    EXPECT_EQ(nothingGiven.playerName, "Zoé");
    EXPECT_EQ(nothingGiven.serverHost, "localhost");
    EXPECT_EQ(nothingGiven.serverAddress, "127.0.0.1");
    EXPECT_EQ(nothingGiven.serverPort, 15003);
    EXPECT_TRUE(nothingGiven.keysByPosition);

    // An option always wins; --server wins for the port too.
    ProgramSettings given;
    given.playerName = "Bo";
    given.serverAddress = "127.0.0.9";
    given.serverHost = "127.0.0.9";
    // The set names the options seen on the command line. --port is not among them, yet the file's
    // 15003 is not taken: the file's port belongs to the file's server, so 15000, the default,
    // stays.
    SettingsFile::Apply(values, path, {"--name", "--server", "--keys"}, given, warnings);
    EXPECT_EQ(given.playerName, "Bo");
    EXPECT_EQ(given.serverAddress, "127.0.0.9");
    EXPECT_EQ(given.serverPort, 15000);
    EXPECT_FALSE(given.keysByPosition);
    EXPECT_EQ(warnings.str(), "");

    // Written again over the old one.
    ProgramSettings second = Saved();
    // An empty name is still a setting: the line is written, and Read reports hasName as true with
    // an empty name, which differs from a file without a name line.
    second.playerName = "";
    second.keysByPosition = false;
    ASSERT_TRUE(SettingsFile::Write(path, second, warnings));
    const SettingsFile::Values again = SettingsFile::Read(path, warnings);
    EXPECT_TRUE(again.hasName);
    EXPECT_EQ(again.name, "");
    EXPECT_FALSE(again.keysByPosition);
}

TEST(SettingsFileTest, ALineThatCannotBeReadIsSkippedWithOneLineNamingIt)
{
    TempDirectory folder;
    const std::string path = folder.Path() + "/client.conf";
    std::ofstream(path) << "# a comment\n"
                        << "name = Ana\n"
                        << "\n"
                        << "half a line\n"
                        << "port = 99999\n"
                        << "  keys=positions  \r\n"
                        << "server = 10.0.0.1:80\n"
                        << "colour = blue\n"
                        << "name = tab\there\n"
                        << "server = nowhere.invalid\n";
    std::ostringstream warnings;
    const SettingsFile::Values values = SettingsFile::Read(path, warnings);
    EXPECT_EQ(warnings.str(), "SettingsFile(Read): Line 4 of " + path +
                                  " is skipped: it is not 'key = value'.\n"
                                  "SettingsFile(Read): Line 5 of " +
                                  path +
                                  " is skipped: the port is not a number from 1 to 65535.\n"
                                  "SettingsFile(Read): Line 7 of " +
                                  path +
                                  " is skipped: the server is not a host name or an IPv4 address.\n"
                                  "SettingsFile(Read): Line 8 of " +
                                  path +
                                  " is skipped: no setting is called 'colour'.\n"
                                  "SettingsFile(Read): Line 9 of " +
                                  path + " is skipped: the name holds a control character.\n");
    EXPECT_EQ(values.name, "Ana");
    EXPECT_FALSE(values.hasPort);
    EXPECT_TRUE(values.keysByPosition);

    // A server whose name has no address: the default stays, said once.
    std::ostringstream applying;
    ProgramSettings settings;
    // Read checks only the form of a server name, so nowhere.invalid got through it without a
    // warning. The lookup happens in Apply, and fails because the .invalid domain is reserved
    // never to resolve. The message still starts with SettingsFile(Read), although Apply writes
    // it.
    SettingsFile::Apply(values, path, {}, settings, applying);
    EXPECT_EQ(settings.serverAddress, "127.0.0.1");
    EXPECT_EQ(applying.str(), "SettingsFile(Read): No IPv4 address found for the server "
                              "nowhere.invalid of " +
                                  path + "; it is not used.\n");

    // A file that is not there holds nothing, and says nothing.
    std::ostringstream missing;
    EXPECT_FALSE(SettingsFile::Read(folder.Path() + "/none.conf", missing).hasName);
    EXPECT_EQ(missing.str(), "");
}

// Read-only for everyone, root included: a read-only bind mount where the
// test may make one, else the folder's permissions.
TEST(SettingsFileTest, AFolderThatCannotBeWrittenToIsOneWarning)
{
    TempDirectory folder;
    const std::string locked = folder.Path() + "/locked";
    const std::string path = locked + "/client.conf";
    std::filesystem::create_directories(locked);
    // The old file must be written before the folder is locked; its content is compared after the
    // failed Write.
    std::ofstream(path) << "name = Ana\n";
    // Binding the folder onto itself turns it into a mount point of its own, so it can be made
    // read-only without touching the rest of the file system. Linux ignores MS_RDONLY on the first
    // bind call, hence the second call that remounts it.
    bool mounted = ::mount(locked.c_str(), locked.c_str(), nullptr, MS_BIND, nullptr) == 0;
    mounted = mounted && ::mount(nullptr, locked.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY,
                                 nullptr) == 0;
    if (!mounted)
    {
        ::umount(locked.c_str());
        // Root is not held back by permission bits, so for root the -1 fails the assertion with
        // the message below instead of running checks that could not hold. For other users chmod
        // has to succeed with 0.
        ASSERT_EQ(::geteuid() == 0 ? -1 : ::chmod(locked.c_str(), 0555), 0)
            << "neither a read-only mount nor permissions can lock the folder here";
    }

    std::ostringstream warnings;
    EXPECT_FALSE(SettingsFile::Write(path, Saved(), warnings));
    EXPECT_EQ(warnings.str(),
              "SettingsFile(Write): Cannot write " + path + "; the settings are not saved.\n");
    EXPECT_EQ(ReadWholeFile(path), "name = Ana\n") << "the old file stays whole";

    // Where the folder would be, a file: it cannot be made.
    std::ofstream(folder.Path() + "/plain") << "x";
    std::ostringstream second;
    // The parent of client.conf is a regular file here, so making the folder fails rather than
    // opening the file. Only the start of the message is compared, and it must come exactly once.
    EXPECT_FALSE(SettingsFile::Write(folder.Path() + "/plain/client.conf", Saved(), second));
    EXPECT_EQ(CountOf(second.str(), "SettingsFile(Write): Cannot write "), 1);

    // The lock is undone so that the temporary folder can be removed, since a mount point cannot
    // be deleted. The checks above are EXPECTs, so a failed one still reaches this step.
    if (mounted)
    {
        EXPECT_EQ(::umount(locked.c_str()), 0);
    }
    else
    {
        ::chmod(locked.c_str(), 0755);
    }
}
