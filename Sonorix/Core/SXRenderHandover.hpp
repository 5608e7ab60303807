/*
 * Gives the platform's RenderHandover template a second name, adding no behaviour.
 */
#pragma once

#include "Platform/AudioToolbox/RenderHandover.hpp"

template <class T> using SXRenderHandover = RenderHandover<T>;
