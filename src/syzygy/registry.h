// The registry of the available tables: which material signatures have a
// WDL file on "SyzygyPath", and the mapping of a table's file the first time
// a probe needs it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "board/position.h"
#include "platform/mapped_file.h"
#include "syzygy/tables.h"

namespace Tavrek::Syzygy {

// Largest piece count (kings included) among the registered tables; 0 when none.
extern int32_t tb_max_pieces;

struct TBIndexSlot {
    Key key = 0;
    WdlTable* wdl = nullptr;  // null: an empty slot
    DtzTable* dtz = nullptr;
};

// Drops every table, then registers again from a ";"-separated directory
// list; an empty list or "<empty>" registers nothing. Only while no search
// runs.
void reload(const std::string& paths);

// Tries all 1511 signatures and prints "info string Found N tablebases".
void scan_tables();

// Registers one signature, given as the types of the strong side's king and
// pieces followed by the weak side's, when its ".rtbw" file is found.
void register_signature(const std::vector<uint32_t>& types);

// Unmaps every file and frees both stores (at exit; reload does the same).
void release_all();

// The registered tables of a material key; null when absent.
const TBIndexSlot* find_tables(Key material_key);

// The table's mapped file once its header is decoded, mapping it on the
// first call; null when the file is missing, unusable or found corrupt.
// Safe from any thread.
const unsigned char* ensure_mapped(WdlTable& table);
const unsigned char* ensure_mapped(DtzTable& table);

// A check of the table's data failed: the table counts as absent from now
// on, and the first caller writes "Corrupted table in file " + path.
void report_corrupt(TableHead& table);

// One directory list entry + "/" + a file name, searched in the order of
// the list; finds only regular files.
class TBFile {
public:
    explicit TBFile(const std::string& name);
    bool found() const { return found_; }
    // The last path tried (the found one when found); empty when the list
    // has no entry.
    const std::string& file_name() const { return file_name_; }

    // Maps the file read-only; returns the byte after the 4-byte magic of
    // the kind, or null (file absent, or wrong magic: reported, view
    // released). A size that is not 16 modulo 64 and a failed mapping end
    // the process.
    const unsigned char* map_view(const unsigned char*& base, FileView& mapping, TableKind kind) const;

private:
    std::string file_name_;
    bool found_ = false;
};

}  // namespace Tavrek::Syzygy
