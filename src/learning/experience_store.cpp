// The store's map and chains, its learned entries, and the global store of
// the running engine. Loading and saving live in experience_load.cpp and
// experience_save.cpp.
#include "learning/experience_store.h"

#include <algorithm>

namespace Tavrek::Experience {

std::unique_ptr<ExperienceData> experience_store;
bool experience_enabled = true;
bool (*readonly_option)() = nullptr;
std::string (*resolve_file_name)(const std::string& name) = nullptr;

namespace {

int32_t wrapping_add(int32_t a, int32_t b) { return int32_t(uint32_t(a) + uint32_t(b)); }

}  // namespace

HeldFile::HeldFile(const std::string& path) : path_(path) {
    // Between the two opens another process may create or remove the file;
    // a few passes settle that race, and a name that can be neither opened
    // nor created (no permission, no folder) is left unheld.
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (file_.open(path, LockedFile::Access::ReadExclusive)) break;
        if (file_.open(path, LockedFile::Access::CreateNew)) {
            created_ = true;
            break;
        }
    }
    initial_size_ = file_.is_open() ? file_.size() : regular_file_size(path);
}

HeldFile::~HeldFile() {
    // After a rewrite the name belongs to the new file, which stays.
    if (created_ && file_.is_open() && file_.size() == 0 && file_.has_name(path_)) remove_file(path_);
}

ExperienceData::ExperienceData() : entries(0) {
    entries.set_empty_key(EMPTY_KEY);
    entries.set_deleted_key(DELETED_KEY);
    entries.max_load_factor(0.5f);
    entries.min_load_factor(0.2f);
}

ExperienceData::~ExperienceData() {
    abort_loading = true;
    std::thread loader;
    {
        std::unique_lock lock(load_mutex);
        load_done.wait(lock, [&] { return !loading; });
        loader = std::move(loader_thread);
    }
    if (loader.joinable()) loader.join();
    entries.clear();
}

bool ExperienceData::link_entry(ExperienceEntry* n) { return link_or_merge(n) == nullptr; }

ExperienceEntry* ExperienceData::link_or_merge(ExperienceEntry* n) {
    // The map cannot hold its two marker keys; such an entry stays unlinked.
    if (is_reserved_key(n->key)) return nullptr;

    const auto [slot, inserted] = entries.insert({n->key, n});
    if (inserted) return nullptr;

    for (ExperienceEntry* x = slot->second; x; x = x->next) {
        if (x->move != n->move) continue;
        x->count = uint16_t(std::min<uint32_t>(uint32_t(x->count) + n->count, 65535));
        if (n->depth > x->depth) {
            x->value = n->value;
            x->depth = n->depth;
        } else if (n->depth == x->depth) {
            x->value = wrapping_add(x->value, n->value) / 2;
        }
        return x;
    }

    // Behind every entry that n does not outrank, so among equals the
    // newcomer goes last.
    ExperienceEntry** link = &slot->second;
    while (*link && !outranks(*n, **link)) link = &(*link)->next;
    n->next = *link;
    *link = n;
    return nullptr;
}

ExperienceEntry* ExperienceData::chain_entry(Key key, uint32_t move) const {
    if (entries.empty() || is_reserved_key(key)) return nullptr;
    const auto it = entries.find(key);
    if (it == entries.end()) return nullptr;
    for (ExperienceEntry* x = it->second; x; x = x->next)
        if (x->move == move) return x;
    return nullptr;
}

void ExperienceData::add_learned(const ExperienceEntry& entry, Source source) {
    auto owned = std::make_unique<ExperienceEntry>(entry);
    owned->next = nullptr;
    ExperienceEntry* e = owned.get();
    std::lock_guard lock(load_mutex);
    bool no_record = false;
    // A count that the file would not give back must not show: the entries
    // written are the only ones a restarted engine sees.
    ExperienceEntry* known = chain_entry(e->key, e->move);
    if (known && e->depth <= MAX_UNWRITTEN_DEPTH) {
        no_record = true;
    } else if (known && memory_only.erase(known)) {
        // All the entry held came from shallow results that no file has.
        known->value = e->value;
        known->depth = e->depth;
        known->count = e->count;
        no_record = pending_in_chains.count(known) > 0;
    } else {
        const ExperienceEntry* merged_into = link_or_merge(e);
        no_record = merged_into && pending_in_chains.count(merged_into);
        if (!merged_into && !is_reserved_key(e->key)) {
            pending_in_chains.insert(e);
            if (e->depth <= MAX_UNWRITTEN_DEPTH) memory_only.insert(e);
        }
    }
    (source == Source::PrincipalVariation ? pending_pv : pending_multipv)
        .push_back({std::move(owned), no_record});
}

void ExperienceData::adopt(ExperienceData& fresh) {
    // The old chains go with `fresh`: nothing else points into them, since
    // saves run while no search reads the store.
    entries.swap(fresh.entries);
    entry_blocks.swap(fresh.entry_blocks);
    owned_entries.swap(fresh.owned_entries);
    std::lock_guard lock(load_mutex);
    memory_only.swap(fresh.memory_only);
    pending_pv.clear();
    pending_multipv.clear();
    pending_in_chains.clear();
}

bool ExperienceData::has_pending() {
    std::lock_guard lock(load_mutex);
    return !pending_pv.empty() || !pending_multipv.empty();
}

void ExperienceData::pending_saved() {
    std::lock_guard lock(load_mutex);
    for (PendingList* list : {&pending_pv, &pending_multipv}) {
        for (PendingEntry& p : *list) owned_entries.push_back(std::move(p.entry));
        list->clear();
    }
    pending_in_chains.clear();
}

void save_pending() {
    ExperienceData* store = experience_store.get();
    if (!store || (readonly_option && readonly_option()) || !store->has_pending()) return;
    store->save(store->file_name(), false, false);
}

void wait_for_store_load() {
    if (experience_store) experience_store->wait_for_load();
}

void init(bool enabled, const std::string& file_name) {
    experience_enabled = enabled;
    if (enabled && experience_store && experience_store->file_name() == file_name &&
        experience_store->wait_for_load())
        return;
    save_pending();
    experience_store.reset();
    if (!enabled) return;
    experience_store = std::make_unique<ExperienceData>();
    experience_store->load(file_name, false);
}

void destroy_store() { experience_store.reset(); }

}  // namespace Tavrek::Experience
