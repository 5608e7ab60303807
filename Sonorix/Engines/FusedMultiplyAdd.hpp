#pragma once

// The voice render loops lean on fused multiply-adds. Without a target that has them in
// hardware every one is a library call; so these loops get a second copy built for processors
// that do, picked once when the program loads. Both copies compute the same bits.

// Only with GCC: clang wants the attribute on every declaration of a cloned member as well.
#if defined(__x86_64__) && defined(__has_attribute) && !defined(__clang__)
#if __has_attribute(target_clones) && !defined(__SANITIZE_ADDRESS__)
#define SX_FMA_CLONES __attribute__((target_clones("fma", "default")))
#endif
#endif
#ifndef SX_FMA_CLONES
#define SX_FMA_CLONES
#endif

// What those loops call per sample is built into each copy, so that it uses the copy's
// instructions.
#if defined(__GNUC__)
#define SX_INLINE_INTO_CLONES __attribute__((always_inline))
#else
#define SX_INLINE_INTO_CLONES
#endif
