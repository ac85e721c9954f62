// The order check the soak relies on: positions taken in the server's order,
// whatever order the system hands the datagrams over in.
#include "RelayOrder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <utility>
#include <vector>

namespace
{
struct OrderCase
{
    const char* name;
    // (server's number, x) in the order they arrive
    std::vector<std::pair<std::uint32_t, float>> arrivals;
    bool inOrder;
    int arrivedLate;
};

// Names the case in test names, instead of its bytes.
void PrintTo(const OrderCase& c, std::ostream* os)
{
    *os << c.name;
}

class RelayOrderTest : public ::testing::TestWithParam<OrderCase>
{
};

TEST_P(RelayOrderTest, TakesPositionsInTheServersOrder)
{
    RelayOrder order;
    bool inOrder = true;
    for (const auto& [number, x] : GetParam().arrivals)
    {
        inOrder = order.Take(number, x) && inOrder;
    }
    EXPECT_EQ(inOrder, GetParam().inOrder);
    EXPECT_EQ(order.ArrivedLate(), GetParam().arrivedLate);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RelayOrderTest,
    ::testing::Values(
        OrderCase{"Forward", {{1, 1.0f}, {5, 2.0f}, {9, 3.0f}}, true, 0},
        OrderCase{"StandingStill", {{1, 4.0f}, {2, 4.0f}, {3, 4.0f}}, true, 0},
        OrderCase{"Back", {{1, 1.0f}, {5, 3.0f}, {9, 2.0f}}, false, 0},
        // Handed over late by the system, but in place in the server's order.
        OrderCase{"LateInPlace", {{1, 1.0f}, {9, 3.0f}, {5, 2.0f}}, true, 1},
        OrderCase{"LateAheadOfALaterOne", {{1, 1.0f}, {9, 3.0f}, {5, 4.0f}}, false, 1},
        OrderCase{"LateBehindAnEarlierOne", {{1, 2.0f}, {9, 3.0f}, {5, 1.0f}}, false, 1},
        OrderCase{"SameNumberTwice", {{1, 1.0f}, {1, 1.0f}}, false, 1},
        // The server's numbers wrap around.
        OrderCase{"AcrossTheWrap", {{0xFFFFFFFEu, 1.0f}, {3, 2.0f}, {0xFFFFFFFFu, 1.5f}}, true, 1},
        OrderCase{"BackAcrossTheWrap", {{0xFFFFFFFEu, 2.0f}, {3, 1.0f}}, false, 0},
        // The window drops the oldest; what is left still orders a latecomer.
        OrderCase{"LateAfterTheWindowMoved",
                  []
                  {
                      std::vector<std::pair<std::uint32_t, float>> arrivals;
                      for (std::uint32_t number = 10; number < 110; ++number)
                      {
                          arrivals.emplace_back(number, static_cast<float>(number));
                      }
                      arrivals.emplace_back(5, 200.0f);
                      return arrivals;
                  }(),
                  false, 1}),
    [](const ::testing::TestParamInfo<OrderCase>& info) { return info.param.name; });
} // namespace
