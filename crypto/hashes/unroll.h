// SPDX-License-Identifier: GPL-3.0-or-later
// Straight-line expansion of a compression function's steps: Unroll<N>(step) calls
// step(std::integral_constant<size_t, 0>{}) ... step(...<N - 1>{}) in order. Each step sees its
// index as a constant, so table lookups by step number fold into immediates and the rotation of
// the working variables between steps costs no moves.
#pragma once

#include <cstddef>
#include <type_traits>
#include <utility>

namespace unroll_detail {

template <typename Step, size_t... I>
[[gnu::always_inline]] inline void Run(Step& step, std::index_sequence<I...>) {
    (step(std::integral_constant<size_t, I>{}), ...);
}

}  // namespace unroll_detail

template <size_t N, typename Step>
[[gnu::always_inline]] inline void Unroll(Step&& step) {
    unroll_detail::Run(step, std::make_index_sequence<N>{});
}
