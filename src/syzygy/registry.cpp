/*
 * Finds table files on disk, indexes them by material and maps each one when a probe first needs
 * it. reload splits the path list into tb_dirs, and scan_tables then tries each signature. For
 * each WDL file found, a WDL and a DTZ record go into the two deques and are entered in
 * tb_registry under both colour keys. A probe goes from find_tables to ensure_mapped, which maps
 * and decodes under a mutex and publishes the result through the record's ready flag. The registry
 * itself has no lock, so it may change only while no probe runs.
 */
#include "syzygy/registry.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <iostream>
#include <mutex>
#include <sstream>

#include "platform/fatal.h"
#include "platform/output_lock.h"
#include "platform/terminal.h"
#include "syzygy/layout.h"

namespace Tavrek::Syzygy {

int32_t tb_max_pieces = 0;

namespace {

constexpr int REGISTRY_HOME_SLOTS = 4096;

std::vector<std::string> tb_dirs;  // the entries of "SyzygyPath", in its order
// Slot 4096 is never filled, so every walk ends there at the latest.
TBIndexSlot tb_registry[REGISTRY_HOME_SLOTS + 1];
// Records never move once added: the registry points into them.
std::deque<WdlTable> tb_wdl_tables;
std::deque<DtzTable> tb_dtz_tables;

// One lock per kind, shared by all tables of that kind, so mapping a WDL file never holds up a
// thread that maps a DTZ file. The lock is taken only until a table is marked ready.
std::mutex& map_mutex(TableKind kind) {
    static std::mutex wdl_map_mutex, dtz_map_mutex;
    return kind == TableKind::WDL ? wdl_map_mutex : dtz_map_mutex;
}

// Indexed by int(TableKind), so the rows must stay in the order WDL, DTZ.
constexpr unsigned char MAGIC[2][4] = {{0x71, 0xE8, 0x23, 0x5D}, {0xD7, 0x66, 0x0C, 0xA5}};

// The mask must stay one less than REGISTRY_HOME_SLOTS: 0xFFF gives homes 0 to 4095, for example
// 0x345 for the key 0x12345.
int home_slot(Key key) { return int(key & 0xFFF); }

// Robin Hood insertion without wrap-around: an entry nearer its home slot
// gives way to one that has walked further.
void insert(Key key, WdlTable* wdl, DtzTable* dtz) {
    TBIndexSlot entry{key, wdl, dtz};
    int home = home_slot(key);
    for (int i = home;; ++i) {
        // Checked before the slot is touched, so the extra last slot stays empty and find_tables
        // needs no bounds check.
        if (i == REGISTRY_HOME_SLOTS) fatal_exit("TB hash table size too low!");
        TBIndexSlot& slot = tb_registry[i];
        // An equal key is overwritten. Signatures with the same pieces on both sides, such as
        // KQvKQ, have key == key2, so their second insertion lands on the first and writes the
        // same pointers.
        if (slot.key == entry.key || !slot.wdl) {
            slot = entry;
            return;
        }
        const int occupant_home = home_slot(slot.key);
        // With slots 5 and 6 held by entries of homes 5 and 6, a new entry of home 5 passes slot
        // 5, takes slot 6, and the evicted entry walks on to slot 7 with its own home.
        if (home < occupant_home) {
            std::swap(entry, slot);
            home = occupant_home;
        }
    }
}

void write_stderr_line(const std::string& line) {
    // One write per line: several search threads may report at once.
    const std::string text = line + "\n";
    std::cerr.write(text.data(), std::streamsize(text.size()));
    std::cerr.flush();
}

void write_corrupt_line(const std::string& path) {
    write_stderr_line("Corrupted table in file " + safe_echo(path));
}

template <typename Table>
const unsigned char* map_table(Table& t, TableKind kind) {
    // The acquire load pairs with the release store below: a thread that sees ready also sees
    // base, path, end and the decoded subtables. The corrupt flag is read on each call because
    // report_corrupt may set it long after mapping.
    if (t.ready.load(std::memory_order_acquire))
        return t.corrupt.load(std::memory_order_relaxed) ? nullptr : t.base;
    std::lock_guard<std::mutex> lock(map_mutex(kind));
    // Another thread may have finished this table while this one waited for the lock.
    if (t.ready.load(std::memory_order_relaxed))
        return t.corrupt.load(std::memory_order_relaxed) ? nullptr : t.base;

    const TBFile file(t.code + (kind == TableKind::WDL ? ".rtbw" : ".rtbz"));
    const unsigned char* data = file.map_view(t.base, t.mapping, kind);
    if (data) {
        // Both are set before decoding, since report_corrupt prints the path.
        t.path = file.file_name();
        t.end = t.mapping.data + t.mapping.size;
        // Unmapping is possible here because ready is still 0, so no other thread has been given a
        // pointer into the view.
        if (!decode_header(t, data)) {
            report_corrupt(t);
            unmap_view(t.mapping);
            t.base = nullptr;
        }
    }
    // Set on failure too, with base null, so a missing or rejected file is tried once and later
    // probes return at the top.
    t.ready.store(1, std::memory_order_release);
    return t.base;
}

}  // namespace

TBFile::TBFile(const std::string& name) {
    // The first directory that holds the file wins.
    for (const std::string& dir : tb_dirs) {
        file_name_ = dir + "/" + name;
        if (is_readable_regular_file(file_name_)) {
            found_ = true;
            return;
        }
    }
}

const unsigned char* TBFile::map_view(const unsigned char*& base, FileView& mapping, TableKind kind) const {
    base = nullptr;
    if (!found_) return nullptr;
    const MappableFile file(file_name_);
    if (!file.is_open()) return nullptr;
    // An empty file holds no table at all (a placeholder, or a copy that never
    // started): it is reported and treated as absent rather than ending a
    // game. Any other size off the format's grid is a damaged table.
    if (file.size() == 0) {
        // Written directly, as no table record is at hand here. The message still appears once per
        // table, because map_table does not try the file again.
        write_corrupt_line(file_name_);
        return nullptr;
    }
    // A size of 80 passes (64 + 16), while 64 or 100 ends the process.
    if (file.size() % 64 != 16) fatal_exit("Corrupt tablebase file " + safe_echo(file_name_));
    int error = 0;
    const FileView view = file.map(error);
    if (!view.data)
        fatal_exit("MapViewOfFile() failed, name = " + safe_echo(file_name_) +
                   ", error = " + std::to_string(error));
    mapping = view;
    base = view.data;
    if (std::memcmp(base, MAGIC[int(kind)], 4) != 0) {
        write_corrupt_line(file_name_);
        unmap_view(mapping);
        base = nullptr;
        return nullptr;
    }
    return base + 4;
}

// The record destructors unmap the files. The registry slots keep their pointers to the freed
// records, so no lookup may follow until reload has cleared them; reload itself clears the slots
// first.
void release_all() {
    tb_dtz_tables.clear();
    tb_wdl_tables.clear();
}

void reload(const std::string& paths) {
    std::fill(std::begin(tb_registry), std::end(tb_registry), TBIndexSlot{});
    release_all();
    // Back to 0 before the early return, so that with an empty path rank_root_moves caps its probe
    // limit at 0.
    tb_max_pieces = 0;
    tb_dirs.clear();
    if (paths.empty() || paths == "<empty>") return;
    std::istringstream list(paths);
    for (std::string entry; std::getline(list, entry, ';');) tb_dirs.push_back(entry);
    scan_tables();
}

void register_signature(const std::vector<uint32_t>& types) {
    // The letters of the types, with "v" before the weak side's king.
    std::string code;
    for (size_t i = 0; i < types.size(); ++i) {
        // The first king opens the strong side, and any later king starts the weak side: {K, R, K,
        // P} gives "KRvKP".
        if (i > 0 && types[i] == KING) code += 'v';
        code += PIECE_LETTERS[types[i]];
    }

    // Only the WDL file decides. The DTZ record is added regardless, and a missing ".rtbz" shows
    // up when ensure_mapped first tries it.
    if (!TBFile(code + ".rtbw").found()) return;
    tb_max_pieces = std::max(tb_max_pieces, int32_t(types.size()));
    WdlTable& wdl = tb_wdl_tables.emplace_back(code);
    DtzTable& dtz = tb_dtz_tables.emplace_back(wdl);
    // Both colour assignments lead to the same records, so a probe finds the table whichever side
    // holds the stronger pieces.
    insert(wdl.key, &wdl, &dtz);
    insert(wdl.key2, &wdl, &dtz);
}

// Within a side the types never increase, and of two mirrored signatures just one is tried: KQvKP
// but not KPvKQ, since register_signature enters both colour keys.
void scan_tables() {
    constexpr uint32_t K = KING, P = PAWN, Q = QUEEN;
    for (uint32_t p1 = P; p1 <= Q; ++p1) {
        register_signature({K, p1, K});
        for (uint32_t p2 = P; p2 <= p1; ++p2) {
            register_signature({K, p1, p2, K});
            register_signature({K, p1, K, p2});
            for (uint32_t p3 = P; p3 <= Q; ++p3) register_signature({K, p1, p2, K, p3});
            for (uint32_t p3 = P; p3 <= p2; ++p3) {
                register_signature({K, p1, p2, p3, K});
                for (uint32_t p4 = P; p4 <= p3; ++p4) {
                    register_signature({K, p1, p2, p3, p4, K});
                    for (uint32_t p5 = P; p5 <= p4; ++p5) register_signature({K, p1, p2, p3, p4, p5, K});
                    for (uint32_t p5 = P; p5 <= Q; ++p5) register_signature({K, p1, p2, p3, p4, K, p5});
                }
                for (uint32_t p4 = P; p4 <= Q; ++p4) {
                    register_signature({K, p1, p2, p3, K, p4});
                    for (uint32_t p5 = P; p5 <= p4; ++p5) register_signature({K, p1, p2, p3, K, p4, p5});
                }
            }
            // The weak pair may not exceed the strong pair. With p1 = Q and p2 = P, p3 = Q limits
            // p4 to P, so KQPvKQP is tried here, while KQPvKQQ is covered as KQQvKQP.
            for (uint32_t p3 = P; p3 <= p1; ++p3)
                for (uint32_t p4 = P; p4 <= (p3 == p1 ? p2 : p3); ++p4)
                    register_signature({K, p1, p2, K, p3, p4});
        }
    }
    SyncOutput out;
    out.stream() << "info string Found " << tb_wdl_tables.size() << " tablebases" << std::endl;
}

const TBIndexSlot* find_tables(Key material_key) {
    for (int i = home_slot(material_key);; ++i) {
        const TBIndexSlot& slot = tb_registry[i];
        // Tested before the key, because an empty slot has key 0 and must not match a material key
        // of 0.
        if (!slot.wdl) return nullptr;
        if (slot.key == material_key) return &slot;
    }
}

const unsigned char* ensure_mapped(WdlTable& table) { return map_table(table, TableKind::WDL); }

const unsigned char* ensure_mapped(DtzTable& table) { return map_table(table, TableKind::DTZ); }

void report_corrupt(TableHead& table) {
    // The exchange lets one caller alone write the message. The view stays mapped, since other
    // threads may still be reading from it.
    if (!table.corrupt.exchange(true, std::memory_order_relaxed)) write_corrupt_line(table.path);
}

}  // namespace Tavrek::Syzygy
