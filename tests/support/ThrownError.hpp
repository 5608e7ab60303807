#pragma once

#include "Platform/Foundation/NSError.hpp"

#include <gtest/gtest.h>

namespace sxtest {

/// The error the operation throws; a test failure (and an empty error) when it throws none.
template <class Operation> NSError thrownError(Operation &&operation)
{
    try {
        operation();
    } catch (const NSError &error) {
        return error;
    }
    ADD_FAILURE() << "no error thrown";
    return NSError("none", 0);
}

} // namespace sxtest
