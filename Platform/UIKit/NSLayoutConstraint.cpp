/*
 * Creates size constraints for a view and keeps each one in that view's own list.
 */
#include "Platform/UIKit/NSLayoutConstraint.hpp"

#include "Platform/UIKit/UIView.hpp"

std::shared_ptr<NSLayoutConstraint> NSLayoutDimension::constraint(CGFloat equalToConstant) const
{
    auto made = std::make_shared<NSLayoutConstraint>(attribute_, equalToConstant);
    view_.constraints_.push_back(made);
    return made;
}
