#include "Objects/Map.h"
#include "CapturedOutput.h"
#include "FrameTest.h"
#include "Objects/DummyEntity.h"
#include "PositionChecks.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

const char* const kInitLines = "[DEBUG] Début de Map::Init()\n"
                               "[DEBUG] Création manuelle des bordures...\n"
                               "[DEBUG] Bordure du haut créée !\n"
                               "[DEBUG] Bordure du bas créée !\n"
                               "[DEBUG] Bordure de gauche créée !\n"
                               "[DEBUG] Bordure de droite créée !\n"
                               "[DEBUG] Ajout des bordures au tableau...\n"
                               "[DEBUG] Bordures ajoutées !\n"
                               "[DEBUG] Map::Init() terminé !\n";

std::string InitAndCapture(Map& map, float width, float height, bool& result)
{
    return CaptureStdoutOf([&] { result = map.Init(width, height); });
}

struct BorderBox
{
    const char* name;
    Vector2<float> topLeft;
    Vector2<float> bottomRight;
};

void ExpectBorders(const Map& map, const BorderBox (&expected)[4])
{
    ASSERT_EQ(map.GetBorders().size(), 4u);
    for (int i = 0; i < 4; ++i)
    {
        const Vorn::RectangleShape& border = *map.GetBorders()[i];
        const Vector2<float> topLeft = border.GetPosition(kTopLeft);
        const Vector2<float> bottomRight = border.GetPosition(kBottomRight);
        EXPECT_FLOAT_EQ(topLeft.x, expected[i].topLeft.x) << expected[i].name;
        EXPECT_FLOAT_EQ(topLeft.y, expected[i].topLeft.y) << expected[i].name;
        EXPECT_FLOAT_EQ(bottomRight.x, expected[i].bottomRight.x) << expected[i].name;
        EXPECT_FLOAT_EQ(bottomRight.y, expected[i].bottomRight.y) << expected[i].name;
        EXPECT_EQ(map.GetBorders()[i]->GetSfShape()->getFillColor(), sf::Color(0, 255, 0, 255))
            << expected[i].name;
    }
}

const BorderBox kBordersOf1000By800[4] = {
    {"top", {0, 0}, {1000, 20}},
    {"bottom", {0, 780}, {1000, 800}},
    {"left", {0, 0}, {20, 800}},
    {"right", {980, 0}, {1000, 800}},
};

TEST(Map, InitFramesTheArenaWithFourGreenBordersAndSaysSoInFrench)
{
    Map map;
    EXPECT_TRUE(map.GetBorders().empty());

    bool result = false;
    EXPECT_EQ(InitAndCapture(map, 1000.0f, 800.0f, result), kInitLines);
    EXPECT_TRUE(result);
    ExpectBorders(map, kBordersOf1000By800);
}

TEST(Map, SecondInitIsRefusedAndKeepsTheFirstBorders)
{
    Map map;
    bool result = false;
    InitAndCapture(map, 1000.0f, 800.0f, result);
    ASSERT_TRUE(result);
    const Vorn::RectangleShape* firstTop = map.GetBorders()[0].get();

    EXPECT_EQ(InitAndCapture(map, 500.0f, 300.0f, result),
              "[DEBUG] Début de Map::Init()\n"
              "[DEBUG] La carte est déjà initialisée !\n");
    EXPECT_FALSE(result);
    EXPECT_EQ(map.GetBorders()[0].get(), firstTop);
    ExpectBorders(map, kBordersOf1000By800);
}

TEST(Map, TakesNoPartInCollisions)
{
    Map map;
    DummyEntity dummy;
    EXPECT_FALSE(map.CanCollideWith(&dummy));
    EXPECT_EQ(map.GetCollider(), nullptr);
}

class MapAmongLiveObjects : public FrameTest
{
};

// The map is spawned like any other object, with a moving Block object and a
// wall. The object must run straight through the map's left border (the map
// never collides) and stop at the wall beyond it (collisions still work).
TEST_F(MapAmongLiveObjects, ObjectsMoveThroughTheArenaAndStillMeetEachOther)
{
    Map* map = new Map();
    bool result = false;
    InitAndCapture(*map, 1000.0f, 800.0f, result);
    ASSERT_TRUE(result);
    manager->SpawnGameObject(map);

    DummyEntity* dummy = new DummyEntity();
    ASSERT_TRUE(dummy->Init(Vector2<float>(), true));
    dummy->SetCollisionResponse(CollisionResponse::Block);
    manager->SpawnGameObject(dummy);

    // After the dummy, so that the dummy meets it in its own turn.
    GameObject* wall = new GameObject();
    ASSERT_TRUE(
        wall->Init(Vector2<float>(-40.0f, 100.0f), Vector2<float>(10.0f, 40.0f), sf::Color::Red));
    manager->SpawnGameObject(wall);

    // Left, 2 units a frame from the second frame on (no game window, so the
    // key handlers alone drive the dummy): the wall's right edge is at -35.
    input.Hold({'Q'});
    CapturedOutput recorder;
    for (int frame = 0; frame < 80; ++frame)
    {
        ASSERT_TRUE(Frame(20));
        manager->Draw();
    }

    EXPECT_EQ(manager->GetGameObjects().size(), 3u);
    EXPECT_FLOAT_EQ(CenterOf(*dummy).x, -30.0f);
    EXPECT_FLOAT_EQ(CenterOf(*dummy).y, 100.0f);
    // The normal is the wall's, the negation of the dummy's (1, 0).
    EXPECT_NE(recorder.Text().find("Old safe position:[-30.000000, 100.000000]\n"
                                   "[-1.000000, -0.000000]\n"),
              std::string::npos);
}
} // namespace
