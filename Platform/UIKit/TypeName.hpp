#pragma once

#include <string>
#include <typeinfo>

/// The readable C++ name of a type, for descriptions and messages.
std::string typeName(const std::type_info &type);
