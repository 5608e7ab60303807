#pragma once

// The framework's kernels hand objects to the render thread as the platform's units do.

#include "Platform/AudioToolbox/RenderHandover.hpp"

template <class T> using SXRenderHandover = RenderHandover<T>;
