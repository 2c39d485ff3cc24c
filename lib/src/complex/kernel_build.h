// Which build of a kernel file this is.  The arithmetic kernels (the
// *_avx2.cpp files that include this) are compiled twice: for AVX2/FMA, and
// again through a wrapper the build generates (VREK_WIDE_KERNELS) with
// AVX-512VL as well, which keeps the 256-bit vectors but has 32 registers,
// so that the long butterflies and codelets keep their values in them.
// Each build has its own inline namespace and its own entry-point names:
// no copy of a function from one can stand in for the other's.
#pragma once

#if defined(VREK_WIDE_KERNELS)
#define VREK_KERNEL_ISA isa_avx512vl
#define VREK_KERNEL_ENTRY(name) avx512vl_##name
#if defined(__AVX2__) && defined(__FMA__) && defined(__AVX512F__) && defined(__AVX512VL__) && \
    defined(__AVX512DQ__) && !defined(VREK_PORTABLE_KERNELS)
#define VREK_SIMD_KERNELS 1
// The passes of one transform also run four values per 512-bit register.
#define VREK_PACKED_QUADS 1
// Batches also run eight transforms per register (the V8 slot of the
// kernel tables).
#define VREK_WIDE_LANES 1
#endif
#else
#define VREK_KERNEL_ISA isa_avx2
#define VREK_KERNEL_ENTRY(name) avx2_##name
#if defined(__AVX2__) && defined(__FMA__) && !defined(VREK_PORTABLE_KERNELS)
#define VREK_SIMD_KERNELS 1
#endif
#endif
