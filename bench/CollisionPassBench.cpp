#include "ArenaClientSettings.h"
#include "Engine/GameObject.h"
#include "Managers/GameManager.h"
#include "Managers/InputsManager.h"
#include "NullConsole.h"
#include "Platform/PlatformClock.h"
#include "Platform/PlatformKeys.h"
#include "Util/ProgramSettings.h"

#include <SFML/Graphics/Color.hpp>
#include <benchmark/benchmark.h>

#include <cstdint>

namespace
{
// N live objects of radius 20 on a grid, every other one Block, all with the
// same velocity, so that the layout and the work of every frame stay the
// same. A moving object reports every move as the game does: a temporary
// socket and its console lines per move, the object being no local player so
// that nothing is sent.
void SpawnGrid(GameManager* manager, int count, float spacing, const Vector2<float>& velocity)
{
    const int columns = 32;
    for (int index = 0; index < count; ++index)
    {
        auto* object = new GameObject();
        const Vector2<float> center(spacing * (index % columns), spacing * (index / columns));
        object->Init(center, 20.0f, sf::Color::White);
        if (index % 2 == 0)
        {
            object->SetCollisionResponse(CollisionResponse::Block);
        }
        object->SetVelocity(velocity);
        manager->SpawnGameObject(object);
    }
}

// One frame's update with N live objects, no drawing: every object polls the
// keyboard once, updates itself, and every pair with a Block side is tested.
void RunFrames(benchmark::State& state, float spacing, const Vector2<float>& velocity)
{
    const int count = static_cast<int>(state.range(0));
    ProgramSettings::Set(ArenaClientSettings());
    std::uint32_t now = 0;
    Platform::SetMillisecondClock([&now] { return now; });
    Platform::SetKeyStateSource([](std::uint8_t) { return false; });
    GameManager* manager = GameManager::GetInstance();
    manager->Uninit();
    InputsManager::GetInstance()->Init();
    SpawnGrid(manager, count, spacing, velocity);

    {
        const NullConsole console;
        for (auto _ : state)
        {
            now += 16;
            manager->Tick();
            manager->Update();
        }
    }
    state.SetComplexityN(count);

    manager->Uninit();
    InputsManager::GetInstance()->Uninit();
    Platform::SetKeyStateSource(nullptr);
    Platform::SetMillisecondClock(nullptr);
}

// Standing still, each object overlapping its neighbours: the update and the
// collision pass alone, every test of a Block pair a hit.
void BM_UpdateWithCollisionPass(benchmark::State& state)
{
    RunFrames(state, 30.0f, Vector2<float>(0.0f, 0.0f));
}

// Every object walking as a player does (200 units a second), apart from the
// others so that no push-back adds moves: exactly N moves, and N reports
// that send nothing, a frame.
void BM_UpdateWithCollisionPassMoving(benchmark::State& state)
{
    RunFrames(state, 50.0f, Vector2<float>(200.0f, 0.0f));
}
} // namespace

BENCHMARK(BM_UpdateWithCollisionPass)
    ->RangeMultiplier(4)
    ->Range(4, 1024)
    ->Arg(100)
    ->Arg(1000)
    ->Complexity();
BENCHMARK(BM_UpdateWithCollisionPassMoving)->Arg(100)->Arg(1000);

BENCHMARK_MAIN();
