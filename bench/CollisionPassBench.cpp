#include "GameObject.h"
#include "Managers/GameManager.h"
#include "Managers/InputsManager.h"
#include "Platform/PlatformClock.h"
#include "Platform/PlatformKeys.h"

#include <SFML/Graphics/Color.hpp>
#include <benchmark/benchmark.h>

#include <cstdint>

namespace
{
// One frame's update with N live objects standing still on a grid where each
// overlaps its neighbours: every object polls the keyboard once, and every
// pair with a Block side is tested. Every other object is Block.
void BM_UpdateWithCollisionPass(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    std::uint32_t now = 0;
    Platform::SetMillisecondClock([&now] { return now; });
    Platform::SetKeyStateSource([](std::uint8_t) { return false; });
    GameManager* manager = GameManager::GetInstance();
    manager->Uninit();
    InputsManager::GetInstance()->Init();

    const int columns = 32;
    for (int index = 0; index < count; ++index)
    {
        auto* object = new GameObject();
        const Vector2<float> center(30.0f * (index % columns), 30.0f * (index / columns));
        object->Init(center, 20.0f, sf::Color::White);
        if (index % 2 == 0)
        {
            object->SetCollisionResponse(CollisionResponse::Block);
        }
        manager->SpawnGameObject(object);
    }

    for (auto _ : state)
    {
        now += 16;
        manager->Tick();
        manager->Update();
    }
    state.SetComplexityN(count);

    manager->Uninit();
    InputsManager::GetInstance()->Uninit();
    Platform::SetKeyStateSource(nullptr);
    Platform::SetMillisecondClock(nullptr);
}
} // namespace

BENCHMARK(BM_UpdateWithCollisionPass)->RangeMultiplier(4)->Range(4, 1024)->Complexity();

BENCHMARK_MAIN();
