// The layer stacks' integer arithmetic: activations, skip term, and a whole
// pass against a plain restatement of the layer definitions.
#include "nnue/layer_stack.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <thread>

using namespace Tavrek;
using namespace Tavrek::Eval::NNUE;

namespace {

// The stacks come from aligned_alloc, so they must go back through free; the default deleter would
// use delete.
struct StackDeleter {
    void operator()(LayerStack* s) const { std::free(s); }
};
using StackPtr = std::unique_ptr<LayerStack, StackDeleter>;

// With every weight and bias at zero a test sets just the parameters it is about, and the rest
// adds nothing to the result.
StackPtr zero_stack() {
    auto* s = static_cast<LayerStack*>(std::aligned_alloc(64, sizeof(LayerStack)));
    std::memset(static_cast<void*>(s), 0, sizeof(LayerStack));
    return StackPtr(s);
}

struct Rng {
    uint64_t s = 0xDEADBEEFCAFEF00Dull;
    int range(int lo, int hi) {
        s ^= s >> 12, s ^= s << 25, s ^= s >> 27;
        return lo + int((s * 0x2545F4914F6CDD1Dull) % uint64_t(hi - lo + 1));
    }
};

int32_t sat16(int64_t x) { return int32_t(std::clamp<int64_t>(x, -32768, 32767)); }

// The layer definitions written out directly, exact integers throughout.
int32_t plain_propagate(const LayerStack& st, const uint8_t* in) {
    // The sums are kept in 64 bits so that none can wrap; narrowing happens only where a layer's
    // definition calls for it.
    int64_t fc0[16];
    for (int o = 0; o < 16; ++o) {
        fc0[o] = st.fc0.biases[o];
        for (int i = 0; i < ACCUMULATOR_SIZE; ++i)
            fc0[o] += int64_t(in[i]) * st.fc0.weights[grouped_index(16, o, i)];
    }
    // The 15 squared values fill bytes 0 to 14 and the 15 clipped ones bytes 15 to 29. Bytes 30
    // and 31 keep the zero they start with.
    uint8_t x1[32] = {};
    for (int o = 0; o < 15; ++o) {
        const int64_t s = sat16(fc0[o]);
        // Squaring drops the sign, so a large negative sum activates this half while its clipped
        // twin is 0. For 8127 the square is 66048129, and shifted right by 19 that is 125; for
        // 8128 it is 126.
        x1[o] = uint8_t(std::min<int64_t>(127, (s * s) >> 19));
        x1[15 + o] = uint8_t(std::clamp<int64_t>(s >> 6, 0, 127));
    }
    int64_t z = st.fc2.bias;
    for (int o = 0; o < 32; ++o) {
        int64_t y = st.fc1.biases[o];
        for (int i = 0; i < 32; ++i) y += int64_t(x1[i]) * st.fc1.weights[grouped_index(32, o, i)];
        z += std::clamp<int64_t>(sat16(y) >> 6, 0, 127) * st.fc2.weights[o];
    }
    // The skip product is a 32-bit product: it wraps for very large sums.
    const int32_t skip = int32_t(uint32_t(int32_t(fc0[15])) * 9600u) / 8128;
    return int32_t(z + skip);
}

}  // namespace

TEST(LayerStack, ActivationEdges) {
    struct Case {
        int32_t sum;
        uint8_t squared, clipped;
    };
    const Case cases[] = {
        {0, 0, 0},  {8127, 125, 126}, {8128, 126, 127}, {8159, 126, 127}, {8160, 127, 127},  {-8160, 127, 0},
        {-1, 0, 0}, {-64, 0, 0},      {63, 0, 0},       {64, 0, 1},       {40000, 127, 127}, {-40000, 127, 0},
    };
    for (const auto& c : cases) {
        int32_t sums[16] = {};
        sums[3] = c.sum;
        uint8_t out[32];
        // The fill value is one no activation can produce, since they stop at 127, so a write to
        // the last two bytes would be noticed.
        std::fill(std::begin(out), std::end(out), 0xAA);
        fc0_activations(sums, out);
        EXPECT_EQ(out[3], c.squared) << c.sum;
        EXPECT_EQ(out[15 + 3], c.clipped) << c.sum;
        EXPECT_EQ(out[30], 0xAA) << "the two last bytes are not written";
        EXPECT_EQ(out[31], 0xAA);
    }
    // Output 15 takes no part in the activations.
    int32_t sums[16] = {};
    sums[15] = 20000;
    uint8_t out[32] = {};
    fc0_activations(sums, out);
    EXPECT_TRUE(std::all_of(out, out + 32, [](uint8_t b) { return b == 0; }));
}

TEST(LayerStack, SkipTerm) {
    alignas(64) uint8_t features[ACCUMULATOR_SIZE] = {};
    // Each sum is scaled by 9600 / 8128 and the division truncates towards zero: 100 gives 960000
    // / 8128 = 118, and -1 gives -1, where a shift or a floor would give -2.
    const std::pair<int32_t, int32_t> cases[] = {{1, 1}, {-1, -1},       {8128, 9600},
                                                 {0, 0}, {-8128, -9600}, {100, 118}};
    for (const auto& [x15, expected] : cases) {
        StackPtr st = zero_stack();
        // Everything else is zero, so the pass returns the skip term alone.
        st->fc0.biases[15] = x15;
        EXPECT_EQ(st->propagate(features), expected) << x15;
    }
}

TEST(LayerStack, ZeroInputGivesBiases) {
    Rng rng;
    StackPtr st = zero_stack();
    for (auto& w : st->fc0.weights) w = int8_t(rng.range(-128, 127));
    for (auto& b : st->fc0.biases) b = rng.range(-50000, 50000);
    alignas(64) uint8_t features[ACCUMULATOR_SIZE] = {};
    int32_t out[16];
    st->fc0.propagate(features, out);
    // With no input the weights, though random, must not reach the sums.
    EXPECT_TRUE(std::equal(out, out + 16, st->fc0.biases));
}

TEST(LayerStack, PassMatchesLayerDefinitions) {
    Rng rng;
    StackPtr st = zero_stack();
    alignas(64) uint8_t features[ACCUMULATOR_SIZE];
    for (int round = 0; round < 20; ++round) {
        for (auto& w : st->fc0.weights) w = int8_t(rng.range(-128, 127));
        for (auto& w : st->fc1.weights) w = int8_t(rng.range(-128, 127));
        for (auto& w : st->fc2.weights) w = int8_t(rng.range(-128, 127));
        // Small and large biases: activations both inside and beyond their clamps.
        const int spread = round % 2 ? 3000 : 300000;
        // The large spread also takes output 15 past 223696, beyond which its product with 9600
        // leaves the signed 32-bit range and the skip term wraps.
        for (auto& b : st->fc0.biases) b = rng.range(-spread, spread);
        for (auto& b : st->fc1.biases) b = rng.range(-spread, spread);
        st->fc2.bias = rng.range(-1000, 1000);
        const int density = round % 5;
        // Inputs stop at 126, the transform's largest output. Pair sums then stay within 2 * 126 *
        // 128 = 32256 and never saturate, which matters because plain_propagate does not model
        // saturation there.
        for (auto& f : features) f = rng.range(0, 4) < density ? uint8_t(rng.range(0, 126)) : 0;
        ASSERT_EQ(st->propagate(features), plain_propagate(*st, features)) << "round " << round;
    }
}

TEST(LayerStack, LastTwoFc1InputsStayZeroInEveryThread) {
    // Only inputs 30 and 31 of fc1 have weights: if either byte were ever
    // non-zero, the positional term would move off the fc2 bias.
    StackPtr st = zero_stack();
    // A single 1 in byte 30 would give each of the 32 outputs 127 >> 6 = 1, and with unit fc2
    // weights the result would become 77 + 32 = 109.
    for (int o = 0; o < 32; ++o) {
        st->fc1.weights[grouped_index(32, o, 30)] = 127;
        st->fc1.weights[grouped_index(32, o, 31)] = 127;
        st->fc2.weights[o] = 1;
    }
    st->fc0.biases[0] = 30000;  // large activations in the bytes before them
    st->fc2.bias = 77;
    alignas(64) uint8_t features[ACCUMULATOR_SIZE] = {};
    auto passes = [&] {
        // Repeating the pass shows whether an earlier one left anything behind in those bytes.
        for (int k = 0; k < 3; ++k) EXPECT_EQ(st->propagate(features), 77);
    };
    passes();
    // A new thread starts with its own stack and thread-local storage. The lambda captures by
    // reference, so the join has to come before the locals go away.
    std::thread fresh(passes);
    fresh.join();
}
