/*
 * Checks how a broadcast address pattern is completed from the machine's own address, as a table
 * of pattern, local address and expected text.
 */
#include "config/broadcast_address.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace broadcast_address_test {

TEST(BroadcastAddress, ResolvesTemplatesAgainstTheLocalAddress) {
    struct Case {
        std::string pattern;
        std::string local;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"x.x.x.255", "192.168.1.20", "192.168.1.255"},
        {"x.x.x.255", "", "255.255.255.255"},
        {"", "192.168.1.20", "255.255.255.255"},
        {"x.x.x", "192.168.1.20", "192.168.1.255"},
        {"x", "10.1.2.3", "10.255.255.255"},
        {"X.X.255.255", "10.1.2.3", "10.1.255.255"},
        {"10.0.0.255", "192.168.1.20", "10.0.0.255"},
        {"10.0.0.255", "", "10.0.0.255"},
        {"192.168.1.300", "1.2.3.4", "192.168.1.300"},
        {"a.b.c.d", "1.2.3.4", "a.b.c.d"},
        {"x..x.255", "1.2.3.4", "x..x.255"},
        {" x.x.x.255", "1.2.3.4", " x.x.x.255"},
        {"x.x.x.x.x", "1.2.3.4", "255.255.255.255"},
        {"1.2.3.4.5", "9.9.9.9", "1.2.3.4.5"},
        {" 10.x.x.255", "1.2.3.4", " 10.2.3.255"},
        {"1e2.-3.+4.5", "", "1e2.-3.+4.5"},
        {"inf.NaN.x.255", "1.2.3.4", "inf.NaN.3.255"},
        {"1,5.x.x.x", "1.2.3.4", "1,5.x.x.x"},
        {"x.255.255.255", "fe80", "fe80.255.255.255"},
        {"x.x.x.255", "1.2", "255.255.255.255"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(nuv::config::resolve_broadcast_address(c.pattern, c.local), c.expected)
            << c.pattern << " / " << c.local;
}

}  // namespace broadcast_address_test
