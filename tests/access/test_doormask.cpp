// Door masks: bit N - N0 of the smallest door, least significant bit first; short and
// empty stored masks read without error.
#include "access/doormask.h"

#include <gtest/gtest.h>

using namespace tabu::access;

TEST(DoorMask, BytesOfDoorsFiveSixTwenty)
{
    struct Case {
        int n0;
        int length;
        QByteArray bytes;
    };
    const Case cases[] = {
        // N0 = 1: bits 4, 5 and 19.
        {1, 0, QByteArray::fromHex("300008")},
        {1, 32, QByteArray::fromHex("300008") + QByteArray(29, '\0')},
        // N0 = 5: bits 0, 1 and 15.
        {5, 0, QByteArray::fromHex("0380")},
        // N0 = 0: bits 5, 6 and 20.
        {0, 0, QByteArray::fromHex("600010")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.n0);
        const QByteArray mask = encodeDoorMask({20, 5, 6}, c.n0, c.length);
        EXPECT_EQ(mask.toHex(), c.bytes.toHex());
        EXPECT_EQ(decodeDoorMask(mask, c.n0), (QSet<int>{5, 6, 20}));
        for (int n : {5, 6, 20})
            EXPECT_TRUE(doorInMask(mask, c.n0, n));
        for (int n : {4, 7, 19, 21})
            EXPECT_FALSE(doorInMask(mask, c.n0, n));
    }
}

TEST(DoorMask, ShortEmptyAndOutOfRangeMasks)
{
    // A one-byte stored mask: door 20 lies beyond its end and is not set.
    const QByteArray shortMask = QByteArray::fromHex("30");
    EXPECT_EQ(decodeDoorMask(shortMask, 1), (QSet<int>{5, 6}));
    EXPECT_FALSE(doorInMask(shortMask, 1, 20));
    EXPECT_TRUE(decodeDoorMask(QByteArray(), 1).isEmpty());
    EXPECT_FALSE(doorInMask(QByteArray(), 1, 1));
    // Doors below N0 have no bit; a door beyond a fixed length is dropped.
    EXPECT_EQ(encodeDoorMask({3, 6}, 5).toHex(), QByteArray("02"));
    EXPECT_EQ(encodeDoorMask({5, 5 + 8 * 32}, 5, 32).size(), 32);
    EXPECT_EQ(decodeDoorMask(encodeDoorMask({5, 5 + 8 * 32}, 5, 32), 5), (QSet<int>{5}));
    // The most significant bit of a byte survives the round trip (no sign trouble).
    EXPECT_EQ(decodeDoorMask(encodeDoorMask({12, 13}, 5), 5), (QSet<int>{12, 13}));
}
