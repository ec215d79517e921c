// The forward layers for CPUs with AVX2 and FMA (see forward_layers.h). Eigen's namespace
// is renamed here so that none of its functions built for these instructions can stand in
// for the baseline build's at link time.
#define Eigen ZepholEigenAvx2
#define ZEPHOL_FORWARD_NAME run_layers_avx2
#include "dense/forward_layers.inc"
