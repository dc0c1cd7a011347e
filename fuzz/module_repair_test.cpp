// The repair of mutated modules against the loader's own check: whatever a
// mutation made of a seed, the repaired input passes it; a module the loader
// already takes is left as it was.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <vector>

#include "invite/music/sound_system.h"
#include "module_repair.h"

namespace {

std::vector<std::vector<std::uint8_t>> seeds() {
    std::vector<std::vector<std::uint8_t>> all;
    for (const auto& entry : std::filesystem::directory_iterator(MODULE_SEEDS)) {
        std::ifstream in(entry.path(), std::ios::binary);
        all.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    return all;
}

TEST(ModuleRepair, AModuleTheLoaderTakesStaysAsItIs) {
    for (const auto& seed : seeds()) {
        if (invite::SoundSystem::check_module(seed)) continue;
        std::vector<std::uint8_t> repaired = seed;
        fuzz::repair_module(repaired.data(), repaired.size());
        EXPECT_EQ(repaired, seed);
    }
}

TEST(ModuleRepair, EveryMutationOfEverySeedPassesTheLoadersCheck) {
    std::mt19937 random(7);
    int repaired_count = 0;
    for (const auto& seed : seeds()) {
        for (int round = 0; round < 300; ++round) {
            std::vector<std::uint8_t> input = seed;
            // Random bytes, a cut or a stretch, as libFuzzer's mutations do.
            if (round % 3 == 1) input.resize(random() % (input.size() + 1));
            if (round % 3 == 2) input.resize(input.size() + random() % 4096, 0xFF);
            for (auto flips = random() % 40; flips > 0 && !input.empty(); --flips)
                input[random() % input.size()] = static_cast<std::uint8_t>(random());
            fuzz::repair_module(input.data(), input.size());
            if (input.size() < 66 + 128 + 64) continue;  // too short to be a module: left alone
            ++repaired_count;
            const auto fault = invite::SoundSystem::check_module(input);
            ASSERT_FALSE(fault) << *fault << " (" << input.size() << " bytes)";
        }
    }
    EXPECT_GT(repaired_count, 1000);
}

}  // namespace
