// Whole frames as the game runs them, drawing included: the game window
// (1920 by 1080, its frame-rate limit lifted so that the drawing itself is
// timed), the main scene's player and camera, and standing objects up to N
// live ones: plain circles, or other players' avatars with their names above
// them. Needs a display; without one every benchmark here skips itself and
// says so. Under Xvfb the drawing is the software renderer's:
//   xvfb-run -a -s "-screen 0 1920x1080x24" build/release/bench/FrameDrawBench
#include "ArenaClientSettings.h"
#include "Engine/GameObject.h"
#include "GameWindow.h"
#include "Managers/GameManager.h"
#include "NullConsole.h"
#include "Objects/NamedAvatar.h"
#include "Platform/PlatformClock.h"
#include "Platform/PlatformKeys.h"
#include "Util/ProgramSettings.h"

#include <SFML/Graphics/Color.hpp>
#include <SFML/Graphics/RenderWindow.hpp>
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

namespace
{
// The scene's own objects: the player and its camera.
constexpr int kSceneObjects = 2;

// The window and the game, made once for the process as the game makes them;
// null without a display.
GameManager* StartedGame()
{
    static GameManager* game = []() -> GameManager*
    {
        ProgramSettings::Set(ArenaClientSettings());
        Platform::SetKeyStateSource([](std::uint8_t) { return false; });
        CreateGameWindow(GetGameWindow());
        sf::RenderWindow* window = *GetGameWindow();
        if (window == nullptr)
        {
            return nullptr;
        }
        window->setFramerateLimit(0);
        window->setVerticalSyncEnabled(false);
        GameManager* manager = GameManager::GetInstance();
        return manager->Init() ? manager : nullptr;
    }();
    return game;
}

void DrawFrames(benchmark::State& state, bool named)
{
    GameManager* manager = StartedGame();
    if (manager == nullptr)
    {
        state.SkipWithError("no display to open the window on (DISPLAY unset or unreachable): "
                            "run it under xvfb-run -a -s \"-screen 0 1920x1080x24\"");
        return;
    }
    const int count = static_cast<int>(state.range(0));
    std::vector<GameObject*> spawned;
    const int columns = 32;
    for (int index = 0; index + kSceneObjects < count; ++index)
    {
        GameObject* object =
            named ? new NamedAvatar("Player " + std::to_string(index + 2)) : new GameObject();
        const Vector2<float> center(30.0f * (index % columns) - 480.0f,
                                    30.0f * (index / columns) - 480.0f);
        object->Init(center, 20.0f, named ? sf::Color::Red : sf::Color::White);
        manager->SpawnGameObject(object);
        spawned.push_back(object);
    }

    std::uint32_t now = 0;
    Platform::SetMillisecondClock([&now] { return now; });
    {
        const NullConsole console;
        for (auto _ : state)
        {
            now += 16;
            manager->Tick();
            manager->Update();
            manager->HandleEvents();
            manager->Draw();
        }
    }
    state.counters["live"] = static_cast<double>(manager->GetGameObjects().size());

    for (GameObject* object : spawned)
    {
        object->Destroy();
    }
    manager->Update();
    Platform::SetMillisecondClock(nullptr);
}

void BM_FrameWithDrawing(benchmark::State& state)
{
    DrawFrames(state, false);
}

void BM_FrameWithDrawingNamedAvatars(benchmark::State& state)
{
    DrawFrames(state, true);
}
} // namespace

// Wall time: most of a frame's drawing is done by the renderer's own threads
// and the X server, not by the thread that asks for it. Two live objects are
// the scene alone: the frame's fixed cost.
BENCHMARK(BM_FrameWithDrawing)
    ->Arg(2)
    ->Arg(100)
    ->Arg(1000)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
// 66: the scene's two and 64 named avatars, a full match's worth of others.
BENCHMARK(BM_FrameWithDrawingNamedAvatars)
    ->Arg(66)
    ->Arg(100)
    ->Arg(1000)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
