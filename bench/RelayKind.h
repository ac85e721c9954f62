#pragma once

// What a step of the relay load benchmark runs its players against: the real
// Server, or one of the two bare relays that show what relaying costs at the
// least on this machine.
enum class RelayKind
{
    Server,
    PlainFloor,   // one recvfrom and one sendto per datagram and target
    BatchedFloor, // recvmmsg and sendmmsg
};
