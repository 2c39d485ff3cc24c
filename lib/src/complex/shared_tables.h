// Immutable tables shared by every step that needs the same ones (both
// directions of a transform, or passes that coincide in several recipes),
// found by a key (text, or a length) and freed with their last holder.
#pragma once

#include <mutex>
#include <string_view>
#include <unordered_map>

#include "memory.h"

namespace vrk::cx {

template <class T, class Key = String>
class SharedTables {
public:
    struct Entry {
        T value;
        Key key;
        int refs = 1;
    };

    // The entry of `key`, from the cache or built by build(T&) outside the
    // lock (a concurrent builder of the same key loses and frees its copy).
    template <class Build>
    static const Entry* acquire(const Key& key, Build build) {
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
        if (e) release(e->key, &e->value);
    }

    // For holders that keep only the value: its entry is found by key.
    static void release(const Key& key, const T* value) {
        Entry* last = nullptr;
        {
            std::lock_guard<std::mutex> lock(mutex());
            auto it = map().find(key);
            if (it == map().end() || &it->second->value != value || --it->second->refs > 0) return;
            last = it->second;
            map().erase(it);
            if (map().empty()) Map().swap(map());  // give the buckets back
        }
        destroy_object(last);
    }

private:
    struct KeyHash {
        std::size_t operator()(const String& s) const { return std::hash<std::string_view>{}(std::string_view(s)); }
        std::size_t operator()(long long k) const { return std::hash<long long>{}(k); }
    };
    using Map = std::unordered_map<Key, Entry*, KeyHash, std::equal_to<Key>, Allocator<std::pair<const Key, Entry*>>>;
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
