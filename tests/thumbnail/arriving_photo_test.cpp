/*
 * Checks a photo buffer that can be read while its bytes are still arriving. The first two tests
 * play the producer by hand: they announce bytes with produced, close with finish, and watch a
 * reader on another thread wait, wake or fail. The last test lets PhotoInflation fill the buffer
 * from a DEFLATE stream and reads it through readAll, once per round for whole data and once for
 * data cut in half.
 */
#include "thumbnail/arriving_photo.h"

#include "support/zip_builder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <future>
#include <random>
#include <string>

namespace korvane {
namespace {

// Reads on from the offset already reached, in pieces of 1 to 70000 bytes, until a read succeeds
// with a count of 0. A failed read clears sound and returns what came before it.
std::string readAll(ArrivingPhoto &photo, std::mt19937 &random, bool &sound)
{
    std::string read;
    sound = true;
    for (;;) {
        std::string piece(1 + random() % 70000, '\0');
        uint32_t count = 0;
        if (!photo.readAt(read.size(), reinterpret_cast<uint8_t *>(piece.data()),
                static_cast<uint32_t>(piece.size()), count)) {
            sound = false;
            return read;
        }
        if (count == 0) {
            return read;
        }
        read += piece.substr(0, count);
    }
}

TEST(ArrivingPhotoTest, ReadsWaitForTheirBytesAndStopAtTheSize)
{
    ArrivingPhoto photo(10);
    std::copy_n("0123456789", 10, photo.target().data());
    // The argument is a running total, not an increment: the later call passes 10, not 6.
    photo.produced(4);
    uint8_t buffer[16] = {};
    uint32_t count = 0;
    ASSERT_TRUE(photo.readAt(1, buffer, 3, count));
    EXPECT_EQ(std::string(reinterpret_cast<char *>(buffer), count), "123");

    // Bytes 2 to 9 have not all arrived: the read waits for the rest and stops at the end.
    std::future<std::string> waiting = std::async(std::launch::async, [&] {
        uint8_t tail[16] = {};
        uint32_t tailCount = 0;
        EXPECT_TRUE(photo.readAt(2, tail, 16, tailCount));
        return std::string(reinterpret_cast<char *>(tail), tailCount);
    });
    // A slow start of the other thread also ends in a timeout, so this check cannot fail by
    // chance.
    EXPECT_EQ(waiting.wait_for(std::chrono::milliseconds(20)), std::future_status::timeout);
    photo.produced(10);
    photo.finish(true);
    EXPECT_EQ(waiting.get(), "23456789");
    EXPECT_TRUE(photo.waitForEnd());
    ASSERT_TRUE(photo.readAt(10, buffer, 4, count));
    EXPECT_EQ(count, 0u);
}

TEST(ArrivingPhotoTest, AFailedInflationFailsEveryReadAndWakesTheWaiting)
{
    ArrivingPhoto photo(10);
    photo.produced(6);
    std::future<bool> waiting = std::async(std::launch::async, [&] {
        uint8_t buffer[4] = {};
        uint32_t count = 0;
        return photo.readAt(6, buffer, 4, count);
    });
    // Whether the reader is already waiting or only starts after this call, it must get false; a
    // missed wake-up would hang get().
    photo.finish(false);
    EXPECT_FALSE(waiting.get());
    uint8_t buffer[4] = {};
    uint32_t count = 0;
    EXPECT_FALSE(photo.readAt(0, buffer, 4, count)) << "bytes of a damaged stream are not read";
    EXPECT_FALSE(photo.waitForEnd());
}

TEST(ArrivingPhotoTest, ReadWhileInflatingGivesThePhotoOrItsFailure)
{
    std::mt19937 random(11);
    std::string photo;
    while (photo.size() < 3000000) {
        // The size check keeps the start of the copy, up to 60000 bytes back, inside the string.
        const bool copy = photo.size() > 70000 && random() % 3 == 0;
        photo += copy ? photo.substr(photo.size() - 1 - random() % 60000, random() % 2000)
                      : std::string(1 + random() % 900, static_cast<char>(random()));
        for (int i = 0; i < 300; ++i) {
            photo += static_cast<char>(random());
        }
    }
    const std::string compressed = testing::deflateRaw(photo);
    const auto bytes = [](const std::string &text) {
        return std::vector<uint8_t>(text.begin(), text.end());
    };
    for (int round = 0; round < 3; ++round) {
        PhotoInflation inflation(bytes(compressed), photo.size());
        bool sound = false;
        EXPECT_EQ(readAll(*inflation.photo(), random, sound), photo);
        EXPECT_TRUE(sound);
        EXPECT_TRUE(inflation.finish());
    }
    // Cut short: the reader gets a sound start and then a failure, never wrong bytes.
    PhotoInflation damaged(bytes(compressed.substr(0, compressed.size() / 2)), photo.size());
    bool sound = true;
    const std::string start = readAll(*damaged.photo(), random, sound);
    EXPECT_FALSE(sound);
    EXPECT_EQ(start, photo.substr(0, start.size()));
    EXPECT_FALSE(damaged.finish());
}

} // namespace
} // namespace korvane
