#pragma once

#include "Platform/UIKit/UIView.hpp"

/// A plain view of the kit: no state, no drawing, no touches of its own.
class SXDualButton : public UIView {};
