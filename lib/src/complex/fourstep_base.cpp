// The large-transform loops for the baseline instruction set.
#include "fourstep_kernels.h"

namespace vrk::cx {

FourStepKernels<V4> base_fourstep_kernels() {
    return {group_twiddles<false, V4>, twiddle_rows<V4>, gather_group<V4>, scatter_group<V4>};
}

}  // namespace vrk::cx
