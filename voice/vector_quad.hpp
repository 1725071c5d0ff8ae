// Four doubles side by side for the analyses' inner loops, and the attribute
// that builds such a loop a second time for the wider vectors of processors
// that have them (the loader picks the build that fits).
//
// Threads: any.
#pragma once

namespace lirko {

// Four doubles that the compiler keeps in vector registers. Load and store them
// by memcpy: a function passing a Quad by value would change its calling convention.
using Quad = double __attribute__((vector_size(32)));

}  // namespace lirko

// ThreadSanitizer would instrument the chooser of the clone, which the loader
// runs before the sanitizer is up: its builds take the plain code.
#if defined(__x86_64__) && !defined(__SANITIZE_THREAD__)
#define LIRKO_WIDER_VECTORS [[gnu::target_clones("avx2", "default")]]
#else
#define LIRKO_WIDER_VECTORS
#endif
