#pragma once

#include <cstring>
#include <new>
#include <utility>

// Game objects are built in storage that starts zero-filled, then constructed.
// The result is null when memory runs out; release it with plain delete.
template <typename T, typename... Arguments> T* NewZeroed(Arguments&&... arguments)
{
    static_assert(alignof(T) <= __STDCPP_DEFAULT_NEW_ALIGNMENT__,
                  "over-aligned types need an aligned allocation");
    void* storage = ::operator new(sizeof(T), std::nothrow);
    if (storage == nullptr)
    {
        return nullptr;
    }
    std::memset(storage, 0, sizeof(T));
    return new (storage) T(std::forward<Arguments>(arguments)...);
}
