#include "FrameTest.h"

#include "GameWindow.h"
#include "Net/ClientPacketHandler.h"
#include "Net/NetworkingComponentClient.h"
#include "Net/ReportOrder.h"
#include "Objects/Arena.h"

#include <mutex>

void FrameTest::SetUp()
{
    ResetProcessState();
    inputs->Init();
}

void FrameTest::TearDown()
{
    ResetProcessState();
}

void FrameTest::ResetProcessState()
{
    // Before the manager deletes the walls: no arena outlives its case.
    Arena::Get().Remove();
    manager->Uninit();
    inputs->Uninit();
    *GetGameWindow() = nullptr;
    // A player left registered by an earlier case would have its moves sent.
    const std::lock_guard<std::mutex> lock(NetworkingComponentClient::entitiesMutex);
    NetworkingComponentClient::localEntities.clear();
    NetworkingComponentClient::remotePlayers.clear();
    ClientReportOrder().Restart();
}

bool FrameTest::Frame(std::uint32_t milliseconds)
{
    input.now += milliseconds;
    if (!manager->Tick())
    {
        return false;
    }
    manager->Update();
    return true;
}
