// Test programs built on the client's objects run with the client program's
// settings, as ArenaClient does from its first line: a client component moved
// by a test must keep the process's id and hand packets to the client's
// handler. Linking this file sets them before the first test starts.
#include "ArenaClientSettings.h"
#include "Util/ProgramSettings.h"

#include <gtest/gtest.h>

namespace
{
class ArenaClientSettingsEnvironment : public testing::Environment
{
public:
    void SetUp() override
    {
        saved = ProgramSettings::Get();
        ProgramSettings::Set(ArenaClientSettings());
    }
    void TearDown() override { ProgramSettings::Set(saved); }

private:
    ProgramSettings saved;
};

// GoogleTest owns the environment once added.
[[maybe_unused]] testing::Environment* const environment =
    testing::AddGlobalTestEnvironment(new ArenaClientSettingsEnvironment);
} // namespace
