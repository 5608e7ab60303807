/*
 * Turns float samples into an outline whose largest magnitude takes three quarters of the
 * available height. The samples are checked and stored together with their peak, the geometry is
 * built from both, and updateLayer installs it as the layer's path. A new table alone leaves the
 * old path showing until updateLayer is called; the mirror and gain setters make that call
 * themselves.
 */
#include "SonorixUI/Plots/SXWaveformLayer.hpp"

#include <algorithm>
#include <cmath>

double SXAbsoluteMaximum(std::span<const float> samples)
{
    if (samples.empty()) {
        return 1;
    }
    const auto [lo, hi] = std::minmax_element(samples.begin(), samples.end());
    // The lowest sample counts by its magnitude: samples from -0.8 to 0.5 give 0.8.
    const double absmax = std::max(static_cast<double>(*hi), std::fabs(static_cast<double>(*lo)));
    return absmax > 0 ? absmax : 1;
}

std::shared_ptr<SXWaveformLayer> SXWaveformLayer::make(std::vector<float> table, std::optional<CGSize>,
                                                       std::optional<CGColor> fillColor,
                                                       std::optional<CGColor> strokeColor,
                                                       std::optional<CGColor> backgroundColor, float opacity,
                                                       bool isMirrored)
{
    auto layer = make();
    // Refused samples leave the new layer without a table, so isEmpty answers true.
    layer->setTable(std::move(table));
    layer->isMirrored_ = isMirrored;
    layer->opacity = opacity;
    layer->backgroundColor = backgroundColor;
    layer->strokeColor = strokeColor;
    layer->lineWidth = 0.5;
    layer->fillColor = fillColor.value_or(CGColor{0, 0, 0, 1});
    layer->masksToBounds = false;
    layer->isOpaque = false;
    layer->drawsAsynchronously = true;
    layer->shadowColor = CGColor{0, 0, 0, 1};
    layer->shadowOpacity = 0.4f;
    layer->shadowOffset = {1, -1};
    layer->shadowRadius = 2;
    return layer;
}

void SXWaveformLayer::setIsMirrored(bool m)
{
    isMirrored_ = m;
    updateLayer();
}

bool SXWaveformLayer::setTable(std::optional<std::vector<float>> table)
{
    if (!table) {
        table_.reset();
        return true;
    }
    if (!std::all_of(table->begin(), table->end(), [](float x) { return std::isfinite(x); })) {
        return false;
    }
    table_ = std::move(table);
    // An empty table is accepted too and gives a peak of 1.
    absmax_ = SXAbsoluteMaximum(*table_);
    return true;
}

void SXWaveformLayer::setGain(float g)
{
    gain_ = g;
    updateLayer();
}

void SXWaveformLayer::updateLayer()
{
    const CGSize size = frame().size;
    if (size.width == 0 && size.height == 0) {
        return;
    }
    updateLayer(size);
}

void SXWaveformLayer::updateLayer(CGSize size)
{
    // No result keeps the previous path, so emptying the table does not blank the layer.
    if (auto made = makePath(size)) {
        path = std::move(made);
    }
}

void SXWaveformLayer::dispose()
{
    if (table_) {
        // Storing an empty table first puts absmax_ back to 1; clearing alone would keep the old
        // peak.
        setTable(std::vector<float>{});
        setTable(std::nullopt);
    }
}

std::optional<CGPath> SXWaveformLayer::makePath(CGSize size) const
{
    const double w = size.width, h = size.height;
    if (isEmpty() || (w == 0 && h == 0) || !std::isfinite(w) || !std::isfinite(h)) {
        return std::nullopt;
    }
    const std::vector<float> &samples = *table_;
    const double half = isMirrored_ ? h / 2 : h;
    const std::size_t n = samples.size();
    const std::size_t pixels = std::max<std::size_t>(1, static_cast<std::size_t>(std::max(0.0, w)));
    // Thins the samples to roughly one per point of width: 1000 samples on a width of 300 give a
    // step of 3. With fewer samples than points the step is 1, because a step of 0 would never end
    // the loop.
    const std::size_t step = pixels <= n ? n / pixels : 1;
    // At a height of 100 the peak lies 37.5 from the centre line when mirrored, and 75 from zero
    // when not.
    const double k = half / absmax_ * 0.75;
    CGMutablePath outline;
    outline.move({0, 0});
    for (std::size_t i = 0; i < n; i += step) {
        const double y = k * samples[i];
        outline.addLine({static_cast<double>(i) / static_cast<double>(n) * w, std::isfinite(y) ? y : 0.0});
    }
    outline.addLine({w, 0});
    if (!isMirrored_) {
        return outline;
    }
    CGMutablePath mirrored;
    mirrored.addPath(outline, CGAffineTransform::makeTranslation(0, half));
    // This copy maps y to half - y and the one before it to half + y, so at a height of 100 a peak
    // of 37.5 lands at 12.5 and 87.5.
    mirrored.addPath(outline, CGAffineTransform{1, 0, 0, -1, 0, half});
    return mirrored;
}
