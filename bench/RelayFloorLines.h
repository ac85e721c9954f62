#pragma once

// What a bare relay says on its console, and what the benchmark waits for.
struct RelayFloorLines
{
    static constexpr const char* kWaiting = "RelayFloor: Waiting a message...";
    static constexpr const char* kBindFailed = "RelayFloor: Binding error - Code: ";
};
