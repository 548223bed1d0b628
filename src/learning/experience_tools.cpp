#include "learning/experience_tools.h"

#include <optional>
#include <utility>

#include "learning/experience_reader.h"
#include "learning/experience_store.h"
#include "learning/experience_writer.h"
#include "platform/locked_file.h"
#include "platform/output_lock.h"
#include "platform/terminal.h"

namespace Tavrek::Experience {

namespace {

// The full rewrite of a tool: the store loads the file held, and when that
// succeeded writes it back through the same hold.
void rewrite_compactly(const std::string& name) {
    HeldFile held(resolved_path(name));
    ExperienceData store;
    if (store.load_held(held, name)) store.save_held(held, name);
}

// A version-1 output is rewritten as version 2 before anything is appended,
// as the engine does when it loads one: an engine that loaded it and owes it
// that rewrite would otherwise rewrite it as it knew it.
bool upgrade_output(const std::string& name) {
    HeldFile held(resolved_path(name));
    ExperienceData store;
    if (!store.load_held(held, name)) return false;
    print_info("Upgrading experience file (" + safe_echo(name) + ") from version (1) to version (2)");
    return store.save_held(held, name);
}

// Appends records to the conversion's output under its exclusive lock, taken
// for this append only, so that engines learning into the same file are kept
// waiting for one append, not for the whole conversion. With no records it
// only starts an empty file with the signature.
enum class AppendResult { Done, CannotOpen, NotExperience, Version1, Failed };

AppendResult append_to_output(const std::string& path, std::vector<char>& records) {
    LockedFile file;
    if (!file.open(path, LockedFile::Access::WriteCreate)) return AppendResult::CannotOpen;
    // A file that is no experience file may be one the user wants back, and
    // version 2 records never go behind version 1 ones.
    const FileKind kind = classify_file(file);
    if (kind == FileKind::Invalid) return AppendResult::NotExperience;
    if (kind == FileKind::Version1) return AppendResult::Version1;
    RecordAppender out(file);
    if (out.begin() && out.append(records) && out.finish(path)) return AppendResult::Done;
    out.abandon();
    return AppendResult::Failed;
}

}  // namespace

void defragment_file(const std::string& name) {
    print_line("\nDefragmenting experience file: " + safe_echo(name));
    rewrite_compactly(name);
}

void merge_files(const std::vector<std::string>& names) {
    std::string heading = "\nMerging experience files: ";
    for (const std::string& name : names) heading += "\n\t" + safe_echo(name);
    print_line(heading + "\nTarget file: " + safe_echo(names[0]) + "\n");

    // The other files are read before the target is held, each under its
    // own lock given up when it is read: a merge that held its target while
    // it waited for another file could wait forever for a merge holding that
    // file while it waits for this target. Their lines are printed in their
    // place, as if each were read after the target.
    const std::string& target = names[0];
    ExperienceData store;
    struct Source {
        std::optional<FileIdentity> id;
        const std::string* same = nullptr;  // the earlier name of the same file
        ExperienceData::ReadAhead ahead;
    };
    std::vector<Source> sources(names.size() - 1);
    // The files read, by identity: the same file under two names would
    // otherwise have its counts added twice.
    std::vector<std::pair<FileIdentity, const std::string*>> read;
    if (const auto id = file_identity(resolved_path(target))) read.emplace_back(*id, &target);
    for (size_t i = 1; i < names.size(); ++i) {
        Source& source = sources[i - 1];
        source.id = file_identity(resolved_path(names[i]));
        for (const auto& [known, known_name] : read)
            if (source.id && known == *source.id) source.same = known_name;
        if (source.same) continue;
        if (source.id) read.emplace_back(*source.id, &names[i]);
        source.ahead = store.read_ahead(names[i]);
    }

    HeldFile held(resolved_path(target));
    if (!store.load_held(held, target) && held.initial_size() > 0) {
        print_info("Merge stopped: the target file [" + safe_echo(target) +
                   "] did not load and is left as it is");
        return;
    }
    // The target may have been replaced or created since the others were
    // read: one of them that is the target now is not taken in either.
    const std::optional<FileIdentity> target_id = file_identity(resolved_path(target));
    for (size_t i = 1; i < names.size(); ++i) {
        Source& source = sources[i - 1];
        if (!source.same && source.id && target_id && *source.id == *target_id) source.same = &target;
        if (source.same)
            print_info("Skipped [" + safe_echo(names[i]) + "]: it is the same file as [" +
                       safe_echo(*source.same) + "]");
        else
            store.take_read_ahead(source.ahead);
    }
    store.save_held(held, target);
}

void convert_compact_pgn(const std::string& input, const std::string& output,
                         const CompactPgnSettings& settings, ByteSizeText size_text) {
    print_line("\nBuilding experience from PGN: \n\tCompact PGN file: " + safe_echo(input) +
               "\n\tExperience file : " + safe_echo(output) +
               "\n\tMax ply         : " + std::to_string(settings.max_ply) +
               "\n\tMax value       : " + std::to_string(settings.max_value) + "\n\tDepth range     : " +
               std::to_string(settings.min_depth) + " - " + std::to_string(settings.max_depth) + "\n");

    LockedFile in;
    if (!in.open(input, LockedFile::Access::Read)) {
        print_line("Could not open <" + safe_echo(input) + "> for reading");
        return;
    }
    const int64_t size = in.size();

    const std::string path = resolved_path(output);
    const std::optional<FileIdentity> input_id = file_identity(input), output_id = file_identity(path);
    if (input_id && output_id && *input_id == *output_id) {
        print_line("Could not open <" + safe_echo(output) +
                   "> for writing: it is the compact PGN file itself");
        return;
    }
    bool upgraded = false;
    const auto append = [&](std::vector<char>& records) {
        // The input's lock is given up while the output's is waited for and
        // held: a conversion the other way round holds the output as its
        // input and may wait for this input as its output.
        in.unlock();
        AppendResult r = append_to_output(path, records);
        if (r == AppendResult::Version1 && !upgraded) {
            upgraded = true;
            if (upgrade_output(output)) r = append_to_output(path, records);
        }
        in.relock(LockedFile::Access::Read);
        if (r == AppendResult::CannotOpen)
            print_line("Could not open <" + safe_echo(output) + "> for writing");
        else if (r == AppendResult::NotExperience)
            print_line("Could not open <" + safe_echo(output) +
                       "> for writing: it is not an experience file");
        else if (r == AppendResult::Version1)
            print_line("Could not write to <" + safe_echo(output) + ">: it is a version 1 experience file");
        else if (r == AppendResult::Failed)
            print_line("Could not write to <" + safe_echo(output) + ">");
        return r == AppendResult::Done;
    };
    std::vector<char> buffer;
    if (!append(buffer)) return;
    buffer.reserve(WRITE_BUFFER_BYTES + (size_t(1) << 16));

    CompactPgnReader reader(settings);
    FileReader lines(in);
    uint64_t written = 0;
    const auto progress = [&](double share) {
        print_line(compact_pgn_progress_line(share, reader.counters(), size_text(written)));
    };
    std::string line;
    while (lines.read_line(line)) {
        reader.read_line(line, buffer);
        if (buffer.size() < WRITE_BUFFER_BYTES) continue;
        const uint64_t bytes = buffer.size();
        if (!append(buffer)) return;
        written += bytes;
        progress(size > 0 ? double(lines.offset()) * 100.0 / double(size) : 100.0);
    }
    const uint64_t bytes = buffer.size();
    if (bytes && !append(buffer)) return;
    written += bytes;
    progress(100.0);

    if (reader.counters().moves_with_scores == 0) return;
    in.close();
    print_line("Conversion complete\n\nDefragmenting: " + safe_echo(output));
    rewrite_compactly(output);
}

}  // namespace Tavrek::Experience
