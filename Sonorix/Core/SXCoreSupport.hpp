#pragma once

// Small helpers of the audio-unit bases.

#include <cstdlib>
#include <cxxabi.h>
#include <memory>
#include <string>
#include <typeinfo>

/// The unqualified name of a type, as log lines and registrations show it.
inline std::string unqualifiedName(const std::type_info &type)
{
    int status = 0;
    std::unique_ptr<char, decltype(&std::free)> name(
        abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), &std::free);
    std::string text = status == 0 && name ? name.get() : type.name();
    const auto scope = text.rfind("::");
    return scope == std::string::npos ? text : text.substr(scope + 2);
}

template <class T> std::string typeName()
{
    return unqualifiedName(typeid(T));
}

/// The class name of an object's dynamic type.
template <class T> std::string className(const T &object)
{
    return unqualifiedName(typeid(object));
}
