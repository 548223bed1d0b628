// The loaded network: its parameter blocks, its name, the start-up load, the
// check a search or the evaluation report makes, and "export_net".
#pragma once

#include <istream>
#include <string>

#include "nnue/network_format.h"

namespace Tavrek::Eval::NNUE {

inline constexpr const char* DEFAULT_NETWORK_NAME = "nn-0000000000a0.nnue";

// Parameter blocks; written only while the network loads at start-up and read
// without locks afterwards.
extern InputLayer* input_layer;
extern LayerStack* layer_stacks[LAYER_STACK_COUNT];

extern std::string current_network_name;  // "None" until a load succeeds
extern std::string network_file_name;     // name of the latest load attempt
extern std::string network_description;   // of the latest file whose version matched

// The network name asked for: the "EvalFile" value, or the default name when
// that is empty.
std::string requested_network_name(const std::string& eval_file);

// Replaces every parameter block by a new zero-filled one. Memory that cannot
// be obtained ends the process with a message on standard error.
void allocate_network();
void release_input_layer();
void release_layer_stacks();

// Reads a whole network file into the current blocks.
bool read_network(std::istream& is);

// The start-up load, silent: the embedded network for the default name, else
// the file in the working directory, else in binary_directory (which ends
// with a path separator).
void init(const std::string& eval_file, const std::string& binary_directory);

// Prints "info string NNUE evaluation using <name>" when the network asked for
// is loaded; otherwise prints the five error lines and ends the process with
// exit status 1.
void verify_network(const std::string& eval_file);

// "export_net": writes the loaded network to the file named by the first word
// of rest (the default name for the embedded network) and prints one line.
void export_network(const std::string& rest);

// The image of the default network linked into the program.
const unsigned char* embedded_network_data();
uint32_t embedded_network_size();

}  // namespace Tavrek::Eval::NNUE
