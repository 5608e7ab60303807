/*
 * Checks a fixed-size queue, first on one thread and then with three producers and one consumer.
 * `push` and `pop` return false when the queue is full or empty instead of waiting, so the
 * threaded test yields and tries again.
 */
#include "Sonorix/Engines/LockFreeQueue.hpp"

#include <gtest/gtest.h>
#include <thread>
#include <vector>

using SonorixCore::LockFreeQueue;

TEST(LockFreeQueue, RefusesWhenFullAndKeepsOrder)
{
    LockFreeQueue<int, 4> queue;
    int value = 0;
    EXPECT_FALSE(queue.pop(value));
    for (int i = 0; i < 4; ++i) {
        EXPECT_TRUE(queue.push(i));
    }
    EXPECT_FALSE(queue.push(4));
    for (int round = 0; round < 10; ++round) { // wraps around many times
        ASSERT_TRUE(queue.pop(value));
        EXPECT_EQ(value, round);
        EXPECT_TRUE(queue.push(round + 4));
    }
}

TEST(LockFreeQueue, EveryValueOfSeveralProducersArrivesOnceAndInEachProducersOrder)
{
    constexpr int producers = 3, perProducer = 20000;
    LockFreeQueue<int, 64> queue;
    std::vector<std::thread> threads;
    for (int p = 0; p < producers; ++p) {
        threads.emplace_back([&queue, p] {
            for (int i = 0; i < perProducer; ++i) {
                while (!queue.push(p * perProducer + i)) {
                    std::this_thread::yield();
                }
            }
        });
    }
    std::vector<int> next(producers, 0);
    for (int received = 0; received < producers * perProducer;) {
        int value;
        if (!queue.pop(value)) {
            std::this_thread::yield();
            continue;
        }
        // Each value carries its producer and its place in that producer's sequence: 45000 is
        // number 5000 of producer 2. A lost, repeated or reordered value breaks the count.
        const int p = value / perProducer;
        ASSERT_EQ(value % perProducer, next[size_t(p)]) << "producer " << p;
        ++next[size_t(p)];
        ++received;
    }
    for (std::thread &t : threads) {
        t.join();
    }
    int value;
    // With every expected value received, one more would be a duplicate.
    EXPECT_FALSE(queue.pop(value));
}
