// Build-time program: writes the default network file, or with --dense a
// network of random weights, through the engine's own writer. The output
// depends on nothing but the program, so every build embeds the same bytes.
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <string>

#include "network_builders.h"
#include "nnue/network_format.h"

using namespace Tavrek;
using namespace Tavrek::Eval::NNUE;

namespace {

template <typename T>
T* zeroed(size_t alignment) {
    const size_t size = (sizeof(T) + alignment - 1) / alignment * alignment;
    void* p = std::aligned_alloc(alignment, size);
    if (!p) {
        std::cerr << "make_network: out of memory" << std::endl;
        std::exit(1);
    }
    std::memset(p, 0, size);
    return static_cast<T*>(p);
}

}  // namespace

int main(int argc, char* argv[]) {
    bool dense = false;
    std::string output;
    for (int k = 1; k < argc; ++k) {
        if (std::strcmp(argv[k], "--dense") == 0)
            dense = true;
        else
            output = argv[k];
    }
    if (output.empty()) {
        std::cerr << "usage: make_network [--dense] OUTPUT" << std::endl;
        return 2;
    }

    NetworkView net{zeroed<InputLayer>(64), {}};
    for (auto& s : net.stacks) s = zeroed<LayerStack>(64);
    const std::string description =
        dense ? Tools::build_dense_network(net) : Tools::build_default_network(net);
    auto release = [&net] {
        std::free(net.input);
        for (auto* s : net.stacks) std::free(s);
    };

    // Written under a temporary name and renamed, so an interrupted build
    // never leaves a partial file that looks up to date.
    const std::string temporary = output + ".part";
    {
        std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
        const bool written = write_network_to(file, net, description) && file.flush();
        release();
        if (!written) {
            std::cerr << "make_network: cannot write " << temporary << std::endl;
            return 1;
        }
    }
    if (std::rename(temporary.c_str(), output.c_str()) != 0) {
        std::cerr << "make_network: cannot rename " << temporary << " to " << output << std::endl;
        return 1;
    }
    return 0;
}
