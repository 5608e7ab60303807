/*
 * Builds a page by appending views to a vertical stack, which is created when the controller's
 * view is first loaded. addTitle and addLabel configure a label and hand it to addView. That
 * shared step sets the width, settles the height and appends the view to the stack.
 */
#include "SonorixUI/Playgrounds/SXLiveViewController.hpp"

#include "SonorixUI/Controls/SXStylist.hpp"

#include <algorithm>

void SXLiveViewController::loadView()
{
    stackView_ = UIView::make<UIStackView>(CGRect::make(0, 0, 400, 100));
    stackView_->setAxis(UILayoutConstraintAxis::vertical);
    stackView_->setAlignment(UIStackViewAlignment::center);
    stackView_->setDistribution(UIStackViewDistribution::fillEqually);
    stackView_->setSpacing(10);
    stackView_->setTranslatesAutoresizingMaskIntoConstraints(false);
    setView(stackView_);
}

void SXLiveViewController::addTitle(const std::string &text)
{
    auto label = UIView::make<UILabel>(CGRect::zero());
    label->text = text;
    label->textAlignment = NSTextAlignment::center;
    label->textColor = SXStylist::sharedInstance()->fontColor();
    label->font = UIFont::boldSystemFont(24);
    // Must come before addView, which would otherwise give this label of zero height its minimum
    // of 60.
    label->heightAnchor().constraint(80)->isActive = true;
    addView(label);
}

std::shared_ptr<UILabel> SXLiveViewController::addLabel(const std::string &text)
{
    auto label = UIView::make<UILabel>(CGRect::make(0, 0, 400, 80));
    label->text = text;
    label->textColor = SXStylist::sharedInstance()->fontColor();
    label->font = UIFont::systemFont(18);
    label->heightAnchor().constraint(80)->isActive = true;
    addView(label);
    return label;
}

void SXLiveViewController::addView(const std::shared_ptr<UIView> &view)
{
    if (!view) {
        return;
    }
    view->widthAnchor().constraint(400)->isActive = true;
    // Without such a constraint, a frame 200 high gives 200 and one of height 0 gives 60.
    if (!view->constrainedSize(NSLayoutAttribute::height)) {
        view->heightAnchor().constraint(std::max<CGFloat>(view->frame().height(), 60))->isActive = true;
    }
    this->view(); // loads the stack
    // Stays null if an override of loadView builds no stack; the view is then not added.
    if (stackView_) {
        stackView_->addArrangedSubview(view);
    }
}
