#include "Sonorix/Internals/SXTable.hpp"

#include <cmath>

namespace {
// Twice 3.14159265, as the fills have always used.
constexpr double kTwoPi = 6.2831853;
} // namespace

SXTable::SXTable(SXTableType type, float phase, int64_t count)
    : content_(std::size_t(count > 0 ? count : 0), 0.0f), phase_(phase), type_(type)
{
    const int64_t n = this->count();
    const int64_t offset = phaseOffset();
    const int64_t half = n / 2;
    for (int64_t i = 0; i < n; ++i) {
        const int64_t k = (i + offset) % n;
        const double angle = kTwoPi * double(float(i + offset)) / double(float(n));
        float &point = content_[std::size_t(i)];
        switch (type) {
        case SXTableType::sine:
            point = float(std::sin(angle));
            break;
        case SXTableType::positiveSine:
            point = float(0.5 * std::sin(angle) + 0.5);
            break;
        case SXTableType::triangle: {
            const float slope = 4.0f / float(n);
            point = k < half ? slope * float(k) - 1.0f : 3.0f - slope * float(k);
            break;
        }
        case SXTableType::square:
            point = k < half ? -1.0f : 1.0f;
            break;
        case SXTableType::sawtooth:
            point = float(2.0 * double(float(k)) / double(float(n)) - 1.0);
            break;
        default:
            break;
        }
    }
}

int64_t SXTable::phaseOffset() const noexcept
{
    return int64_t(double(phase_) * double(count()));
}
