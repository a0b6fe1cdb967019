// Ids by text: a long random run of adds and removes, with texts whose hashes share their slot,
// answers every lookup as a plain map does.
#include "history/TextIdIndex.h"
#include "stations/ByteHash.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <random>
#include <string>
#include <vector>

using namespace relaywatch;

namespace {

TEST(TextIdIndexTest, AgreesWithAMapThroughAddsAndRemoves)
{
    // hashOf: the real hash, or one of only a few values so that lines of equal tags form and
    // removal must move the slots after a hole.
    for (const bool fewHashes : { false, true }) {
        SCOPED_TRACE(fewHashes ? "few hashes" : "real hashes");
        const auto hashOf = [fewHashes](const std::string& text) -> std::uint64_t {
            const std::uint64_t h = hashBytes(text);
            return fewHashes ? (h % 5) << 40 : h;
        };
        std::vector<std::string> texts(3000);
        for (std::size_t i = 0; i < texts.size(); ++i)
            texts[i] = "N" + std::to_string(i * 7919 % 100000) + "-" + std::to_string(i % 16);
        const auto textOf = [&texts](std::uint32_t id) -> std::string_view { return texts[id]; };

        TextIdIndex index;
        std::map<std::string, std::uint32_t> expected;
        std::mt19937 random(20261225);
        for (int step = 0; step < 40000; ++step) {
            const auto id = static_cast<std::uint32_t>(random() % texts.size());
            const std::string& text = texts[id];
            const bool present = expected.count(text) != 0;
            if (random() % 3 != 0 && !present) {
                index.insert(hashOf(text), id);
                expected[text] = id;
            } else if (present) {
                index.erase(hashOf(text), id);
                expected.erase(text);
            }
            if (step % 97 == 0 || fewHashes) {
                // Every text, present or not, is answered as the map answers it.
                for (std::uint32_t probe = 0; probe < texts.size(); probe += fewHashes ? 61 : 1) {
                    const auto it = expected.find(texts[probe]);
                    ASSERT_EQ(index.find(texts[probe], hashOf(texts[probe]), textOf),
                        it == expected.end() ? -1 : static_cast<std::int64_t>(it->second))
                        << "step " << step << ", " << texts[probe];
                }
            }
            ASSERT_EQ(index.size(), expected.size());
        }
        index.clear();
        EXPECT_EQ(index.size(), 0u);
        EXPECT_EQ(index.find(texts[0], hashOf(texts[0]), textOf), -1);
    }
}

} // namespace
