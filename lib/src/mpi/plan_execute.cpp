// Running a distributed plan.  The data moves between three buffers: the
// caller's input (only read, unless it is also the output), the caller's
// output, and the plan's work buffer; each step says where its result is.
#include <algorithm>
#include <cstring>

#include "mpi/mpi_plan.h"
#include "mpi/stream_copy.h"

using namespace vrk::mpi;

namespace {

enum Buf { kIn, kOut, kWork };

struct Buffers {
    void* at[3];

    vrek_complex* c(Buf b) const { return static_cast<vrek_complex*>(at[b]); }
};

// The writable buffer that is not b.
Buf other(Buf b) { return b == kOut ? kWork : kOut; }

void copy_bytes(void* dst, const void* src, std::size_t bytes) {
    if (bytes) std::memcpy(dst, src, bytes);
}

// Through the shared windows: data in this process's work buffer (its
// window) is pulled by the peers and lands in the output; data elsewhere is
// pushed and lands in the work buffer.  Either way one copy, and a plan
// whose transforms run in place needs no other.  All processes of the
// exchange must do the same (x.pull); one whose data lies elsewhere (say,
// out of place where the others run in place) first moves it.
Buf run_shared_exchange(vrek_mpi_plan p, const Exchange& x, Buf cur, const Buffers& B) {
    if ((cur == kWork) != x.pull) {
        Timer t(p->times.copies);
        const Buf to = x.pull ? kWork : kOut;
        copy_bytes(B.at[to], B.at[cur], sizeof(vrek_complex) * static_cast<std::size_t>(x.from.box.volume()));
        cur = to;
    }
    Timer t(p->times.exchange);
    sync_shared_work(p->work, x.comm);  // the windows hold what is pulled, or may be written
    if (x.pull)
        pull(x, p->work, B.c(kOut));
    else
        push(x, p->work, B.c(cur));
    sync_shared_work(p->work, x.comm);  // all copies done
    return x.pull ? kOut : kWork;
}

// The buffers an exchange by messages sends from, receives into and leaves
// its result in.
struct MessageRoute {
    Buf send, recv, dst;
};

MessageRoute route_of(const Exchange& x, Buf cur) {
    MessageRoute r;
    r.send = x.direct_send ? cur : (cur == kWork ? kOut : kWork);
    // The read-only input may be the send buffer; receive where the result
    // should end up, or where unpacking leaves it in the output.
    r.recv = r.send == kIn ? (x.direct_recv ? kOut : kWork) : other(r.send);
    r.dst = x.direct_recv ? r.recv : other(r.recv);
    return r;
}

Buf run_exchange(vrek_mpi_plan p, const Exchange& x, Buf cur, const Buffers& B) {
    if (is_shared(x)) return run_shared_exchange(p, x, cur, B);
    const MessageRoute r = route_of(x, cur);
    if (r.send != cur) {
        Timer t(p->times.copies);
        pack(x, B.c(cur), B.c(r.send));
    }
    {
        Timer t(p->times.exchange);
        all_to_all(x, B.c(r.send), B.c(r.recv));
    }
    if (r.dst != r.recv) {
        Timer t(p->times.copies);
        unpack(x, B.c(r.recv), B.c(r.dst));
    }
    return r.dst;
}

// Where a complex or real-to-complex transform of data in cur leaves it.
Buf transform_destination(const LocalTransform& t, Buf cur) {
    if (t.op == Op::R2C) return cur == kOut ? kWork : kOut;
    return cur == kIn ? kOut : cur;  // out of place: the input stays
}

// A transform whose result is pushed at once runs in parts of about this
// size, each pushed while it is still in the cache.
constexpr i64 kPushPartBytes = i64{1} << 20;

bool fuses_with_push(const LocalTransform& t, const Exchange& x, Buf cur) {
    return t.op != Op::C2R && is_shared(x) && !x.pull && transform_destination(t, cur) != kWork && t.lead > 1;
}

Buf run_transform_and_push(vrek_mpi_plan p, const LocalTransform& t, const Exchange& x, Buf cur, const Buffers& B) {
    const Buf dst = transform_destination(t, cur);
    const i64 index_bytes = static_cast<i64>(sizeof(vrek_complex)) * x.from.box.volume() / t.lead;
    const i64 part = std::max<i64>(1, kPushPartBytes / std::max<i64>(1, index_bytes));
    {
        Timer timer(p->times.exchange);
        sync_shared_work(p->work, x.comm);  // the peers' windows may be written
    }
    for (i64 lo = 0; lo < t.lead; lo += part) {
        const i64 hi = std::min(t.lead, lo + part);
        {
            Timer timer(p->times.local);
            run_transform_part(t, B.at[cur], B.at[dst], lo, hi);
        }
        Timer timer(p->times.exchange);
        push_part(x, p->work, B.c(dst), lo, hi);
    }
    Timer timer(p->times.exchange);
    sync_shared_work(p->work, x.comm);  // all pushes done
    return kWork;
}

Buf run_transform(vrek_mpi_plan p, const LocalTransform& t, Buf cur, const Buffers& B) {
    Buf dst = cur;
    switch (t.op) {
        case Op::Complex:
        case Op::R2C:
            dst = transform_destination(t, cur);
            break;
        case Op::C2R:
            if (cur == kOut) {
                Timer timer(p->times.copies);
                copy_bytes(B.at[kWork], B.at[kOut], sizeof(vrek_complex) * static_cast<std::size_t>(t.outer * t.block));
                cur = kWork;
            }
            dst = kOut;
            break;
    }
    Timer timer(p->times.local);
    vrk::mpi::run_transform(t, B.at[cur], B.at[dst]);
    return dst;
}

// The output is row-major; the last layout may not be, and then the copy
// out of the work buffer reorders it.
void finish_in_output(vrek_mpi_plan p, Buf cur, const Buffers& B) {
    const bool reorder = !p->out_real && (p->last.order[0] != 0 || p->last.order[1] != 1);
    if (cur == kOut && !reorder) return;
    Timer timer(p->times.copies);
    if (!reorder) {
        const std::size_t elem = p->out_real ? sizeof(double) : sizeof(vrek_complex);
        copy_bytes(B.at[kOut], B.at[cur], elem * static_cast<std::size_t>(p->out_box.volume()));
        return;
    }
    if (cur == kOut) {
        copy_bytes(B.at[kWork], B.at[kOut], sizeof(vrek_complex) * static_cast<std::size_t>(p->out_box.volume()));
        cur = kWork;
    }
    static constexpr int kRowMajor[3] = {0, 1, 2};
    const std::size_t bytes = sizeof(vrek_complex) * static_cast<std::size_t>(p->out_box.volume());
    copy_box(p->out_box, kRowMajor, p->last, B.at[cur], make_layout(p->out_box, kRowMajor), B.at[kOut],
             sizeof(vrek_complex), worth_streaming(bytes));
    stream_fence();
}

}  // namespace

namespace vrk::mpi {

void agree_shared_directions(vrek_mpi_plan p) {
    // Walk the steps as an in-place execution would; process 0 of each
    // shared exchange decides for all of its processes.
    Buf cur = kOut;
    for (const Step& s : p->steps) {
        if (!s.exchange) {
            const LocalTransform& t = p->transforms[s.index];
            cur = t.op == Op::C2R ? kOut : transform_destination(t, cur);
            continue;
        }
        Exchange& x = p->exchanges[s.index];
        if (!is_shared(x)) {
            cur = route_of(x, cur).dst;
            continue;
        }
        int pull = cur == kWork;
        MPI_Bcast(&pull, 1, MPI_INT, 0, x.comm);
        x.pull = pull != 0;
        cur = x.pull ? kOut : kWork;
    }
}

}  // namespace vrk::mpi

extern "C" void vrek_mpi_execute(vrek_mpi_plan p, void* in, void* out) {
    if (!p) vrek_die("vrek_mpi_execute: null plan\n");
    if (p->max_elems > 0 && (!in || !out)) vrek_die("vrek_mpi_execute: null buffer\n");
    if (p->slab.active) {
        vrk::mpi::run_slab_window(p->slab, p->work, static_cast<vrek_complex*>(in), static_cast<vrek_complex*>(out),
                                  p->times);
        ++p->times.executions;
        return;
    }
    const Buffers B{{in, out, p->work.mine}};
    Buf cur = in == out ? kOut : kIn;
    const std::size_t steps = p->steps.size();
    for (std::size_t i = 0; i < steps; ++i) {
        const Step& s = p->steps[i];
        if (s.exchange) {
            cur = run_exchange(p, p->exchanges[s.index], cur, B);
            continue;
        }
        const LocalTransform& t = p->transforms[s.index];
        const Step* next = i + 1 < steps ? &p->steps[i + 1] : nullptr;
        if (next && next->exchange && fuses_with_push(t, p->exchanges[next->index], cur)) {
            cur = run_transform_and_push(p, t, p->exchanges[next->index], cur, B);
            ++i;
        } else {
            cur = run_transform(p, t, cur, B);
        }
    }
    finish_in_output(p, cur, B);
    ++p->times.executions;
}
