// The network file reader and writer on the embedded default network and on
// damaged copies of it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "nnue/network.h"
#include "nnue/network_format.h"

using namespace Tavrek::Eval::NNUE;

namespace {

// Parameter blocks of our own, so these tests never touch the loaded network.
class PrivateNetwork {
public:
    PrivateNetwork() {
        view_.input = static_cast<InputLayer*>(std::aligned_alloc(64, sizeof(InputLayer)));
        // The view holds bare pointers; this class allocates every block and frees it in the
        // destructor.
        for (auto& s : view_.stacks) s = static_cast<LayerStack*>(std::aligned_alloc(64, sizeof(LayerStack)));
        clear();
    }
    ~PrivateNetwork() {
        std::free(view_.input);
        for (auto* s : view_.stacks) std::free(s);
    }
    void clear() {
        std::memset(static_cast<void*>(view_.input), 0, sizeof(InputLayer));
        for (auto* s : view_.stacks) std::memset(static_cast<void*>(s), 0, sizeof(LayerStack));
    }
    bool read(const std::string& bytes) {
        // Clearing first means that nothing from an earlier read can stand in for data this one
        // failed to deliver.
        clear();
        std::istringstream is(bytes);
        return read_network_from(is, view_, description);
    }
    std::string write() const {
        std::ostringstream os;
        EXPECT_TRUE(write_network_to(os, view_, description));
        return os.str();
    }
    const NetworkView& view() const { return view_; }
    std::string description;

private:
    NetworkView view_{};
};

std::string embedded_image() {
    return std::string(reinterpret_cast<const char*>(embedded_network_data()), embedded_network_size());
}

// The header is the version at byte 0, the network hash at 4 and the description length at 8,
// lowest byte first; the text starts at 12. The cast to uint8_t comes first because a negative
// char would otherwise set all the higher bits.
uint32_t description_length(const std::string& image) {
    uint32_t n = 0;
    for (int k = 0; k < 4; ++k) n |= uint32_t(uint8_t(image[8 + k])) << (8 * k);
    return n;
}

std::string read_file(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

}  // namespace

TEST(NetworkFile, EmbeddedNetworkIsValidAndReexportsByteForByte) {
    const std::string image = embedded_image();
    // A size check up front keeps the comparisons below from passing on an empty or stub image.
    ASSERT_GT(image.size(), 1000000u);
    PrivateNetwork net;
    ASSERT_TRUE(net.read(image));
    EXPECT_EQ(net.description.size(), description_length(image));
    EXPECT_FALSE(net.description.empty());
    EXPECT_TRUE(net.write() == image) << "re-exported image differs";
}

TEST(NetworkFile, DenseNetworkRoundTripsAndScattersWeights) {
    const std::string image = read_file(VARKON_DENSE_NETWORK_PATH);
    if (image.empty()) GTEST_SKIP() << "dense test network not built: " << VARKON_DENSE_NETWORK_PATH;
    PrivateNetwork net;
    ASSERT_TRUE(net.read(image));
    EXPECT_TRUE(net.write() == image);

    // File byte k of the first stack's fc0 weights is output k / 2560, input
    // k % 2560; it lands at its grouped position.
    const size_t stack0 = image.size() - 8 * size_t(LAYER_STACK_FILE_SIZE);
    // A stack opens with a 4-byte hash and sixteen 4-byte biases, so the weights begin 68 bytes
    // in.
    const size_t fc0_weights = stack0 + 4 + 16 * 4;
    for (int k : {0, 1, 4, 2559, 2560, 2563, 40959}) {
        // For k = 2563 this is output 1, input 3, stored at 0 * 64 + 1 * 4 + 3 = 7: four
        // consecutive inputs of one output sit together, then the same four for the next output.
        const int o = k / 2560, i = k % 2560;
        EXPECT_EQ(int8_t(image[fc0_weights + k]),
                  net.view().stacks[0]->fc0.weights[(i / 4) * 64 + o * 4 + i % 4]);
    }
    // 41156 is the hash (4), the fc0 biases (64) and weights (40960), then the 32 fc1 biases
    // (128).
    const size_t fc1_weights = stack0 + 41156;
    for (int k : {0, 3, 31, 32, 1023}) {
        const int o = k / 32, i = k % 32;
        EXPECT_EQ(int8_t(image[fc1_weights + k]),
                  net.view().stacks[0]->fc1.weights[(i / 4) * 128 + o * 4 + i % 4]);
    }
}

TEST(NetworkFile, RejectsDamagedFiles) {
    const std::string good = embedded_image();
    const size_t n = description_length(good);
    const size_t stacks = good.size() - 8 * size_t(LAYER_STACK_FILE_SIZE);
    PrivateNetwork net;

    // Each damaged copy is made only when it is read: the network is tens of
    // megabytes, and holding every copy at once would take gigabytes under a
    // sanitizer.
    struct Damage {
        const char* what;
        std::function<std::string()> bytes;
    };
    // The position is captured by value, since the lambda outlives this call; the good image is
    // captured by reference and must outlive the list of cases.
    auto flipped = [&good](size_t at) {
        return [&good, at] {
            std::string s = good;
            s[at] = char(s[at] ^ 0x01);
            return s;
        };
    };
    auto cut = [&good](size_t length) { return [&good, length] { return good.substr(0, length); }; };
    // Offsets follow the file order: 12 header bytes, n of description, the 4-byte input-layer
    // hash, then a block whose marker and count take 17 + 4 = 21 bytes. Adding 100 therefore cuts
    // inside the bias payload.
    std::vector<Damage> cases = {
        {"trailing byte", [&good] { return good + '\0'; }},
        {"version", flipped(0)},
        {"network hash", flipped(4)},
        {"input-layer hash", flipped(12 + n)},
        {"cut in the header", cut(10)},
        {"cut in the description", cut(12 + n / 2)},
        {"cut in the input-layer hash", cut(12 + n + 2)},
        {"cut in the biases", cut(12 + n + 4 + 21 + 100)},
        {"cut in the weights", cut(good.size() / 2)},
        {"cut in the PSQT weights", cut(stacks - 1000)},
        {"cut in a stack", cut(stacks + 3 * LAYER_STACK_FILE_SIZE + 20000)},
        {"last byte missing", cut(good.size() - 1)},
    };
    // Every stack carries its own hash, so each is damaged in turn.
    for (int s = 0; s < LAYER_STACK_COUNT; ++s)
        cases.push_back({"stack hash", flipped(stacks + size_t(s) * LAYER_STACK_FILE_SIZE)});
    for (const auto& c : cases) EXPECT_FALSE(net.read(c.bytes())) << c.what;
    // The same object then reads the good image, so a rejected file must not spoil later reads.
    EXPECT_TRUE(net.read(good));
}

TEST(NetworkFile, HugeDescriptionLengthIsRejectedWithoutReservingIt) {
    std::string bad = embedded_image().substr(0, 64);
    // All four length bytes become 0xFF, which claims 4294967295 bytes of text while the 64-byte
    // input holds 64 - 12 = 52 after the header.
    for (int k = 0; k < 4; ++k) bad[8 + k] = char(0xFF);
    PrivateNetwork net;
    EXPECT_FALSE(net.read(bad));
    // Only what the input held was taken.
    EXPECT_LE(net.description.size(), 52u);
}
