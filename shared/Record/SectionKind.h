#pragma once

#include <cstdint>

// The kinds of section the record knows. A reader skips a kind it does not
// know, so a new kind needs no new version; kinds are never reused.
enum class SectionKind : std::uint8_t
{
    // Send time on the sender's clock and the avatar's velocity.
    Motion = 1,
    // The sender's recent shots.
    Shots = 2,
    // How often the sender was hit, by shooter, and its respawn counter.
    Hits = 3,
    // Taken by the session token; read by the code that adds it.
    SessionToken = 4,
    // The arena's size, in every Welcome of a server that has one.
    Arena = 5,
    // A report's own counter and its sender's ping and loss.
    Link = 6,
    // A server info request's random number, echoed by the answer so that
    // the asker knows which request it answers.
    InfoNonce = 7,
    // What a server says of its match when asked.
    ServerInfo = 8,
    // A spectator's greeting, and the Welcome that takes it.
    Spectator = 9,
    // Benchmarks' own probe (send time and the like): relays carry it
    // unchanged, game clients skip it. Far from the game's kinds on purpose.
    BenchmarkProbe = 240,
};
