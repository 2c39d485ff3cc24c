// Stockham passes: one step class serves every radix through its butterfly.
#include "memory.h"
#include "pass.h"
#include "step_factory.h"

namespace vrk::cx {

namespace {

// One Stockham pass with butterfly B. The step owns its tables and apply() changes only a local
// copy of the butterfly, so the step itself stays constant while it runs. The tables hold positive
// exponents for both directions; the sign is passed to stockham_pass as a template argument.
template <class B>
class PassStep final : public StepOf<PassStep<B>> {
public:
    PassStep(B bf, long long ido, long long l1, int dir, Vector<C> wa, Vector<C> cs)
        : bf_(bf), ido_(static_cast<std::size_t>(ido)), l1_(static_cast<std::size_t>(l1)), dir_(dir),
          wa_(static_cast<Vector<C>&&>(wa)), cs_(static_cast<Vector<C>&&>(cs)) {}

    template <class T>
    void apply(const cplx<T>* in, cplx<T>* out, cplx<T>*) const {
        B bf = bf_;
        // make_pass() leaves cs unset in the stored butterfly, so the copy is pointed at this
        // step's own table before use.
        if constexpr (requires { bf.cs; }) bf.cs = cs_.data();
        if (dir_ > 0)
            stockham_pass<1>(bf, ido_, l1_, in, out, wa_.data());
        else
            stockham_pass<-1>(bf, ido_, l1_, in, out, wa_.data());
    }

private:
    B bf_;
    std::size_t ido_, l1_;
    int dir_;
    Vector<C> wa_;  // wa[(i-1)(R-1) + j-1] = exp(+2 pi i j l1 i / n)
    Vector<C> cs_;  // odd kernels: exp(+2 pi i m / R)
};

template <class B>
Step* make_pass(B bf, int radix, long long n, long long l1, int dir, const RootTable& roots) {
    // l1 * radix must divide n. For 1024 = 16 x 16 x 4 the second pass has l1 = 16 and ido = 4,
    // hence 3 * 15 = 45 twiddles; the last has ido = 1 and needs none.
    long long ido = n / (l1 * radix);
    Vector<C> wa;
    if (ido > 1) {
        wa.resize(static_cast<std::size_t>((ido - 1) * (radix - 1)));
        // The index j * l1 * i stays below l1 * radix * ido = n, so it needs no reduction.
        for (long long i = 1; i < ido; ++i)
            for (long long j = 1; j < radix; ++j) wa[(i - 1) * (radix - 1) + (j - 1)] = roots.at(j * l1 * i);
    }
    Vector<C> cs;
    if constexpr (requires { bf.cs; }) {
        cs.resize(static_cast<std::size_t>(radix));
        for (long long m = 0; m < radix; ++m) cs[m] = roots.at(m * (n / radix));
        bf.p = radix;
    }
    return make_object<PassStep<B>>(bf, ido, l1, dir, static_cast<Vector<C>&&>(wa), static_cast<Vector<C>&&>(cs));
}

}  // namespace

// Odd radices need not be prime: 9 qualifies if kMaxOddRadix allows it, while 1 and 6 do not.
bool is_kernel_radix(long long r) {
    return r == 2 || r == 4 || r == 8 || r == 16 || (r >= 3 && r <= kMaxOddRadix && r % 2 == 1);
}

Step* make_radix_step(int radix, long long n, long long l1, int dir, const RootTable& roots) {
    switch (radix) {
        case 2: return make_pass(Bfly2{}, radix, n, l1, dir, roots);
        case 3: return make_pass(Bfly3{}, radix, n, l1, dir, roots);
        case 4: return make_pass(Bfly4{}, radix, n, l1, dir, roots);
        case 5: return make_pass(Bfly5{}, radix, n, l1, dir, roots);
        case 7: return make_pass(BflyOdd<7>{}, radix, n, l1, dir, roots);
        case 8: return make_pass(Bfly8{}, radix, n, l1, dir, roots);
        case 11: return make_pass(BflyOdd<11>{}, radix, n, l1, dir, roots);
        case 13: return make_pass(BflyOdd<13>{}, radix, n, l1, dir, roots);
        case 16: return make_pass(Bfly16{}, radix, n, l1, dir, roots);
        // Nothing is rejected here: any radix without its own case, such as 9, takes this
        // butterfly, so is_kernel_radix() has to be asked beforehand.
        default: return make_pass(BflyOdd<0>{}, radix, n, l1, dir, roots);
    }
}

}  // namespace vrk::cx
