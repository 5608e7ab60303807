/*
 * Demangles a type's name through the C++ ABI, keeping the raw name when that fails.
 */
#include "Platform/UIKit/TypeName.hpp"

#include <cstdlib>
#include <cxxabi.h>

std::string typeName(const std::type_info &type)
{
    int status = 0;
    char *d = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
    std::string out = status == 0 && d ? d : type.name();
    std::free(d);
    return out;
}
