// The portable codelets and two-pass transforms (the baseline instruction
// set of the build), in a file of their own: they take the longest to build.
#include "kernel_catalog.h"
#include "two_pass.h"

namespace vrk::cx {
inline namespace VREK_ISA {

template <int N, int Dir>
void codelet_single(const void* in, void* out) {
    codelet_lanes<N, Dir, double>(in, out);
}

template <int S, int R, int M, int Dir>
void two_pass_single(const void* in, void* out) {
    two_pass_lanes<S, R, M, Dir, double>(in, out);
}

}  // namespace VREK_ISA

CodeletKernels base_codelet_kernels(int n) { return codelet_catalog(n); }
CodeletKernels base_two_pass_kernels(int n, int sections) { return two_pass_catalog(n, sections); }

}  // namespace vrk::cx
