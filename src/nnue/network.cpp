/*
 * Holds the network parameters in global blocks and takes them through loading, checking and
 * export. init tries the embedded image, then the name as a path, then the binary directory; each
 * attempt gets new blocks from allocate_network, fills them through read_network and records the
 * network's name only if the read succeeds. verify_network compares that name with the requested
 * one and ends the process on a mismatch, so it belongs between init and the first evaluation. The
 * globals are replaced without a lock here, so no thread may be evaluating during a load.
 */
#include "nnue/network.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>
#include <streambuf>

#include "platform/fatal.h"
#include "platform/large_pages.h"
#include "platform/output_lock.h"
#include "platform/terminal.h"

// Defined by the generated assembler file that includes the default network.
extern "C" const unsigned char varkon_embedded_network[];
extern "C" const uint32_t varkon_embedded_network_size;

namespace Tavrek::Eval::NNUE {

InputLayer* input_layer = nullptr;
// These blocks come from std::aligned_alloc and go back through std::free, while input_layer comes
// from alloc_large_pages and needs free_large_pages; the two must not be mixed.
LayerStack* layer_stacks[LAYER_STACK_COUNT] = {};
std::string current_network_name = "None";
std::string network_file_name;
std::string network_description;

namespace {

// Neutral placeholder address: the path must end in "/api/nn/".
constexpr const char* NETWORK_DOWNLOAD_BASE = "https://networks.example.org/api/nn/";

template <typename T>
T* allocate_zeroed_block(size_t alignment, const char* what) {
    // Rounded up because std::aligned_alloc wants a multiple of the alignment: 100 bytes at
    // alignment 64 become 163 / 64 * 64 = 128.
    const size_t size = (sizeof(T) + alignment - 1) / alignment * alignment;
    void* p = std::aligned_alloc(alignment, size);
    if (!p)
        fatal_exit("Failed to allocate " + std::to_string((sizeof(T) + (1 << 20) - 1) >> 20) + "MB for the " +
                   what + ".");
    std::memset(p, 0, size);
    return static_cast<T*>(p);
}

// Copies the pointers, not the parameters, so a view is valid only until the next allocation or
// release and is built anew for each read or write.
NetworkView current_view() {
    NetworkView v{input_layer, {}};
    for (int s = 0; s < LAYER_STACK_COUNT; ++s) v.stacks[s] = layer_stacks[s];
    return v;
}

}  // namespace

// init and verify_network both resolve the option here, so an empty value means the default
// network in both.
std::string requested_network_name(const std::string& eval_file) {
    return eval_file.empty() ? std::string(DEFAULT_NETWORK_NAME) : eval_file;
}

const unsigned char* embedded_network_data() { return varkon_embedded_network; }
uint32_t embedded_network_size() { return varkon_embedded_network_size; }

// Every attempt needs new blocks: the LEB128 reader leaves the element of an over-long value as it
// was, so a reused block could keep a weight of the previous network there.
void allocate_network() {
    // The evaluation reads rows of this block constantly: huge pages if any.
    InputLayer* fresh = static_cast<InputLayer*>(alloc_large_pages(sizeof(InputLayer)));
    if (!fresh)
        fatal_exit("Failed to allocate " + std::to_string((sizeof(InputLayer) + (1 << 20) - 1) >> 20) +
                   "MB for the network input layer.");
    release_input_layer();
    input_layer = fresh;
    for (int s = 0; s < LAYER_STACK_COUNT; ++s) {
        LayerStack* stack = allocate_zeroed_block<LayerStack>(64, "network layer stacks");
        std::free(layer_stacks[s]);
        layer_stacks[s] = stack;
    }
}

void release_input_layer() {
    free_large_pages(input_layer);
    input_layer = nullptr;
}

void release_layer_stacks() {
    // The pointers are cleared, so a second call does no harm: std::free ignores null.
    for (int s = LAYER_STACK_COUNT - 1; s >= 0; --s) {
        std::free(layer_stacks[s]);
        layer_stacks[s] = nullptr;
    }
}

bool read_network(std::istream& is) { return read_network_from(is, current_view(), network_description); }

// The place is put directly before the name, so binary_directory must end in a separator:
// "/opt/engine/" and "a.nnue" give "/opt/engine/a.nnue".
void init(const std::string& eval_file, const std::string& binary_directory) {
    // A read-only view of the embedded image as a stream; owns nothing.
    class MemoryBuffer : public std::streambuf {
    public:
        MemoryBuffer(char* p, size_t n) {
            setg(p, p, p + n);
            setp(p, p + n);
        }
        ~MemoryBuffer() override = default;
    };

    const std::string name = requested_network_name(eval_file);
    const std::string places[] = {"<internal>", "", binary_directory};
    for (const std::string& place : places) {
        // Skips the remaining places once one has succeeded, and all three when the requested
        // network is already loaded.
        if (current_network_name == name) continue;
        if (place == "<internal>") {
            // The embedded image stands only for the default name; other names are looked up as
            // files.
            if (name != DEFAULT_NETWORK_NAME) continue;
            // The get area is only read; the put area is never written.
            MemoryBuffer buffer(const_cast<char*>(reinterpret_cast<const char*>(embedded_network_data())),
                                embedded_network_size());
            std::istream stream(&buffer);
            allocate_network();
            network_file_name = name;
            if (read_network(stream)) current_network_name = name;
        } else {
            std::ifstream file(place + name, std::ios::binary);
            allocate_network();
            network_file_name = name;
            if (read_network(file)) current_network_name = name;
        }
    }
}

void verify_network(const std::string& eval_file) {
    const std::string name = requested_network_name(eval_file);
    if (current_network_name == name) {
        print_line("info string NNUE evaluation using " + name);
        return;
    }
    const std::string lines[] = {
        "Network evaluation parameters compatible with the engine must be available.",
        "The network file " + name + " was not loaded successfully.",
        "The UCI option EvalFile might need to specify the full path, including the directory name, to the "
        "network file.",
        std::string("The default net can be downloaded from: ") + NETWORK_DOWNLOAD_BASE +
            DEFAULT_NETWORK_NAME,
        "The engine will be terminated now."};
    for (const std::string& line : lines) print_line("info string ERROR: " + line);
    // The lines above are the whole message; nothing goes to standard error.
    std::cout.flush();
    // std::_Exit runs no destructors or exit handlers and need not flush streams, so both flushes
    // must come before it.
    std::fflush(nullptr);
    std::_Exit(1);
}

// Takes the first blank-separated word of rest as the file name. Without one, the default name is
// used, but only while the default network is the one loaded.
void export_network(const std::string& rest) {
    std::istringstream words(rest);
    std::string file_name;
    words >> file_name;
    if (file_name.empty()) {
        if (current_network_name != DEFAULT_NETWORK_NAME) {
            print_line(
                "Failed to export a net. A non-embedded net can only be saved if the filename is specified");
            return;
        }
        file_name = DEFAULT_NETWORK_NAME;
    }
    std::ofstream file(file_name, std::ios::binary | std::ios::trunc);
    // Flushed before the verdict, so a write that fails late (a full disk) is
    // not reported as saved.
    const bool ok = !network_file_name.empty() && input_layer &&
                    write_network_to(file, current_view(), network_description) && file.flush();
    // One failure message covers a network that was never loaded, a missing input layer and an
    // error while writing or flushing.
    print_line(ok ? "Network saved successfully to " + safe_echo(file_name)
                  : std::string("Failed to export a net"));
}

}  // namespace Tavrek::Eval::NNUE
