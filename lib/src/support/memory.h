// Standard containers whose storage comes from vrek_malloc, so that every
// byte the library holds shows in the allocator's counts and leak check.
#pragma once

#include <cstddef>
#include <new>
#include <string>
#include <vector>

#include <vrek/vrek.h>

// The library's internal namespace is vrk: in C++ a namespace may not share
// its name with the public C function vrek().
namespace vrk {

// n bytes as vrek_malloc gives them (freed with vrek_free), but on whole
// huge pages of a mapping of their own whatever n (vrek_malloc: from
// 4 MiB on).
void* allocate_on_huge_pages(std::size_t n);

template <class T>
struct Allocator {
    using value_type = T;
    Allocator() noexcept = default;
    template <class U>
    Allocator(const Allocator<U>&) noexcept {}
    T* allocate(std::size_t count) {
        if (count > static_cast<std::size_t>(-1) / sizeof(T)) vrek_die("vrek: allocation size overflow\n");
        return static_cast<T*>(vrek_malloc(count * sizeof(T)));
    }
    void deallocate(T* p, std::size_t) noexcept { vrek_free(p); }
    template <class U>
    bool operator==(const Allocator<U>&) const noexcept { return true; }
};

template <class T>
using Vector = std::vector<T, Allocator<T>>;
using String = std::basic_string<char, std::char_traits<char>, Allocator<char>>;

// Constructs a T in vrek_malloc'd storage; pair with destroy_object.
template <class T, class... Args>
T* make_object(Args&&... args) {
    void* mem = vrek_malloc(sizeof(T));
    return new (mem) T(static_cast<Args&&>(args)...);
}

template <class T>
void destroy_object(T* p) noexcept {
    if (!p) return;
    p->~T();
    vrek_free(p);
}

}  // namespace vrk
