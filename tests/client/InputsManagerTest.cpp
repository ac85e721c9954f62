/*
 * Drives the process-wide InputsManager through scripted polls and checks which handlers run, in
 * what order, and what state each key reports afterwards. The fixture registers handlers that
 * write to a journal; its poll helper sets the keys that are down, empties the journal, lets the
 * manager poll and hands back what was written. Handlers and key states live in the singleton and
 * would leak from one test into the next, so it is uninitialised before and after each test. A
 * test that wants polls to take effect has to call Init itself.
 */
#include "Managers/InputsManager.h"
#include "CapturedOutput.h"
#include "ScriptedInput.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
class InputsManagerTest : public ::testing::Test
{
protected:
    // A singleton left initialised by an earlier test would make the tests' own Init return false,
    // as a second Init does.
    void SetUp() override { inputs->Uninit(); }
    // The registered handlers capture the fixture or locals of the test body, and the manager
    // outlives both, so they are dropped before a later poll could call them.
    void TearDown() override { inputs->Uninit(); }

    // Registers the three handlers of a key, each writing to the journal.
    void Watch(Vorn::Key key)
    {
        // The letter keys have their ASCII character as code, so Key::D is journaled as "D" and is
        // the key that Poll({'D'}) holds down.
        const std::string name(1, static_cast<char>(key));
        inputs->RegisterEventToKey(key, KeyState::Pressed,
                                   [this, name, key](Vorn::Key received)
                                   {
                                       EXPECT_EQ(received, key);
                                       journal.push_back("pressed " + name);
                                   });
        inputs->RegisterEventToKey(key, KeyState::Held,
                                   [this, name](Vorn::Key) { journal.push_back("held " + name); });
        inputs->RegisterEventToKey(key, KeyState::Released,
                                   [this, name](Vorn::Key)
                                   { journal.push_back("released " + name); });
    }

    // One poll with exactly these keys down; returns what the handlers wrote.
    std::vector<std::string> Poll(std::initializer_list<char> down)
    {
        input.Hold(down);
        // Cleared before the poll, so the result holds this poll's lines alone and an empty
        // journal means that no handler ran.
        journal.clear();
        inputs->PollKeys();
        return journal;
    }

    // The same object in each test, unlike the journal and the scripted input, which are made anew
    // with the fixture.
    InputsManager* inputs = InputsManager::GetInstance();
    ScriptedInput input;
    std::vector<std::string> journal;
};

using Journal = std::vector<std::string>;
} // namespace

TEST_F(InputsManagerTest, PollingBeforeInitChangesNothing)
{
    // Registered before Init: the last check shows that Init keeps these handlers.
    Watch(Vorn::Key::D);
    EXPECT_EQ(Poll({'D'}), Journal{});
    EXPECT_EQ(inputs->GetKeyState(Vorn::Key::D), KeyState::None);
    ASSERT_TRUE(inputs->Init());
    EXPECT_FALSE(inputs->Init());
    // D was already down during the poll before Init, yet it counts as a new press here, because
    // that poll left no state behind.
    EXPECT_EQ(Poll({'D'}), (Journal{"pressed D", "held D"}));
}

TEST_F(InputsManagerTest, AKeyHeldThenReleasedWalksThroughAllFourStates)
{
    ASSERT_TRUE(inputs->Init());
    Watch(Vorn::Key::Z);

    // The first poll with the key down runs the held handler too, right after the pressed one,
    // although the state reads Pressed and not Held.
    EXPECT_EQ(Poll({'Z'}), (Journal{"pressed Z", "held Z"}));
    EXPECT_EQ(inputs->GetKeyState(Vorn::Key::Z), KeyState::Pressed);
    EXPECT_TRUE(inputs->IsKeyDown(Vorn::Key::Z));

    EXPECT_EQ(Poll({'Z'}), Journal{"held Z"});
    EXPECT_EQ(inputs->GetKeyState(Vorn::Key::Z), KeyState::Held);
    EXPECT_TRUE(inputs->IsKeyDown(Vorn::Key::Z));

    EXPECT_EQ(Poll({'Z'}), Journal{"held Z"});
    EXPECT_EQ(inputs->GetKeyState(Vorn::Key::Z), KeyState::Held);

    // Released lasts for a single poll; the next one without the key goes on to None and runs no
    // handler.
    EXPECT_EQ(Poll({}), Journal{"released Z"});
    EXPECT_EQ(inputs->GetKeyState(Vorn::Key::Z), KeyState::Released);
    EXPECT_FALSE(inputs->IsKeyDown(Vorn::Key::Z));

    EXPECT_EQ(Poll({}), Journal{});
    EXPECT_EQ(inputs->GetKeyState(Vorn::Key::Z), KeyState::None);
    EXPECT_EQ(Poll({}), Journal{});
    EXPECT_EQ(inputs->GetKeyState(Vorn::Key::Z), KeyState::None);
}

TEST_F(InputsManagerTest, PressedAgainRightAfterTheReleaseIsANewPress)
{
    ASSERT_TRUE(inputs->Init());
    Watch(Vorn::Key::T);
    Poll({'T'});
    EXPECT_EQ(Poll({}), Journal{"released T"});
    // The key goes from Released straight to Pressed, with no poll in None between them.
    EXPECT_EQ(Poll({'T'}), (Journal{"pressed T", "held T"}));
    EXPECT_EQ(inputs->GetKeyState(Vorn::Key::T), KeyState::Pressed);
}

TEST_F(InputsManagerTest, AKeyPressedForOnePollIsReleasedAtTheNext)
{
    ASSERT_TRUE(inputs->Init());
    Watch(Vorn::Key::S);
    EXPECT_EQ(Poll({'S'}), (Journal{"pressed S", "held S"}));
    EXPECT_EQ(Poll({}), Journal{"released S"});
}

TEST_F(InputsManagerTest, HandlersRunInAscendingKeyCodeOrder)
{
    ASSERT_TRUE(inputs->Init());
    // Neither the registration order Z, D, Q nor the order of the keys in Poll matters: the codes
    // 68, 81 and 90 give D, Q, Z, and both handlers of one key run before the next key's.
    Watch(Vorn::Key::Z);
    Watch(Vorn::Key::D);
    Watch(Vorn::Key::Q);
    EXPECT_EQ(Poll({'Z', 'D', 'Q'}),
              (Journal{"pressed D", "held D", "pressed Q", "held Q", "pressed Z", "held Z"}));
}

TEST_F(InputsManagerTest, MouseButtonCodesGoThroughTheSameStateMachine)
{
    ASSERT_TRUE(inputs->Init());
    std::vector<int> pressed;
    for (const int code : {1, 2, 4, 5, 6})
    {
        inputs->RegisterEventToKey(static_cast<Vorn::Key>(code), KeyState::Pressed,
                                   [&pressed](Vorn::Key key)
                                   { pressed.push_back(static_cast<int>(key)); });
        // Press adds to the keys already down, so all five are down together at the first poll.
        input.Press(static_cast<std::uint8_t>(code));
    }
    inputs->PollKeys();
    EXPECT_EQ(pressed, (std::vector<int>{1, 2, 4, 5, 6}));
    // Nothing was let go in between, so the second poll moves the buttons from Pressed to Held.
    inputs->PollKeys();
    EXPECT_EQ(inputs->GetKeyState(Vorn::Key::MouseX2), KeyState::Held);
}

TEST_F(InputsManagerTest, EveryCodeUpToTwoHundredFiftyFiveIsAKey)
{
    ASSERT_TRUE(inputs->Init());
    int runs = 0;
    // 255 is the largest code that fits the byte Press takes; a manager that stopped at 254 would
    // leave the count at 0. Two polls give 2 runs, since the held handler also runs at the press.
    inputs->RegisterEventToKey(static_cast<Vorn::Key>(255), KeyState::Held,
                               [&runs](Vorn::Key) { ++runs; });
    input.Press(255);
    inputs->PollKeys();
    inputs->PollKeys();
    EXPECT_EQ(runs, 2);
    EXPECT_EQ(inputs->GetKeyState(static_cast<Vorn::Key>(255)), KeyState::Held);
}

TEST_F(InputsManagerTest, ALaterRegistrationReplacesTheHandler)
{
    ASSERT_TRUE(inputs->Init());
    std::string seen;
    inputs->RegisterEventToKey(Vorn::Key::Q, KeyState::Pressed,
                               [&seen](Vorn::Key) { seen += "1"; });
    inputs->RegisterEventToKey(Vorn::Key::Q, KeyState::Pressed,
                               [&seen](Vorn::Key) { seen += "2"; });
    Poll({'Q'});
    EXPECT_EQ(seen, "2");
}

TEST_F(InputsManagerTest, RegistrationWithAnInvalidStateOrNoHandlerChangesNothing)
{
    ASSERT_TRUE(inputs->Init());
    int runs = 0;
    const KeyEvent count = [&runs](Vorn::Key) { ++runs; };
    const std::string errors = CaptureStderrOf(
        [&]
        {
            // Three refused calls: two with a state that cannot have a handler, one with a valid
            // state but an empty function. The errors are expected in this order.
            inputs->RegisterEventToKey(Vorn::Key::D, KeyState::None, count);
            inputs->RegisterEventToKey(Vorn::Key::D, static_cast<KeyState>(4), count);
            inputs->RegisterEventToKey(Vorn::Key::D, KeyState::Pressed, KeyEvent());
        });
    EXPECT_EQ(errors, "InputsManager::RegisterEventToKey(): Invalid KeyState.\n"
                      "InputsManager::RegisterEventToKey(): Invalid KeyState.\n"
                      "RegisterEventToKey: Event function is null!\n");
    const KeyEventStructure& entry = inputs->GetGeyEventStructure(Vorn::Key::D);
    EXPECT_FALSE(entry.hasOnPressed || entry.hasOnHeld || entry.hasOnReleased);
    // A press and a release would run whichever of the three handlers had been stored after all.
    Poll({'D'});
    Poll({});
    EXPECT_EQ(runs, 0);
}

TEST_F(InputsManagerTest, UnregisteringSilencesHandlers)
{
    ASSERT_TRUE(inputs->Init());
    Watch(Vorn::Key::D);
    Watch(Vorn::Key::Q);
    // D loses its held handler only, while Q loses all three, so of both keys pressed together
    // only "pressed D" is written.
    inputs->UnregisterEventFromKey(Vorn::Key::D, KeyState::Held);
    inputs->UnregisterAllEventsFromKey(Vorn::Key::Q);
    const std::string errors =
        CaptureStderrOf([&] { inputs->UnregisterEventFromKey(Vorn::Key::D, KeyState::None); });
    EXPECT_EQ(errors, "InputsManager::RegisterEventToKey(): Invalid KeyState.\n");
    EXPECT_EQ(Poll({'D', 'Q'}), Journal{"pressed D"});
    EXPECT_EQ(Poll({}), Journal{"released D"});
}

TEST_F(InputsManagerTest, UninitForgetsHandlersAndStates)
{
    ASSERT_TRUE(inputs->Init());
    Watch(Vorn::Key::D);
    Poll({'D'});
    inputs->Uninit();
    EXPECT_EQ(inputs->GetKeyState(Vorn::Key::D), KeyState::None);
    ASSERT_TRUE(inputs->Init());
    // The key is still down, but its handlers are gone. The state below is Pressed rather than
    // Held because the earlier press was forgotten as well.
    EXPECT_EQ(Poll({'D'}), Journal{});
    EXPECT_EQ(inputs->GetKeyState(Vorn::Key::D), KeyState::Pressed);
}
