// The records of the registered tables: one WDL and one DTZ record per
// material signature, each with the descriptors of its packed subtables.
// Pointers into a table's file stay valid exactly as long as its mapping.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "board/types.h"
#include "platform/mapped_file.h"

namespace Tavrek::Syzygy {

// Outcome for the side to move; negation gives the opponent's view.
enum WdlOutcome : int32_t {
    WDL_LOSS = -2,
    WDL_BLESSED_LOSS = -1,  // lost, but saved by the fifty-move rule
    WDL_DRAW = 0,
    WDL_CURSED_WIN = 1,  // won, but spoiled by the fifty-move rule
    WDL_WIN = 2
};

// Result status of a probe, passed by pointer through the recursion.
enum TBProbeStatus : int32_t {
    PROBE_OTHER_SIDE_STORED = -1,  // the DTZ table holds the other side to move
    PROBE_FAILED = 0,              // a needed table is missing or unusable
    PROBE_OK = 1,
    PROBE_ZEROING_BEST_MOVE = 2  // the best move captures or moves a pawn
};

enum class TableKind { WDL = 0, DTZ = 1 };

constexpr uint8_t TB_FLAG_SIDE = 1;
constexpr uint8_t TB_FLAG_MAPPED = 2;
constexpr uint8_t TB_FLAG_WIN_PLIES = 4;
constexpr uint8_t TB_FLAG_LOSS_PLIES = 8;
constexpr uint8_t TB_FLAG_WIDE = 16;
constexpr uint8_t TB_FLAG_SINGLE_VALUE = 128;

// The descriptor of one compressed subtable (one side to move, one file of
// the leading pawn). Byte pointers point into the mapped file.
struct PackedSubtable {
    uint8_t flags = 0;
    uint8_t max_sym_len = 0;
    uint8_t min_sym_len = 0;  // the value itself with TB_FLAG_SINGLE_VALUE
    uint32_t num_blocks = 0;
    uint64_t block_size = 0;
    uint64_t span = 0;                            // indices per sparse-index entry
    const unsigned char* first_symbol = nullptr;  // 16-bit little-endian, per code length
    const unsigned char* pair_tree = nullptr;     // 3-byte symbol pairs
    const unsigned char* block_length = nullptr;  // 16-bit little-endian, values per block minus one
    uint32_t block_length_size = 0;
    const unsigned char* sparse_index = nullptr;  // 6-byte entries: block, offset
    uint64_t sparse_index_size = 0;
    const unsigned char* data = nullptr;
    std::vector<uint64_t> code_base;     // [code length - min_sym_len], left-aligned
    std::vector<uint8_t> symbol_length;  // [symbol] values it expands to, minus one
    int32_t pieces[7] = {};              // piece codes in encoding order
    uint64_t group_factor[8] = {};       // entry after the last group: the subtable's size
    int32_t group_len[8] = {};           // pieces per group, ended by 0
    uint16_t map_offset[4] = {};         // DTZ: first entry of each value map
    // What the checks of a decode need: the number of symbols and of entries
    // in each value map.
    uint32_t symbol_count = 0;
    uint16_t map_count[4] = {};
};

struct TableHead {
    TableHead() = default;
    TableHead(const TableHead&) = delete;
    TableHead& operator=(const TableHead&) = delete;
    ~TableHead() { unmap_view(mapping); }

    std::atomic<uint8_t> ready{0};  // 1 once the file has been tried, mapped or not
    const unsigned char* base = nullptr;
    const unsigned char* value_map = nullptr;  // DTZ only
    FileView mapping;
    Key key = 0;   // material key with the letters before "v" as white
    Key key2 = 0;  // the same with the colours swapped
    int32_t piece_count = 0;
    bool has_pawns = false;
    bool has_unique_pieces = false;
    uint8_t pawn_count[2] = {};  // leading colour first

    // Set once a check of the file failed; the table then counts as absent
    // until the next reload, and the message is written only once.
    std::atomic<bool> corrupt{false};
    std::string code;                    // the signature's letters ("KRvKP"), the file's name
    std::string path;                    // the mapped file, for that message
    uint8_t material[16] = {};           // [piece code] pieces of the signature, white = first part
    const unsigned char* end = nullptr;  // one past the last byte of the view
};

struct WdlTable : TableHead {
    explicit WdlTable(const std::string& code);
    PackedSubtable subtables[2][4];  // [side to move][file of the leading pawn]
};

struct DtzTable : TableHead {
    explicit DtzTable(const WdlTable& wdl);
    PackedSubtable subtables[1][4];  // [stored side][file of the leading pawn]
};

}  // namespace Tavrek::Syzygy
