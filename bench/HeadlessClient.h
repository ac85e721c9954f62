#pragma once

#include "Managers/GameManager.h"
#include "Managers/InputsManager.h"
#include "Net/ClientPacketHandler.h"
#include "Net/NetworkingComponentClient.h"
#include "Net/ReportOrder.h"
#include "Platform/PlatformKeys.h"
#include "Util/ProgramSettings.h"

#include <cstdint>
#include <mutex>

// The client's game parts as a benchmark drives them, without a window: the
// given settings, the report order from its start, every key up, a fresh game
// manager and input table; all of it put back as it goes, early returns
// included. Let it go only after the receive thread has stopped: the tables
// of players and entities it clears are that thread's.
class HeadlessClient
{
public:
    explicit HeadlessClient(const ProgramSettings& settings)
    {
        ProgramSettings::Set(settings);
        ClientReportOrder().Restart();
        Platform::SetKeyStateSource([](std::uint8_t) { return false; });
        GameManager::GetInstance()->Uninit();
        InputsManager::GetInstance()->Init();
    }

    ~HeadlessClient()
    {
        NetworkingComponentClient::remotePlayers.clear();
        {
            const std::lock_guard<std::mutex> lock(NetworkingComponentClient::entitiesMutex);
            NetworkingComponentClient::localEntities.clear();
        }
        // The avatars go with the game manager.
        GameManager::GetInstance()->Uninit();
        InputsManager::GetInstance()->Uninit();
        Platform::SetKeyStateSource(nullptr);
    }

    HeadlessClient(const HeadlessClient&) = delete;
    HeadlessClient& operator=(const HeadlessClient&) = delete;
};
