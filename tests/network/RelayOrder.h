#pragma once

#include <cstddef>
#include <cstdint>
#include <map>

// The positions of one player's reports as one client receives them, checked
// in the order the server sent them (the server's own message numbers): the
// system may hand two datagrams over in the other order, which is no fault of
// the server's, while a position that goes back in the server's order is.
class RelayOrder
{
public:
    // False when the position is behind one the server sent before it, or
    // ahead of one it sent after it, or the number came already.
    bool Take(std::uint32_t serverNumber, float x);
    // Copies that came after one the server sent later.
    int ArrivedLate() const { return arrivedLate; }

private:
    // The server's numbers wrap around after 2^32 datagrams; within the
    // window they are ordered across the wrap.
    struct SentBefore
    {
        bool operator()(std::uint32_t a, std::uint32_t b) const;
    };
    // The most recent copies only: the system never holds one back that long.
    static constexpr std::size_t kWindow = 64;
    std::map<std::uint32_t, float, SentBefore> recent;
    int arrivedLate = 0;
};
