#pragma once

#include "Engine/ZeroedAllocation.h"

#include <cassert>

template <typename T> T* GameManager::LoadScene()
{
    T* loaded = NewZeroed<T>();
    assert(loaded != nullptr);
    return loaded;
}
