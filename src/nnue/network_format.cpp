/*
 * Turns a network file into the in-memory parameter blocks and back. Both directions walk the same
 * sequence: three header words, the description, the input layer as three LEB128 blocks, then the
 * layer stacks, with a hash word leading the input layer and each stack. The reader and the writer
 * mirror each other field by field, so a change of order or count in one needs the same change in
 * the other. Layer weights in grouped order pass through a temporary buffer that is rearranged on
 * the way.
 */
#include "nnue/network_format.h"

#include <algorithm>
#include <vector>

#include "nnue/leb128.h"

namespace Tavrek::Eval::NNUE {

namespace {

// The description is read in pieces so that a length word larger than the
// input fails at the first short read instead of reserving that much memory.
constexpr uint32_t DESCRIPTION_PIECE = 1 << 16;

bool read_description(std::istream& is, uint32_t length, std::string& description) {
    description.clear();
    char piece[DESCRIPTION_PIECE];
    while (length > 0) {
        const uint32_t n = std::min(length, DESCRIPTION_PIECE);
        is.read(piece, n);
        // gcount() rather than n: after a short read the bytes that did arrive are kept before the
        // failure is reported.
        description.append(piece, size_t(is.gcount()));
        if (!is) return false;
        length -= n;
    }
    return true;
}

bool read_i32s(std::istream& is, int32_t* out, int count) {
    for (int k = 0; k < count; ++k) {
        uint32_t v;
        if (!read_u32(is, v)) return false;
        // Restores the sign: the word 0xFFFFFFFF becomes -1, and write_i32s casts it back to the
        // same word.
        out[k] = static_cast<int32_t>(v);
    }
    return true;
}

void write_i32s(std::ostream& os, const int32_t* values, int count) {
    for (int k = 0; k < count; ++k) write_u32(os, static_cast<uint32_t>(values[k]));
}

// File order is output by output; memory order is grouped by four inputs.
template <int Outputs, int Inputs>
bool read_grouped_weights(std::istream& is, int8_t* weights) {
    std::vector<char> bytes(Outputs * Inputs);
    is.read(bytes.data(), std::streamsize(bytes.size()));
    if (!is) return false;
    // With 16 outputs and 2560 inputs, file byte 2565 is output 1, input 5, and lands at 1 * 16 *
    // 4 + 1 * 4 + 1 = 69.
    for (int k = 0; k < Outputs * Inputs; ++k)
        weights[grouped_index(Outputs, k / Inputs, k % Inputs)] = static_cast<int8_t>(bytes[k]);
    return true;
}

// The inverse of read_grouped_weights: it uses the same index, but as the source, so a network
// read and written again keeps its byte order.
template <int Outputs, int Inputs>
void write_grouped_weights(std::ostream& os, const int8_t* weights) {
    std::vector<char> bytes(Outputs * Inputs);
    for (int k = 0; k < Outputs * Inputs; ++k)
        bytes[k] = static_cast<char>(weights[grouped_index(Outputs, k / Inputs, k % Inputs)]);
    os.write(bytes.data(), std::streamsize(bytes.size()));
}

bool read_layer_stack(std::istream& is, LayerStack& stack) {
    uint32_t hash;
    if (!read_u32(is, hash) || hash != LAYER_STACK_HASH) return false;
    if (!read_i32s(is, stack.fc0.biases, FC0_OUTPUTS) ||
        !read_grouped_weights<FC0_OUTPUTS, ACCUMULATOR_SIZE>(is, stack.fc0.weights))
        return false;
    if (!read_i32s(is, stack.fc1.biases, FC1_OUTPUTS) ||
        !read_grouped_weights<FC1_OUTPUTS, FC1_INPUTS>(is, stack.fc1.weights))
        return false;
    if (!read_i32s(is, &stack.fc2.bias, 1)) return false;
    // With a single output the grouped order equals the file order, so these bytes need no
    // rearranging.
    is.read(reinterpret_cast<char*>(stack.fc2.weights), FC2_INPUTS);
    return bool(is);
}

}  // namespace

// Fills the caller's blocks directly, without a staging copy, so a false return can leave them
// partly overwritten.
bool read_network_from(std::istream& is, const NetworkView& net, std::string& description) {
    uint32_t version = 0, arch_hash = 0, length = 0;
    read_u32(is, version);
    read_u32(is, arch_hash);
    read_u32(is, length);
    // The version is tested before the description is touched, so a file of another version leaves
    // the caller's text as it was.
    if (!is || version != NETWORK_FILE_VERSION) return false;
    // The text is read before the architecture hash is judged, so a file with the right version
    // but another architecture still delivers its description.
    if (!read_description(is, length, description) || arch_hash != NETWORK_ARCH_HASH) return false;

    uint32_t hash;
    if (!read_u32(is, hash) || hash != INPUT_LAYER_HASH) return false;
    InputLayer& in = *net.input;
    if (!read_leb128_block(is, in.biases, ACCUMULATOR_SIZE) ||
        !read_leb128_block(is, &in.weights[0][0], size_t(FEATURE_COUNT) * ACCUMULATOR_SIZE) ||
        !read_leb128_block(is, &in.psqt_weights[0][0], size_t(FEATURE_COUNT) * PSQT_BUCKETS))
        return false;

    for (int s = 0; s < LAYER_STACK_COUNT; ++s)
        if (!read_layer_stack(is, *net.stacks[s])) return false;

    // One surplus byte makes the result false, although every block has been filled by then.
    return is.peek() == std::char_traits<char>::eof();
}

bool write_network_to(std::ostream& os, const NetworkView& net, const std::string& description) {
    write_u32(os, NETWORK_FILE_VERSION);
    write_u32(os, NETWORK_ARCH_HASH);
    write_u32(os, static_cast<uint32_t>(description.size()));
    os.write(description.data(), std::streamsize(description.size()));
    if (!os) return false;

    const InputLayer& in = *net.input;
    write_u32(os, INPUT_LAYER_HASH);
    if (!write_leb128_block(os, in.biases, ACCUMULATOR_SIZE) ||
        !write_leb128_block(os, &in.weights[0][0], size_t(FEATURE_COUNT) * ACCUMULATOR_SIZE) ||
        !write_leb128_block(os, &in.psqt_weights[0][0], size_t(FEATURE_COUNT) * PSQT_BUCKETS))
        return false;

    for (int s = 0; s < LAYER_STACK_COUNT; ++s) {
        const LayerStack& st = *net.stacks[s];
        write_u32(os, LAYER_STACK_HASH);
        write_i32s(os, st.fc0.biases, FC0_OUTPUTS);
        write_grouped_weights<FC0_OUTPUTS, ACCUMULATOR_SIZE>(os, st.fc0.weights);
        if (!os) return false;
        write_i32s(os, st.fc1.biases, FC1_OUTPUTS);
        write_grouped_weights<FC1_OUTPUTS, FC1_INPUTS>(os, st.fc1.weights);
        if (!os) return false;
        write_i32s(os, &st.fc2.bias, 1);
        os.write(reinterpret_cast<const char*>(st.fc2.weights), FC2_INPUTS);
        if (!os) return false;
    }
    return true;
}

}  // namespace Tavrek::Eval::NNUE
