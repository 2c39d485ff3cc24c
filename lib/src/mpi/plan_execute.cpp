// Running a distributed plan.  The data moves between three buffers: the
// caller's input (only read, unless it is also the output), the caller's
// output, and the plan's work buffer; each step says where its result is.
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

class Timer {
public:
    explicit Timer(double& sum) : sum_(sum), start_(MPI_Wtime()) {}
    ~Timer() { sum_ += MPI_Wtime() - start_; }

private:
    double& sum_;
    double start_;
};

void copy_bytes(void* dst, const void* src, std::size_t bytes) {
    if (bytes) std::memcpy(dst, src, bytes);
}

// Through the shared windows: data in this process's work buffer (its
// window) is pulled by the peers and lands in the output; data elsewhere is
// pushed and lands in the work buffer.  Either way one copy, and a plan
// whose transforms run in place needs no other.
Buf run_shared_exchange(vrek_mpi_plan p, const Exchange& x, Buf cur, const Buffers& B) {
    Timer t(p->times.exchange);
    sync_shared_work(p->work, x.comm);  // the windows hold what is pulled, or may be written
    const Buf dst = cur == kWork ? kOut : kWork;
    if (cur == kWork)
        pull(x, p->work, B.c(kOut));
    else
        push(x, p->work, B.c(cur));
    sync_shared_work(p->work, x.comm);  // all copies done
    return dst;
}

Buf run_exchange(vrek_mpi_plan p, const Exchange& x, Buf cur, const Buffers& B) {
    if (is_shared(x)) return run_shared_exchange(p, x, cur, B);
    Buf send = cur;
    if (!x.direct_send) {
        send = cur == kWork ? kOut : kWork;
        Timer t(p->times.copies);
        pack(x, B.c(cur), B.c(send));
    }
    // The read-only input may be the send buffer; receive where the result
    // should end up, or where unpacking leaves it in the output.
    const Buf recv = send == kIn ? (x.direct_recv ? kOut : kWork) : other(send);
    {
        Timer t(p->times.exchange);
        all_to_all(x, B.c(send), B.c(recv));
    }
    if (x.direct_recv) return recv;
    const Buf dst = other(recv);
    Timer t(p->times.copies);
    unpack(x, B.c(recv), B.c(dst));
    return dst;
}

Buf run_transform(vrek_mpi_plan p, const LocalTransform& t, Buf cur, const Buffers& B) {
    Buf dst = cur;
    switch (t.op) {
        case Op::Complex:
            if (cur == kIn) dst = kOut;  // out of place: the input stays
            break;
        case Op::R2C:
            dst = cur == kOut ? kWork : kOut;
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

extern "C" void vrek_mpi_execute(vrek_mpi_plan p, void* in, void* out) {
    if (!p) vrek_die("vrek_mpi_execute: null plan\n");
    if (p->max_elems > 0 && (!in || !out)) vrek_die("vrek_mpi_execute: null buffer\n");
    const Buffers B{{in, out, p->work.mine}};
    Buf cur = in == out ? kOut : kIn;
    for (const Step& s : p->steps)
        cur = s.exchange ? run_exchange(p, p->exchanges[s.index], cur, B)
                         : run_transform(p, p->transforms[s.index], cur, B);
    finish_in_output(p, cur, B);
    ++p->times.executions;
}
