#pragma once

#include "Replay/DemoEvent.h"

#include <vector>

class DemoReader;

// Every event of an opened recording, in order, as a replay plays them.
std::vector<DemoEvent> AllEvents(const DemoReader& reader);
