// Immutable tables shared by every step that needs the same ones (both
// directions of a transform, or passes that coincide in several recipes),
// found by a text key and freed with their last holder.
#pragma once

#include <mutex>
#include <string_view>
#include <unordered_map>

#include "memory.h"

namespace vrk::cx {

template <class T>
class SharedTables {
public:
    struct Entry {
        T value;
        String key;
        int refs = 1;
    };

    // The entry of `key`, from the cache or built by build(T&) outside the
    // lock (a concurrent builder of the same key loses and frees its copy).
    template <class Build>
    static const Entry* acquire(const String& key, Build build) {
        {
            std::lock_guard<std::mutex> lock(mutex());
            auto it = map().find(key);
            if (it != map().end()) {
                ++it->second->refs;
                return it->second;
            }
        }
        Entry* e = make_object<Entry>();
        build(e->value);
        e->key = key;
        std::lock_guard<std::mutex> lock(mutex());
        auto [it, inserted] = map().try_emplace(key, e);
        if (!inserted) {
            destroy_object(e);
            ++it->second->refs;
        }
        return it->second;
    }

    static void release(const Entry* e) {
        if (!e) return;
        {
            std::lock_guard<std::mutex> lock(mutex());
            auto it = map().find(e->key);
            if (it == map().end() || it->second != e || --it->second->refs > 0) return;
            map().erase(it);
            if (map().empty()) Map().swap(map());  // give the buckets back
        }
        destroy_object(const_cast<Entry*>(e));
    }

private:
    struct KeyHash {
        std::size_t operator()(const String& s) const { return std::hash<std::string_view>{}(std::string_view(s)); }
    };
    using Map = std::unordered_map<String, Entry*, KeyHash, std::equal_to<String>,
                                   Allocator<std::pair<const String, Entry*>>>;
    static Map& map() {
        static Map m;
        return m;
    }
    static std::mutex& mutex() {
        static std::mutex mu;
        return mu;
    }
};

}  // namespace vrk::cx
