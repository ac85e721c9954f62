/*
 * Drives CameraChoice through Update with a player list, a request and the frame's seconds, then
 * checks whom it follows, where it looks and what its HUD line says. The shared kPlayers list is
 * deliberately unsorted, so the expected ids come from the round's order and not from the list's.
 * Each test starts from a fresh CameraChoice, whose first Update with players picks the first of
 * the round; later steps depend on the ones before them.
 */
#include "Viewer/CameraChoice.h"
#include "PositionChecks.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
using Subject = CameraChoice::Subject;
using Request = CameraChoice::Request;

// Given out of order, with two players of one name: the round is ann (id 7),
// bob (id 2), bob (id 9), cy (id 1).
const std::vector<Subject> kPlayers = {
    {9, "bob", Vector2<float>(300, 30)},
    {1, "cy", Vector2<float>(400, 40)},
    {7, "ann", Vector2<float>(100, 10)},
    {2, "bob", Vector2<float>(200, 20)},
};

// Next, Previous and Free each set one flag of a fresh Request; a plain Request() stands for a
// frame with no key pressed.
Request Next()
{
    Request request;
    request.next = true;
    return request;
}

Request Previous()
{
    Request request;
    request.previous = true;
    return request;
}

Request Free()
{
    Request request;
    request.toggleFree = true;
    return request;
}

// A copy of kPlayers in its given order minus one id; an id that is not there gives the whole
// list.
std::vector<Subject> Without(std::uint64_t id)
{
    std::vector<Subject> left;
    for (const Subject& subject : kPlayers)
    {
        if (subject.id != id)
        {
            left.push_back(subject);
        }
    }
    return left;
}
} // namespace

TEST(CameraChoiceTest, NextAndPreviousWalkTheRoundByNameThenIdAndWrap)
{
    CameraChoice choice;
    choice.Update(kPlayers, Request(), 0.02f);
    ASSERT_TRUE(choice.IsFollowing());
    EXPECT_EQ(choice.FollowedId(), 7u) << "the first of the round is followed at once";
    EXPECT_VECTOR_NEAR(choice.GetCenter(), 100.0f, 10.0f, 0.0f);

    std::vector<std::uint64_t> forward;
    // Five steps over four players, so the walk passes the wrap from cy (1) to ann (7) and goes
    // one further.
    for (int step = 0; step < 5; ++step)
    {
        choice.Update(kPlayers, Next(), 0.02f);
        forward.push_back(choice.FollowedId());
    }
    EXPECT_EQ(forward, (std::vector<std::uint64_t>{2, 9, 1, 7, 2}));

    // Starts at 2, where the forward walk ended, so the first step back gives 7 and the second
    // wraps to 1.
    std::vector<std::uint64_t> backward;
    for (int step = 0; step < 5; ++step)
    {
        choice.Update(kPlayers, Previous(), 0.02f);
        backward.push_back(choice.FollowedId());
    }
    EXPECT_EQ(backward, (std::vector<std::uint64_t>{7, 1, 9, 2, 7}));

    Request both;
    both.previous = true;
    both.next = true;
    choice.Update(kPlayers, both, 0.02f);
    EXPECT_EQ(choice.FollowedId(), 7u) << "both keys at once cancel out";
}

TEST(CameraChoiceTest, TheCameraMovesWithTheFollowedPlayer)
{
    CameraChoice choice;
    // With nobody followed yet, Next still lands on the first of the round, 7, and does not skip
    // to 2.
    choice.Update(kPlayers, Next(), 0.02f);
    std::vector<Subject> moved = kPlayers;
    // Index 2 is ann, id 7, the followed player. The tolerance of 0 below demands that the camera
    // sits exactly on her, without smoothing.
    moved[2].position = Vector2<float>(150, -60);
    choice.Update(moved, Request(), 0.02f);
    EXPECT_EQ(choice.FollowedId(), 7u);
    EXPECT_VECTOR_NEAR(choice.GetCenter(), 150.0f, -60.0f, 0.0f);
    EXPECT_EQ(choice.HudLine(), "Following ann");
}

struct LeaverCase
{
    // Becomes the last part of the test's name, so it may hold only letters, digits and
    // underscores.
    const char* name;
    std::uint64_t followed;
    // The player expected to be followed once the followed one is gone.
    std::uint64_t heir;
};

class CameraChoiceLeaverTest : public ::testing::TestWithParam<LeaverCase>
{
};

// The round's order decides the heir, whatever order the players come in.
INSTANTIATE_TEST_SUITE_P(
    Cases, CameraChoiceLeaverTest,
    ::testing::Values(LeaverCase{"first", 7, 2}, LeaverCase{"sameNameNext", 2, 9},
                      LeaverCase{"middle", 9, 1}, LeaverCase{"lastWrapsToFirst", 1, 7}),
    [](const ::testing::TestParamInfo<LeaverCase>& info) { return std::string(info.param.name); });

TEST_P(CameraChoiceLeaverTest, ALeaverHandsTheCameraToTheNextInTheRound)
{
    CameraChoice choice;
    choice.Update(kPlayers, Request(), 0.02f);
    // Steps until the wanted player is followed; the id must be in kPlayers, or the loop would not
    // end. For 9 it goes 7, 2, 9.
    while (choice.FollowedId() != GetParam().followed)
    {
        choice.Update(kPlayers, Next(), 0.02f);
    }
    // The leaver is missing from the list while no key is pressed, so the handover comes from the
    // absence alone. Without 9 the camera goes to 1, the one after it in the round; without 1 it
    // wraps to 7.
    choice.Update(Without(GetParam().followed), Request(), 0.02f);
    EXPECT_TRUE(choice.IsFollowing());
    EXPECT_EQ(choice.FollowedId(), GetParam().heir);
}

TEST(CameraChoiceTest, WithNobodyThereItStaysWhereItLookedAndFollowsTheFirstComer)
{
    CameraChoice choice;
    choice.LookAt(Vector2<float>(640, 480));
    // Next with an empty list must neither pick anyone nor move the centre set by LookAt.
    choice.Update({}, Next(), 0.02f);
    EXPECT_FALSE(choice.IsFollowing());
    EXPECT_VECTOR_NEAR(choice.GetCenter(), 640.0f, 480.0f, 0.0f);
    EXPECT_EQ(choice.HudLine(), "Following nobody: no player here");

    choice.Update({kPlayers[1]}, Request(), 0.02f);
    EXPECT_EQ(choice.FollowedId(), 1u);
    // The centre stays at cy's last position, 400, 40, and does not go back to the earlier 640,
    // 480.
    choice.Update({}, Request(), 0.02f);
    EXPECT_FALSE(choice.IsFollowing()) << "the last player left";
    EXPECT_VECTOR_NEAR(choice.GetCenter(), 400.0f, 40.0f, 0.0f);

    choice.Update({{5, "", Vector2<float>(1, 2)}}, Request(), 0.02f);
    EXPECT_EQ(choice.HudLine(), "Following a player without a name");
}

TEST(CameraChoiceTest, AFreeCameraMovesWithTheKeysAndFReturnsToTheFollowedPlayer)
{
    CameraChoice choice;
    // The first Next picks 7 and the second steps on to 2.
    choice.Update(kPlayers, Next(), 0.02f);
    choice.Update(kPlayers, Next(), 0.02f);
    ASSERT_EQ(choice.FollowedId(), 2u);

    // Zero seconds pass, so the check of the centre sees the switch by itself.
    choice.Update(kPlayers, Free(), 0.0f);
    EXPECT_TRUE(choice.IsFree());
    EXPECT_FALSE(choice.IsFollowing());
    EXPECT_EQ(choice.HudLine(), "Free camera");
    EXPECT_VECTOR_NEAR(choice.GetCenter(), 200.0f, 20.0f, 0.0f) << "it starts where it looked";

    Request walk;
    walk.movement = Vector2<float>(1, -1);
    choice.Update(kPlayers, walk, 0.5f);
    // Both axes move by the full speed times 0.5 seconds: the diagonal is not shortened to unit
    // length.
    const float step = CameraChoice::kFreeSpeed * 0.5f;
    EXPECT_VECTOR_NEAR(choice.GetCenter(), 200.0f + step, 20.0f - step, 0.01f);
    std::vector<Subject> moved = kPlayers;
    // Index 3 is the bob with id 2, whom the camera followed before it was freed. His move must
    // not show until the camera returns to him.
    moved[3].position = Vector2<float>(-500, -500);
    choice.Update(moved, Request(), 0.5f);
    EXPECT_VECTOR_NEAR(choice.GetCenter(), 200.0f + step, 20.0f - step, 0.01f)
        << "a free camera follows nobody";

    choice.Update(moved, Free(), 0.02f);
    EXPECT_FALSE(choice.IsFree());
    EXPECT_EQ(choice.FollowedId(), 2u);
    EXPECT_VECTOR_NEAR(choice.GetCenter(), -500.0f, -500.0f, 0.0f);

    choice.Update(kPlayers, Free(), 0.02f);
    // The step counts from the player followed before the camera was freed, so from 2 it reaches
    // 9.
    choice.Update(kPlayers, Next(), 0.02f);
    EXPECT_FALSE(choice.IsFree()) << "stepping leaves the free camera";
    EXPECT_EQ(choice.FollowedId(), 9u);
}

// Names arrive after the players do: the first choice is a named player
// where there is one, and names arriving later reorder the round without
// taking the camera from the player it follows.
TEST(CameraChoiceTest, NamelessPlayersComeLastAndNamesArrivingMoveNobody)
{
    struct Case
    {
        const char* name;
        std::vector<Subject> first;
        std::uint64_t firstFollowed;
        // The second Update gets this list together with the request, so names arrive in the same
        // frame as the key press.
        std::vector<Subject> then;
        Request request;
        std::uint64_t thenFollowed;
    };
    // One position serves all players, because these cases check ids and not the centre.
    const Vector2<float> at(10, 10);
    // In the first case 5 wins over 3 despite its higher id, because it has a name; amy's arrival
    // then puts 3 ahead in the round, yet 5 stays followed. Among the nameless the lower id comes
    // first, so 3 is chosen before 4. In the fourth case the round is 7, 2, 1, and Previous from 7
    // wraps to the nameless 1.
    const Case cases[] = {
        {"a named player before a nameless one",
         {{3, "", at}, {5, "zed", at}},
         5,
         {{3, "amy", at}, {5, "zed", at}},
         Request(),
         5},
        {"a nameless one when nobody else is there, kept as names arrive",
         {{4, "", at}, {3, "", at}},
         3,
         {{4, "amy", at}, {3, "zed", at}},
         Request(),
         3},
        {"a named newcomer leaves the followed nameless one alone",
         {{4, "", at}},
         4,
         {{4, "", at}, {2, "amy", at}},
         Request(),
         4},
        {"the nameless close the round",
         {{1, "", at}, {7, "ann", at}, {2, "bob", at}},
         7,
         {{1, "", at}, {7, "ann", at}, {2, "bob", at}},
         Previous(),
         1},
        {"the round goes on in the order the names make",
         {{3, "", at}, {5, "zed", at}},
         5,
         {{3, "amy", at}, {5, "zed", at}},
         Next(),
         3},
        {"a nameless leaver hands over to the next nameless one",
         {{3, "", at}, {4, "", at}},
         3,
         {{4, "", at}},
         Request(),
         4},
    };
    for (const Case& nameCase : cases)
    {
        // Adds the case's name to failure messages, since the cases share the checks below.
        SCOPED_TRACE(nameCase.name);
        CameraChoice choice;
        choice.Update(nameCase.first, Request(), 0.02f);
        EXPECT_EQ(choice.FollowedId(), nameCase.firstFollowed);
        choice.Update(nameCase.then, nameCase.request, 0.02f);
        EXPECT_EQ(choice.FollowedId(), nameCase.thenFollowed);
    }
}
