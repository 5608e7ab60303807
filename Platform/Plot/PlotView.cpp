#include "Platform/Plot/PlotView.hpp"

#include "Platform/Foundation/DispatchQueue.hpp"
#include "Platform/UIKit/UIGraphics.hpp"

#include <algorithm>
#include <cmath>

bool PlotSamples::update(const float *samples, std::uint32_t count)
{
    {
        std::lock_guard lock(mutex_);
        if (!alive_) {
            return false;
        }
        if (mode_ == PlotDisplayMode::buffer) {
            buffer_.assign(samples, samples + (samples ? count : 0));
        } else {
            float peak = 0;
            for (std::uint32_t i = 0; samples && i < count; ++i) {
                if (std::isfinite(samples[i])) {
                    peak = std::max(peak, std::fabs(samples[i]));
                }
            }
            history_[historyNext_] = peak;
            historyNext_ = (historyNext_ + 1) % historyLength;
        }
    }
    if (!redrawPending_.exchange(true)) {
        std::weak_ptr<UIView> plot;
        {
            std::lock_guard lock(mutex_);
            plot = plot_;
        }
        DispatchQueue::main().async([plot] {
            if (auto view = plot.lock()) {
                static_cast<PlotView &>(*view).sampleSink()->redrawPending_.store(false);
                view->setNeedsDisplay();
            }
        });
    }
    return true;
}

std::vector<float> PlotSamples::samples() const
{
    std::lock_guard lock(mutex_);
    if (mode_ == PlotDisplayMode::buffer) {
        return buffer_;
    }
    std::vector<float> ordered(history_.begin() + static_cast<std::ptrdiff_t>(historyNext_), history_.end());
    ordered.insert(ordered.end(), history_.begin(), history_.begin() + static_cast<std::ptrdiff_t>(historyNext_));
    return ordered;
}

bool PlotSamples::isPlotAlive() const
{
    std::lock_guard lock(mutex_);
    return alive_;
}

PlotView::PlotView() = default;

PlotView::~PlotView()
{
    std::lock_guard lock(samples_->mutex_);
    samples_->alive_ = false;
}

void PlotView::initWithFrame(const CGRect &frame)
{
    UIView::initWithFrame(frame);
    std::lock_guard lock(samples_->mutex_);
    samples_->plot_ = weak_from_this();
}

void PlotView::initWithCoder(const NSCoder &coder)
{
    UIView::initWithCoder(coder);
    std::lock_guard lock(samples_->mutex_);
    samples_->plot_ = weak_from_this();
}

PlotDisplayMode PlotView::displayMode() const
{
    std::lock_guard lock(samples_->mutex_);
    return samples_->mode_;
}

void PlotView::setDisplayMode(PlotDisplayMode mode)
{
    {
        std::lock_guard lock(samples_->mutex_);
        samples_->mode_ = mode;
        samples_->buffer_.clear();
        std::fill(samples_->history_.begin(), samples_->history_.end(), 0.0f);
        samples_->historyNext_ = 0;
    }
    setNeedsDisplay();
}

void PlotView::setWaveformColor(const UIColor &c)
{
    waveformColor_ = c;
    setNeedsDisplay();
}

void PlotView::setFill(bool f)
{
    fill_ = f;
    setNeedsDisplay();
}

void PlotView::setMirror(bool m)
{
    mirror_ = m;
    setNeedsDisplay();
}

void PlotView::setCenterYAxis(bool c)
{
    centerYAxis_ = c;
    setNeedsDisplay();
}

void PlotView::draw(const CGRect &)
{
    auto *ctx = UIGraphicsGetCurrentContext();
    const std::vector<float> values = samples();
    if (!ctx || values.empty()) {
        return;
    }
    const CGRect b = bounds();
    const CGFloat axis = centerYAxis_ || mirror_ ? b.height() / 2 : b.height();
    const CGFloat reach = centerYAxis_ || mirror_ ? b.height() / 2 : b.height();
    const std::size_t n = values.size();
    auto x = [&](std::size_t i) { return n == 1 ? 0.0 : b.width() * static_cast<CGFloat>(i) / static_cast<CGFloat>(n - 1); };
    auto value = [&](std::size_t i) {
        const float v = std::isfinite(values[i]) ? std::clamp(values[i], -1.0f, 1.0f) : 0.0f;
        return mirror_ ? std::fabs(v) : v;
    };
    CGMutablePath line;
    line.move({0, fill_ && !mirror_ ? axis : axis - value(0) * reach});
    for (std::size_t i = 0; i < n; ++i) {
        line.addLine({x(i), axis - value(i) * reach});
    }
    if (mirror_ && fill_) {
        for (std::size_t i = n; i-- > 0;) {
            line.addLine({x(i), axis + value(i) * reach});
        }
        line.closeSubpath();
    } else if (mirror_) {
        line.move({0, axis + value(0) * reach});
        for (std::size_t i = 0; i < n; ++i) {
            line.addLine({x(i), axis + value(i) * reach});
        }
    } else if (fill_) {
        line.addLine({x(n - 1), axis});
        line.closeSubpath();
    }
    ctx->saveGState();
    ctx->beginPath();
    ctx->addPath(line);
    if (fill_) {
        ctx->setFillColor(waveformColor_.cgColor());
        ctx->fillPath();
    } else {
        ctx->setStrokeColor(waveformColor_.cgColor());
        ctx->setLineWidth(1);
        ctx->strokePath();
    }
    ctx->restoreGState();
}
