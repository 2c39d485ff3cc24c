// The large-transform loops for the baseline instruction set.
#include "fourstep_kernels.h"

namespace vrk::cx {

FourStepKernels base_fourstep_kernels() { return {group_twiddles<false>, twiddle_rows<>, gather_group<>, scatter_group<>}; }

}  // namespace vrk::cx
