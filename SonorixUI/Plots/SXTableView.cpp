/*
 * Draws a table of samples as a curve over a filled and framed background. The factory keeps the
 * shared table and measures its peak once, and each draw reads the samples again and divides them
 * by that stored peak. The curve is stroked last, over the centre line.
 */
#include "SonorixUI/Plots/SXTableView.hpp"

#include "Platform/UIKit/UIGraphics.hpp"
#include "SonorixUI/Controls/SXPropertyControl.hpp"
#include "SonorixUI/Controls/SXStylist.hpp"
#include "SonorixUI/Plots/SXWaveformLayer.hpp"

#include <cmath>

std::shared_ptr<SXTableView> SXTableView::make(std::shared_ptr<SXTable> table, const CGRect &frame)
{
    auto view = UIView::make<SXTableView>(frame);
    view->table_ = std::move(table);
    if (view->table_) {
        view->absmax_ = SXAbsoluteMaximum(view->table_->content());
    }
    view->color_ = SXStylist::sharedInstance()->nextColor();
    return view;
}

CGMutablePath SXTableView::curve() const
{
    CGMutablePath path;
    if (!table_ || table_->count() == 0) {
        return path;
    }
    const std::vector<float> &points = table_->content();
    const double w = frame().width(), h = frame().height();
    // Dividing by n rather than n - 1 leaves room at the right for the closing point: four samples
    // on a width of 100 sit at 0, 25, 50 and 75, and the first value returns at 100.
    const double n = static_cast<double>(points.size());
    auto value = [&](std::size_t i) {
        const double v = points[i] / absmax_;
        // A non-finite quotient falls on the centre line, so no NaN or infinity reaches the path.
        return std::isfinite(v) ? v : 0.0;
    };
    path.move({0, h / 2 * (1 - value(0))});
    for (std::size_t i = 1; i < points.size(); ++i) {
        path.addLine({w * static_cast<double>(i) / n, h / 2 * (1 - 0.9 * value(i))});
    }
    path.addLine({w, h / 2 * (1 - 0.9 * value(0))});
    return path;
}

void SXTableView::draw(const CGRect &)
{
    auto *ctx = UIGraphicsGetCurrentContext();
    if (!ctx) {
        SXLogNoGraphicsContext();
        return;
    }
    const double w = frame().width(), h = frame().height();
    const CGColor black{0, 0, 0, 1};
    ctx->saveGState();
    ctx->setFillColor(color_.cgColor());
    ctx->fill(CGRect::make(0, 0, w, h));
    ctx->setStrokeColor(black);
    // A stroke straddles its path, so only 4 of these 8 points lie inside the rectangle.
    ctx->setLineWidth(8);
    ctx->stroke(CGRect::make(0, 0, w, h));
    CGMutablePath centre;
    centre.move({0, h / 2});
    centre.addLine({w, h / 2});
    ctx->setLineWidth(1);
    ctx->beginPath();
    ctx->addPath(centre);
    ctx->strokePath();
    const CGMutablePath line = curve();
    if (!line.isEmpty()) {
        ctx->setLineWidth(2);
        ctx->beginPath();
        ctx->addPath(line);
        ctx->strokePath();
    }
    ctx->restoreGState();
}
